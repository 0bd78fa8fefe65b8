// The comments panel's work for one page: the site's bytes of a 50-comment page read into
// records with their styled text (what a page job does before the page reaches the main
// queue), then every comment's cell made and measured, and the table laid out with those
// heights (what the panel does when the page arrives). Goal: 5 ms median, release build.
#include <benchmark/benchmark.h>

#include "community/comments/comments_manager.h"
#include "community/comments/comments_view_controller.h"
#include "community/community_screens.h"
#include "core/post_server_entity.h"
#include "core/result_reader.h"
#include "core/server.h"
#include "core/user_info.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"
#include "platform/foundation/main_executor.h"
#include "platform/net/http_client.h"
#include "platform/ui/table_view.h"

namespace {

constexpr std::uint64_t kThread = 318541;  // 45 comments in the demo site
constexpr int kComments = 50;

// A page of the head post and 50 comments, as the demo site sends it.
std::string pageBytes(demo::DemoSite& site) {
    platform::Bundle::main().setInfoValue("siteBaseUrl", site.baseUrl());
    kalvani::Server server;
    (void)server.loginWithInfo(kalvani::UserInfo("demo", "demo123"));
    for (int i = 0; i < 5; ++i)
        (void)server.sendMessage("Ещё один ответ :) с [URL=\"" + site.baseUrl() +
                                     "/forum/showthread.php?t=318501\"]ссылкой[/URL]",
                                 kThread);
    platform::net::HttpClient client;
    return client
        .get(site.baseUrl() +
             "/forum/app/request.php?cmd=get_thread&threadid=" + std::to_string(kThread) +
             "&perpage=" + std::to_string(kComments + 1) + "&pagenumber=1&")
        .value_or("");
}

// The bytes of a page of comments from the demo site, and an empty comments panel, laid out
// and shown, ready to take them.
std::shared_ptr<kalvani::CommentsViewController> shownPanel(std::string& bytes) {
    platform::MainExecutor::shared().adoptCurrentThread();
    demo::DemoSite site;
    site.start();
    platform::Bundle::main().setInfoValue("storePageUrl", site.storePageUrl());
    bytes = pageBytes(site);
    site.stop();
    kalvani::registerCommunityScreens();
    auto panel = kalvani::CommentsViewController::fromNib(kalvani::ScreenContext());
    panel->view();
    panel->tableView()->setAlpha(1);
    return panel;
}

void BM_CommentPageToLaidOutTable(benchmark::State& state) {
    std::string bytes;
    auto panel = shownPanel(bytes);
    const auto& table = panel->tableView();
    kalvani::ResultReader reader;
    size_t shown = 0;

    for (auto _ : state) {
        auto json = platform::parseJson(bytes);
        auto posts =
            reader.readEntities<kalvani::PostServerEntity>("posts", json ? &*json : nullptr);
        for (auto& post : posts) post->generateCommentString();
        if (!posts.empty()) posts.erase(posts.begin());  // the head post

        panel->setComments(std::move(posts));
        panel->createCache();
        panel->createHeightsForOrientation(/*landscape=*/false);
        table->reloadData();
        table->layoutIfNeeded();
        // The run loop's next turn: the layout pass of every view marked meanwhile.
        platform::MainExecutor::shared().runUntilIdle();
        shown = panel->comments().size();
        benchmark::DoNotOptimize(table->contentSize());
    }
    if (shown != kComments) state.SkipWithError("the page did not hold 50 comments");
    state.counters["comments"] = static_cast<double>(shown);
}
BENCHMARK(BM_CommentPageToLaidOutTable)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The two halves apart: the page job's records, and the panel's cells and heights.
void BM_CommentPageRecords(benchmark::State& state) {
    platform::MainExecutor::shared().adoptCurrentThread();
    demo::DemoSite site;
    site.start();
    platform::Bundle::main().setInfoValue("storePageUrl", site.storePageUrl());
    const std::string bytes = pageBytes(site);
    site.stop();
    kalvani::ResultReader reader;
    for (auto _ : state) {
        auto json = platform::parseJson(bytes);
        auto posts =
            reader.readEntities<kalvani::PostServerEntity>("posts", json ? &*json : nullptr);
        for (auto& post : posts) post->generateCommentString();
        benchmark::DoNotOptimize(posts);
    }
}
BENCHMARK(BM_CommentPageRecords)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CommentCells(benchmark::State& state) {
    platform::MainExecutor::shared().adoptCurrentThread();
    demo::DemoSite site;
    site.start();
    platform::Bundle::main().setInfoValue("storePageUrl", site.storePageUrl());
    const std::string bytes = pageBytes(site);
    site.stop();
    kalvani::registerCommunityScreens();
    auto panel = kalvani::CommentsViewController::fromNib(kalvani::ScreenContext());
    panel->view();
    kalvani::ResultReader reader;
    auto json = platform::parseJson(bytes);
    auto posts = reader.readEntities<kalvani::PostServerEntity>("posts", json ? &*json : nullptr);
    for (auto& post : posts) post->generateCommentString();
    for (auto _ : state) {
        // Records the panel has not shown yet: every cell is made anew.
        panel->setComments({});
        panel->setComments(posts);
        panel->createCache();
        panel->createHeightsForOrientation(/*landscape=*/false);
        panel->tableView()->reloadData();
        panel->tableView()->layoutIfNeeded();
        platform::MainExecutor::shared().runUntilIdle();
    }
}
BENCHMARK(BM_CommentCells)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A page of 20 comments arriving at a panel that shows N already (a long thread read to its
// end): the panel's main-thread work, as its reload runs it (cells and heights, the table
// reloaded, the layout pass). The work should not grow with N.
void BM_CommentPageArrival(benchmark::State& state) {
    std::string bytes;
    auto panel = shownPanel(bytes);
    const auto& table = panel->tableView();
    kalvani::ResultReader reader;
    auto json = platform::parseJson(bytes);
    auto page = reader.readEntities<kalvani::PostServerEntity>("posts", json ? &*json : nullptr);
    for (auto& post : page) post->generateCommentString();
    if (!page.empty()) page.erase(page.begin());  // the head post
    if (page.empty()) {
        state.SkipWithError("no comments");
        return;
    }
    auto copies = [&page](std::size_t count) {
        std::vector<std::shared_ptr<kalvani::PostServerEntity>> records;
        for (std::size_t i = 0; i < count; ++i)
            records.push_back(std::make_shared<kalvani::PostServerEntity>(*page[i % page.size()]));
        return records;
    };
    const auto shownCount = static_cast<std::size_t>(state.range(0));
    const auto shown = copies(shownCount);
    auto show = [&](const std::vector<std::shared_ptr<kalvani::PostServerEntity>>& comments) {
        panel->hideActionsInCells();
        panel->setComments(comments);
        panel->createCache();
        panel->createHeightsForOrientation(/*landscape=*/false);
        table->reloadData();
        platform::MainExecutor::shared().runUntilIdle();
    };
    show(shown);
    for (auto _ : state) {
        state.PauseTiming();
        auto longer = shown;
        for (auto& record : copies(kalvani::CommentsManager::kPerPage)) longer.push_back(record);
        state.ResumeTiming();
        show(longer);
        state.PauseTiming();
        show(shown);  // back to N rows for the next page
        state.ResumeTiming();
    }
    state.counters["shown"] = static_cast<double>(shownCount);
}
BENCHMARK(BM_CommentPageArrival)
    ->Arg(50)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
