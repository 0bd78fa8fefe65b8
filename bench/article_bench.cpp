// Speed of opening an article: from a tap on a list row to the article page laid out, text and
// local images, for a long stored article (40 paragraphs, 12 pictures in the thread's offline
// folder). The top news list takes the row tap (it pushes a slider over its items at the row);
// the time runs until the page's web view has finished its load through the article URL cache.
// The application runs as on the phone (the delegate's start-up, the demo site in-process, the
// store filled by one update with its pictures); the slider is popped and the application
// settles between taps (untimed). Goal: a median of 10 ms or less in a release build.
//
// The second benchmark opens a stored article of 10,000 pictures, as the update keeps it: the
// first maxArticleImages (500) different ones offline (files the site did not have), the rest
// at the page's own addresses on the site, which answers them with 404. The time runs until the
// page shows its text; settled_ms is the time until the application is idle again (the news
// item's second report of the text and its load included), picture_requests the pictures the
// site was asked for meanwhile. Goal: the page on screen within a second.
//
//   build/release/bench/article_bench --benchmark_repetitions=15
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/answer_limits.h"
#include "core/app.h"
#include "core/image.h"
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
// The article of many pictures, and its pictures' addresses on the site (as the demo site's
// many-images answer writes them).
constexpr std::int64_t kManyPicturesThread = 318544;
constexpr int kManyPictures = 10000;
constexpr const char* kManyPicturesPath = "/forum/images/many/";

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
        ok_ = settle() && makeLongArticle() && makeManyPicturesArticle();
        // The top news list the application shows first, and the row of the long article.
        list_ = std::dynamic_pointer_cast<kalvani::NewsViewController>(
            delegate_->navigationController()->viewControllers().front());
        if (list_) {
            list_->reloadData();  // the list's items as stored now, the long article with them
            const auto& news = list_->news();
            for (std::size_t i = 0; i < news.size(); ++i) {
                if (news[i]->threadId() == kThread) row_ = static_cast<int>(i);
                if (news[i]->threadId() == kManyPicturesThread)
                    manyPicturesRow_ = static_cast<int>(i);
            }
        }
        ok_ = ok_ && row_ >= 0 && manyPicturesRow_ >= 0;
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
    bool tapRow() { return tapRow(row_); }

    bool tapRow(int row) {
        list_->didSelectRowAtIndexPath(*list_->tableView(),
                                       platform::ui::IndexPath::forRow(row, 0));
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
            120);
    }

    // The row of the article of many pictures; whether its page holds them all.
    bool tapManyPicturesRow() {
        if (!tapRow(manyPicturesRow_)) return false;
        auto slider = std::dynamic_pointer_cast<kalvani::ArticleSliderViewController>(
            delegate_->navigationController()->topViewController());
        auto page =
            slider ? std::dynamic_pointer_cast<ArticleViewController>(slider->currentController())
                   : nullptr;
        return page && page->articleView()->webView()->numberOfImages() > kManyPictures;
    }

    std::size_t manyPicturesRequests() const {
        std::size_t count = 0;
        for (const auto& request : site_.requests())
            if (request.path.rfind(kManyPicturesPath, 0) == 0) ++count;
        return count;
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

    static bool settle() {
        return platform::simulator::settle(120, platform::simulator::AnimationEnds::AtOnce);
    }

  private:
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

    // A stored article of many pictures, as an update keeps it: its own text followed by the
    // pictures, the first maxArticleImages different ones with an image row each and the text
    // pointing at their local names (files the site did not have), the others at the site.
    bool makeManyPicturesArticle() {
        auto model = kalvani::LocalModel::shared();
        auto post = model->postByThreadId(kManyPicturesThread);
        if (!post || !post->text()) return false;
        std::string text = *post->text();
        const std::size_t offline = kalvani::AnswerLimits::articleImages();
        const kalvani::PostImageExtractor extractor;
        std::size_t kept =
            extractor.extractImagesFromHtml(text).value_or(std::vector<std::string>()).size();
        for (int i = 1; i <= kManyPictures; ++i) {
            std::string address = kManyPicturesPath + std::to_string(i) + ".png";
            if (kept < offline) {
                auto image = extractor.saveImage(address, post);
                if (!image || !image->name()) return false;
                address = *image->name();
                ++kept;
            }
            text += "<img src=\"" + address + "\">";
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
    int manyPicturesRow_ = -1;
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

void BM_RowTapToArticleOfManyPicturesShown(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok()) {
        state.SkipWithError("the store could not be prepared");
        return;
    }
    double settled = 0;
    double requests = 0;
    for (auto _ : state) {
        const std::size_t before = s.manyPicturesRequests();
        const auto start = std::chrono::steady_clock::now();
        const bool shown = s.tapManyPicturesRow();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const bool quiet = ArticleSetup::settle();
        settled +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        requests += static_cast<double>(s.manyPicturesRequests() - before);
        if (!shown || !quiet || !s.back()) {
            state.SkipWithError("the article page did not show");
            break;
        }
    }
    const double iterations =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["settled_ms"] = settled / iterations;
    state.counters["picture_requests"] = requests / iterations;
}
BENCHMARK(BM_RowTapToArticleOfManyPicturesShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
