// Speed of the local store as the application uses it: the update cycle writing one page of
// news in one save, the lists' four queries over a store of 1,000 posts, and opening such a
// store at launch. Goals: a page within 5 ms, a list query within 2 ms.
#include "core/local_model.h"
#include "platform/data/managed_object_context.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/app_container.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using kalvani::Image;
using kalvani::LocalModel;
using kalvani::Post;

constexpr int kStoredPosts = 1000;
constexpr int kPagePosts = 25;
constexpr int kImagesPerPost = 3;

std::string articleHtml(std::int64_t threadId) {
    std::string paragraph =
        "<p>Компания представила новый смартфон с экраном 6,1 дюйма и процессором последнего "
        "поколения. <a href=\"https://example.com/review/12345\">Подробный обзор</a> выйдет "
        "позже, а пока &mdash; <b>первые впечатления</b>.</p>\n";
    std::string html;
    for (int i = 0; html.size() < 4000; ++i) {
        html += paragraph;
        if (i < kImagesPerPost)
            html +=
                "<img src=\"" + std::to_string(threadId) + "_" + std::to_string(i) + ".jpg\"/>\n";
    }
    return html;
}

// Writes one post with its images the way the update cycle does: find the row by thread id,
// insert it when missing, set its fields, find or add its image rows.
void writePost(LocalModel& model, std::int64_t threadId, bool top, bool favorite, double time) {
    auto post = favorite ? model.favoritePostByThreadId(threadId) : model.postByThreadId(threadId);
    auto context = model.managedObjectContext();
    if (!post) post = context->insertNewObject<Post>("Post");
    post->setThreadId(threadId);
    post->setTop(top);
    post->setFavorite(favorite);
    post->setForum(threadId % 5 == 0 ? 42 : 2);
    post->setPrefix(threadId % 5 == 0 ? "Cydia" : "iOS");
    post->setTitle("Новость номер " + std::to_string(threadId) + ": обзор нового устройства");
    post->setUsername("Редакция");
    post->setTimestamp(platform::Date{time});
    post->setPreview("Краткое описание новости номер " + std::to_string(threadId) +
                     " в пару строк.");
    post->setText(articleHtml(threadId));
    for (int i = 0; i < kImagesPerPost; ++i) {
        const std::string name = std::to_string(threadId) + "_" + std::to_string(i) + ".jpg";
        bool found = false;
        for (const auto& image : post->images()) found = found || image->name() == name;
        if (found) continue;
        auto image = context->insertNewObject<Image>("Image");
        image->setUrl("https://example.com/images/" + name);
        image->setName(name);
        image->setPath("images/" + std::to_string(threadId) + "/" + name);
        image->setPost(post);
        if (i == 0) post->setPreviewImage(*image->path());
    }
}

// Two containers made once for the whole program: one whose store holds 1,000 posts (every
// 10th top, every 20th also kept as a favourite copy) for the queries, and an empty one that
// the page writes fill, so that they do not grow the first.
class StoreSetup {
  public:
    StoreSetup() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        useQueryStore();
        LocalModel model;
        for (int i = 1; i <= kStoredPosts; ++i) {
            writePost(model, i, i % 10 == 0, false, 1'700'000'000.0 + i * 600);
            if (i % 20 == 0) writePost(model, i, i % 10 == 0, true, 1'700'000'000.0 + i * 600);
        }
        model.saveContext();
        // A copy for the opening benchmark, which must not find the store already open.
        std::filesystem::path copy = std::filesystem::path(root_) / "open";
        std::filesystem::create_directories(copy);
        LocalModel check;
        check.posts();
        for (const char* suffix : {"", "-wal"}) {
            const std::string from = storePath() + suffix;
            if (std::filesystem::exists(from)) {
                std::filesystem::copy_file(
                    from, (copy / ("Kalvani.sqlite" + std::string(suffix))).string());
            }
        }
    }
    ~StoreSetup() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void useQueryStore() { platform::AppContainer::setHome(root_ + "/query"); }
    void useWriteStore() { platform::AppContainer::setHome(root_ + "/write"); }
    std::string storePath() const {
        return LocalModel::applicationDocumentsDirectory() + "/Kalvani.sqlite";
    }
    std::string openCopyPath() const { return root_ + "/open/Kalvani.sqlite"; }

  private:
    std::string root_;
};

StoreSetup& setup() {
    static StoreSetup s;
    return s;
}

void BM_WritePageInOneSave(benchmark::State& state) {
    setup().useWriteStore();
    std::int64_t nextThread = 1'000'000;
    for (auto _ : state) {
        LocalModel page;  // each page job makes its own
        for (int i = 0; i < kPagePosts; ++i)
            writePost(page, nextThread++, i < 3, false, 1'800'000'000.0 + i);
        page.saveContext();
    }
    state.counters["posts_per_page"] = kPagePosts;
}
BENCHMARK(BM_WritePageInOneSave)->Unit(benchmark::kMillisecond);

// The lists re-read the shared instance, whose objects are already loaded after the first read.
template <std::vector<std::shared_ptr<Post>> (LocalModel::*Query)()>
void BM_ListQuery(benchmark::State& state) {
    setup().useQueryStore();
    LocalModel model;
    (model.*Query)();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto posts = (model.*Query)();
        rows = posts.size();
        benchmark::DoNotOptimize(posts);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::topPosts)
    ->Name("BM_ListQuery/topPosts")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::notTopPosts)
    ->Name("BM_ListQuery/notTopPosts")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::posts)
    ->Name("BM_ListQuery/posts")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::favoritePosts)
    ->Name("BM_ListQuery/favoritePosts")
    ->Unit(benchmark::kMillisecond);

// The first read of a new handle, which makes every object of the list.
void BM_ListQueryFirstRead(benchmark::State& state) {
    setup().useQueryStore();
    for (auto _ : state) {
        LocalModel model;
        auto posts = model.posts();
        benchmark::DoNotOptimize(posts);
    }
}
BENCHMARK(BM_ListQueryFirstRead)->Unit(benchmark::kMillisecond);

// Opening the store file at launch: integrity check, schema check, first connection.
void BM_OpenStoreWith1000Posts(benchmark::State& state) {
    const std::string path = setup().openCopyPath();
    auto model = LocalModel::managedObjectModel();
    for (auto _ : state) {
        platform::data::StoreError error;
        auto coordinator = platform::data::PersistentStoreCoordinator::open(model, path, &error);
        if (!coordinator) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        auto context = platform::data::ManagedObjectContext::create(coordinator);
        auto first =
            context->executeFetchRequest(platform::data::FetchRequest("Post", std::nullopt, {}, 1));
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(BM_OpenStoreWith1000Posts)->Unit(benchmark::kMillisecond);

}  // namespace
