// Speed of the local store as the application uses it, at two sizes: 1,000 stored posts and
// 100,000 (the same 1,000 plus 99,000 favourite copies, which nothing prunes, so they are what
// piles up on a long-used device). Measured: the update cycle writing one page of news in one
// save, the lists' four queries (re-read by the shared instance, and a first read of a new
// handle, with the memory its objects take), and opening such a store at launch.
// Goals at 100,000 stored posts: a page within 5 ms, a list query within 2 ms (for the lists
// whose rows do not grow with the store; the favourites list returns every favourite), a first
// read whose memory does not grow with the store.
//
//   build/release/bench/store_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include "bench/stored_favorites.h"
#include "core/local_model.h"
#include "platform/data/managed_object_context.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/app_container.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using kalvani::Image;
using kalvani::LocalModel;
using kalvani::Post;

constexpr int kStoredPosts = 1000;
constexpr int kLargeStore = 100'000;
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

// Containers made once for the whole program, for each store size: one whose store holds
// 1,000 posts (every 10th top, every 20th also kept as a favourite copy) and, for the large
// size, 99,000 favourite copies more, for the queries; a copy of it that the page writes grow;
// and a closed copy for the opening benchmark.
class StoreSetup {
  public:
    explicit StoreSetup(int size) : size_(size) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        useQueryStore();
        {
            LocalModel model;
            for (int i = 1; i <= kStoredPosts; ++i) {
                writePost(model, i, i % 10 == 0, false, 1'700'000'000.0 + i * 600);
                if (i % 20 == 0) writePost(model, i, i % 10 == 0, true, 1'700'000'000.0 + i * 600);
            }
            model.saveContext();
        }
        const std::string store = storePath();
        if (size_ > kStoredPosts &&
            !benchstore::addStoredFavorites(store, size_ - kStoredPosts - kStoredPosts / 20)) {
            std::abort();
        }
        // The copies are taken from a closed store, as a launch finds it.
        platform::AppContainer::setHome(root_ + "/elsewhere");
        LocalModel::persistentStoreCoordinator();
        for (const char* copy : {"open", "write"}) {
            std::filesystem::path folder = std::filesystem::path(root_) / copy / "Documents";
            std::filesystem::create_directories(folder);
            std::filesystem::copy_file(store, folder / "Kalvani.sqlite");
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
    std::string openCopyPath() const { return root_ + "/open/Documents/Kalvani.sqlite"; }

  private:
    int size_;
    std::string root_;
};

StoreSetup& setup(int size) {
    static StoreSetup small(kStoredPosts);
    if (size <= kStoredPosts) return small;
    static StoreSetup large(kLargeStore);
    return large;
}

void BM_WritePageInOneSave(benchmark::State& state) {
    setup(static_cast<int>(state.range(0))).useWriteStore();
    std::int64_t nextThread = 1'000'000;
    for (auto _ : state) {
        LocalModel page;  // each page job makes its own
        for (int i = 0; i < kPagePosts; ++i)
            writePost(page, nextThread++, i < 3, false, 1'800'000'000.0 + i);
        page.saveContext();
    }
    state.counters["posts_per_page"] = kPagePosts;
}
BENCHMARK(BM_WritePageInOneSave)
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);

// The lists re-read the shared instance, whose objects are already loaded after the first read.
template <std::vector<std::shared_ptr<Post>> (LocalModel::*Query)()>
void BM_ListQuery(benchmark::State& state) {
    setup(static_cast<int>(state.range(0))).useQueryStore();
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
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::notTopPosts)
    ->Name("BM_ListQuery/notTopPosts")
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::posts)
    ->Name("BM_ListQuery/posts")
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListQuery, &LocalModel::favoritePosts)
    ->Name("BM_ListQuery/favoritePosts")
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);

// The first read of a new handle, which makes every object of the list, and the memory those
// objects hold.
void BM_ListQueryFirstRead(benchmark::State& state) {
    setup(static_cast<int>(state.range(0))).useQueryStore();
    double kilobytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        LocalModel model;
        auto posts = model.posts();
        kilobytes = static_cast<double>(mallinfo2().uordblks - before) / 1024.0;
        benchmark::DoNotOptimize(posts);
    }
    state.counters["held_KB"] = kilobytes;
}
BENCHMARK(BM_ListQueryFirstRead)
    ->Arg(kStoredPosts)
    ->Arg(kLargeStore)
    ->Unit(benchmark::kMillisecond);

// Opening the store file at launch after a clean close: schema check, first connection, first
// row.
void BM_OpenStore(benchmark::State& state) {
    const std::string path = setup(static_cast<int>(state.range(0))).openCopyPath();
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
BENCHMARK(BM_OpenStore)->Arg(kStoredPosts)->Arg(kLargeStore)->Unit(benchmark::kMillisecond);

}  // namespace
