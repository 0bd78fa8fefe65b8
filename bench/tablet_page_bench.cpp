// The tablet's magazine: one page of eight news items with their preview pictures laid out by
// its strategy, in portrait and in landscape (the items placed, their titles, author lines and
// previews measured), and the same page updated with its items (a new strategy, the pictures
// read from the caches folder, the layout). Goal: laying out ≤ 2 ms median (Release build).
//
//   tablet_page_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/news.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/application.h"
#include "reader/tablet/news_page_view.h"

namespace {

using kalvani::News;
using kalvani::NewsPageView;

constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

// The application on a temporary container, with eight news items whose 120 x 90 preview
// pictures are in its caches folder.
class Magazine {
  public:
    Magazine() {
        home_ = std::filesystem::temp_directory_path() /
                ("kalvani_tablet_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        kalvani::AppOptions options;
        options.home = home_.string();
        options.device = platform::DeviceFacts::tablet();
        kalvani::App::start(std::move(options));
        const auto picture = platform::graphics::Bitmap::withPixels(
            120, 90, std::vector<std::uint8_t>(120 * 90 * 4, static_cast<std::uint8_t>(140)));
        const std::string title = "Новая версия системы выходит осенью: что изменится для ";
        const std::string preview =
            "Разработчики рассказали о новых возможностях, которые появятся в следующем "
            "обновлении, и о том, какие устройства его получат. Мы собрали главное в одном "
            "месте, с примерами и ответами на частые вопросы читателей.";
        for (int i = 0; i < 8; ++i) {
            auto item = News::create();
            item->setThreadId(5000 + i);
            item->setTitle(title + std::to_string(i));
            item->setUsername(std::string("Редакция"));
            item->setTimestamp(platform::Date{1700000000.0 + i * 3600});
            item->setPreview(preview);
            item->setPreviewImage("images/" + std::to_string(5000 + i) + "/preview.png");
            const auto path = *item->absolutePreviewImage();
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            platform::FileManager::writeFileAtomically(path, picture->pngData());
            news_.push_back(item);
        }
        page_ = std::make_shared<NewsPageView>();
        page_->awakeFromNib();
        page_->setFrame({0, 0, 768, 916});
        page_->updateWithNews(news_);
    }
    ~Magazine() {
        page_.reset();
        news_.clear();
        kalvani::App::stop();
        std::filesystem::remove_all(home_);
    }

    NewsPageView& page() { return *page_; }
    const std::vector<std::shared_ptr<News>>& news() const { return news_; }

    static void turn(int orientation) {
        platform::ui::Application::shared().setStatusBarOrientation(orientation);
    }

  private:
    std::filesystem::path home_;
    std::vector<std::shared_ptr<News>> news_;
    std::shared_ptr<NewsPageView> page_;
};

void BM_LayOutPageOfEight(benchmark::State& state) {
    Magazine magazine;
    const int orientation = state.range(0) == 0 ? kPortrait : kLandscape;
    Magazine::turn(orientation);
    magazine.page().setFrame(orientation == kPortrait ? platform::graphics::Rect(0, 0, 768, 916)
                                                      : platform::graphics::Rect(0, 0, 1024, 660));
    for (auto _ : state) {
        magazine.page().setNeedsLayout();
        magazine.page().layoutIfNeeded();
        benchmark::DoNotOptimize(magazine.page().items()[7]->frame());
    }
    Magazine::turn(kPortrait);
}
BENCHMARK(BM_LayOutPageOfEight)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("landscape")
    ->Unit(benchmark::kMicrosecond);

// Both orientations one after the other, as a rotation re-places the page.
void BM_RotatePageOfEight(benchmark::State& state) {
    Magazine magazine;
    for (auto _ : state) {
        for (int orientation : {kLandscape, kPortrait}) {
            Magazine::turn(orientation);
            magazine.page().setFrame(orientation == kPortrait
                                         ? platform::graphics::Rect(0, 0, 768, 916)
                                         : platform::graphics::Rect(0, 0, 1024, 660));
            magazine.page().layoutIfNeeded();
        }
        benchmark::DoNotOptimize(magazine.page().items()[7]->frame());
    }
}
BENCHMARK(BM_RotatePageOfEight)->Unit(benchmark::kMicrosecond);

// A page shown again: the items, their pictures read from their files, a strategy, the layout.
void BM_UpdatePageOfEight(benchmark::State& state) {
    Magazine magazine;
    for (auto _ : state) {
        magazine.page().updateWithNews(magazine.news());
        benchmark::DoNotOptimize(magazine.page().items()[7]->frame());
    }
}
BENCHMARK(BM_UpdatePageOfEight)->Unit(benchmark::kMicrosecond);

}  // namespace
