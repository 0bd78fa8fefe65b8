// Speed of opening an article: from a tap on a list row to the article page laid out, text and
// local images, for a long stored article (40 paragraphs, 12 pictures in the thread's offline
// folder). The top news list takes the row tap (it pushes a slider over its items at the row);
// the time runs until the page's web view has finished its load through the article URL cache.
// The application runs as on the phone (the delegate's start-up, the demo site in-process, the
// store filled by one update with its pictures); the slider is popped and the application
// settles between taps (untimed). Goal: a median of 10 ms or less in a release build.
//
//   build/release/bench/article_bench --benchmark_repetitions=15
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_tracker.h"
#include "platform/simulator/idle.h"
#include "platform/ui/application.h"
#include "reader/app_delegate/app_delegate.h"
#include "reader/article/article_view.h"
#include "reader/article/article_view_controller.h"
#include "reader/news_list/news_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"

namespace {

using kalvani::ArticleViewController;
namespace fs = std::filesystem;

constexpr std::int64_t kThread = 318541;
constexpr int kParagraphs = 40;
constexpr int kPictures = 12;

class ArticleSetup {
  public:
    ArticleSetup() {
        std::string pattern = (fs::temp_directory_path() / "article-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        platform::MainExecutor::shared().adoptCurrentThread();
        site_.start();
        kalvani::AppOptions options;
        options.home = root_;
        options.info = kalvani::infoValuesForSite(site_.baseUrl());
        kalvani::App::start(std::move(options));
        platform::MainExecutor::shared().adoptCurrentThread();
        platform::services::AnalyticsTracker::install(
            std::make_shared<platform::services::RecordingAnalyticsTracker>());

        auto& application = platform::ui::Application::shared();
        delegate_ = std::make_shared<kalvani::AppDelegate>();
        application.setDelegate(delegate_);
        delegate_->didFinishLaunchingWithOptions(application, {});
        delegate_->applicationDidBecomeActive(application);
        ok_ = settle() && makeLongArticle();
        // The top news list the application shows first, and the row of the long article.
        list_ = std::dynamic_pointer_cast<kalvani::NewsViewController>(
            delegate_->navigationController()->viewControllers().front());
        if (list_) {
            list_->reloadData();  // the list's items as stored now, the long article with them
            const auto& news = list_->news();
            for (std::size_t i = 0; i < news.size(); ++i)
                if (news[i]->threadId() == kThread) row_ = static_cast<int>(i);
        }
        ok_ = ok_ && row_ >= 0;
    }

    ~ArticleSetup() {
        delegate_.reset();
        kalvani::App::stop();
        site_.stop();
        platform::UserDefaults::resetStandard();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    bool ok() const { return ok_; }

    // The row tap as the list takes it (it pushes a slider over its items at the row); answers
    // once the page is laid out.
    bool tapRow() {
        list_->didSelectRowAtIndexPath(*list_->tableView(),
                                       platform::ui::IndexPath::forRow(row_, 0));
        auto slider = std::dynamic_pointer_cast<kalvani::ArticleSliderViewController>(
            delegate_->navigationController()->topViewController());
        if (!slider) return false;
        return platform::MainExecutor::shared().pumpUntil(
            [&] {
                auto page =
                    std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
                if (!page || !page->isViewLoaded()) return false;
                auto web = page->articleView()->webView();
                return !web->isLoading() && web->pageLayout() != nullptr;
            },
            10);
    }

    // Whether the page a row tap opens is the long article: every paragraph and picture.
    bool opensTheLongArticle() {
        if (!tapRow()) return false;
        auto slider = std::dynamic_pointer_cast<kalvani::ArticleSliderViewController>(
            delegate_->navigationController()->topViewController());
        auto page =
            slider ? std::dynamic_pointer_cast<ArticleViewController>(slider->currentController())
                   : nullptr;
        const auto web = page ? page->articleView()->webView() : nullptr;
        const bool whole =
            web && web->numberOfImages() == kPictures &&
            web->plainText().find("Абзац " + std::to_string(kParagraphs)) != std::string::npos;
        return back() && whole;
    }

    // Back to the list, everything settled.
    bool back() {
        delegate_->navigationController()->popToRootViewControllerAnimated(false);
        return settle();
    }

  private:
    static bool settle() {
        return platform::simulator::settle(30, platform::simulator::AnimationEnds::AtOnce);
    }

    // The stored article made long: many paragraphs and pictures, each picture a file of its
    // own in the thread's folder (copies of the stored ones).
    bool makeLongArticle() {
        auto model = kalvani::LocalModel::shared();
        auto post = model->postByThreadId(kThread);
        if (!post) return false;
        const auto folder = kalvani::PostImageExtractor::absolutePath(
            kalvani::PostImageExtractor::imageDirectoryForThreadId(kThread));
        if (!folder) return false;
        std::vector<fs::path> stored;
        for (const auto& entry : fs::directory_iterator(*folder)) stored.push_back(entry.path());
        if (stored.empty()) return false;
        std::string text;
        for (int i = 0; i < kParagraphs; ++i) {
            text += "Абзац " + std::to_string(i + 1) +
                    ": новая модель получила более яркий экран, быстрый процессор и камеру, "
                    "которая снимает лучше при слабом свете. Подробности &mdash; ниже.<br/><br/>";
            if (i % (kParagraphs / kPictures) == 0 && i / (kParagraphs / kPictures) < kPictures) {
                const int n = i / (kParagraphs / kPictures);
                const std::string name = "long-" + std::to_string(n) + ".png";
                std::error_code ec;
                fs::copy_file(stored[static_cast<std::size_t>(n) % stored.size()],
                              fs::path(*folder) / name, fs::copy_options::overwrite_existing, ec);
                if (ec) return false;
                text += "<a href=\"#\"><img src=\"" + name + "\" /></a><br/><br/>";
            }
        }
        post->setText(text);
        model->saveContext();
        return true;
    }

    std::string root_;
    demo::DemoSite site_;
    std::shared_ptr<kalvani::AppDelegate> delegate_;
    std::shared_ptr<kalvani::NewsViewController> list_;
    int row_ = -1;
    bool ok_ = false;
};

ArticleSetup& setup() {
    static ArticleSetup s;
    return s;
}

void BM_RowTapToArticleLaidOut(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok() || !s.opensTheLongArticle()) {
        state.SkipWithError("the store could not be prepared");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool laidOut = s.tapRow();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!laidOut || !s.back()) {
            state.SkipWithError("the article page did not finish");
            break;
        }
    }
}
BENCHMARK(BM_RowTapToArticleLaidOut)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
