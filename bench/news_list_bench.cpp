// Speed of the phone's all-news list reloading, as it does on every finished update: the stored
// posts that are not top news read from the main store, turned into news items, the table's row
// heights read and the rows in view laid out. Over stores of 250, 1,000 and 4,000 such posts
// (the all-news source alone keeps up to 210 after paging to its end; the rest stand for a
// store that grew), all preview pictures missing, which is the dearer case (each item then
// watches for its picture).
//
//   build/release/bench/news_list_bench
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "core/app.h"
#include "core/local_model.h"
#include "core/synchronizer.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/window.h"
#include "reader/news_list/all_news_view_controller.h"
#include "reader/reader_interfaces.h"

namespace {

// Writes `count` news posts (not top, not favourite) straight into the store file.
bool addStoredNews(const std::string& storePath, int count) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    const char* sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO Post (threadId, postId, forum, prefix, title, username, timestamp, top, "
        "favorite, preview, previewImage) "
        "SELECT 100000 + i, 0, 2, CASE WHEN i % 2 = 0 THEN 'Mac' ELSE 'iOS' END, "
        "'Новость номер ' || i || ': заголовок в две строки, как у настоящих новостей сайта', "
        "'Редакция', 1500000000.0 + i * 60, 0, 0, "
        "'Краткое описание новости ' || i || ', три строки текста под заголовком в списке.', "
        "'images/' || (100000 + i) || '/preview.jpg' FROM n";
    sqlite3_stmt* statement = nullptr;
    const bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                    sqlite3_bind_int(statement, 1, count) == SQLITE_OK &&
                    sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return ok;
}

// A phone with a store of `count` news and the all-news list shown in a window.
class ListSetup {
  public:
    explicit ListSetup(int count) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "news-list-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        platform::MainExecutor::shared().adoptCurrentThread();
        kalvani::AppOptions options;
        options.home = root_;
        kalvani::App::start(options);
        kalvani::App::current()->setLocalModel(std::make_shared<kalvani::LocalModel>());
        kalvani::App::current()->setSynchronizer(std::make_shared<kalvani::Synchronizer>());
        // The store file exists once the main model opened it.
        kalvani::LocalModel::shared()->managedObjectContext();
        if (!addStoredNews(kalvani::LocalModel::applicationDocumentsDirectory() + "/Kalvani.sqlite",
                           count))
            std::abort();
        kalvani::registerReaderInterfaceFiles();
        window_ = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 480));
        kalvani::ScreenContext context;
        context.model = kalvani::LocalModel::shared();
        context.synchronizer = kalvani::Synchronizer::shared();
        list_ = kalvani::AllNewsViewController::fromNib(context);
        window_->addSubview(list_->view());
        window_->makeKeyAndVisible();
        list_->tableView()->layoutIfNeeded();
    }
    ~ListSetup() {
        list_.reset();
        window_.reset();
        kalvani::App::stop();
        platform::UserDefaults::resetStandard();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    kalvani::AllNewsViewController& list() { return *list_; }

  private:
    std::string root_;
    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<kalvani::AllNewsViewController> list_;
};

void BM_AllNewsReload(benchmark::State& state) {
    ListSetup setup(static_cast<int>(state.range(0)));
    auto& list = setup.list();
    for (auto _ : state) {
        list.reloadData();
        list.tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(list.news().size());
    }
    if (list.news().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the list does not show every stored post");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllNewsReload)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
