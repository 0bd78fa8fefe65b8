// Speed of a whole update as the application runs it: the first pages of the top, news and
// Cydia sources with full texts, fetched from the in-process demo site over loopback, pruned,
// written into the store (poll scripts and image rows included), with the notifications
// served on the main executor. Once without images, once with the image prefetch downloading
// every picture and preview (the images folder is emptied between runs, untimed); and the update
// without images on a device whose store holds 100,000 posts (99,953 of them favourite copies,
// which nothing prunes), which should take at most twice the update over the small store.
// Reports the peak resident memory too.
//
//   build/sync-rel/bench/update_bench --benchmark_repetitions=15
#include <stdlib.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/stored_favorites.h"
#include "core/app.h"
#include "core/local_model.h"
#include "core/post_image_extractor.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_tracker.h"

namespace {

using kalvani::LocalModel;
using kalvani::Synchronizer;

// One simulated device for the whole program: a temporary container, the demo site, the main
// store and the synchronizer, made on first use on the benchmark thread (the main thread).
class UpdateSetup {
  public:
    UpdateSetup() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "update-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        platform::MainExecutor::shared().adoptCurrentThread();
        site_.start();
        useDevice("small");
    }
    ~UpdateSetup() {
        synchronizer_.reset();
        kalvani::App::stop();
        site_.stop();
        platform::UserDefaults::resetStandard();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Starts a fresh application on a device of its own (container, defaults, main store).
    void useDevice(const std::string& name, bool cloud = false) {
        synchronizer_.reset();
        kalvani::AppOptions options;
        options.home = root_ + "/" + name;
        if (cloud) options.cloudFolder = root_ + "/" + name + "-cloud";
        options.info = kalvani::infoValuesForSite(site_.baseUrl());
        kalvani::App::start(std::move(options));
        platform::MainExecutor::shared().adoptCurrentThread();
        platform::services::AnalyticsTracker::install(
            std::make_shared<platform::services::RecordingAnalyticsTracker>());
        LocalModel::setShared(std::make_shared<LocalModel>());
        synchronizer_ = std::make_shared<Synchronizer>();
    }

    // Runs one update (and its prefetch, when images may load) to its very end.
    bool runUpdate() {
        synchronizer_->update();
        return platform::MainExecutor::shared().pumpUntil(
            [this] {
                return !synchronizer_->updating() &&
                       !platform::NetworkActivityIndicator::isVisible();
            },
            60);
    }

  private:
    std::string root_;
    demo::DemoSite site_;
    std::shared_ptr<Synchronizer> synchronizer_;
};

UpdateSetup& setup() {
    static UpdateSetup s;
    return s;
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_UpdateWithoutImages(benchmark::State& state) {
    kalvani::Settings().setLoadImages(false);
    if (!setup().runUpdate()) state.SkipWithError("update did not finish");  // fills the store
    for (auto _ : state) {
        if (!setup().runUpdate()) {
            state.SkipWithError("update did not finish");
            break;
        }
    }
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_UpdateWithoutImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateWithImages(benchmark::State& state) {
    kalvani::Settings().setLoadImages(true);
    for (auto _ : state) {
        state.PauseTiming();
        kalvani::PostImageExtractor::deleteImagesFolder();  // every picture is fetched again
        state.ResumeTiming();
        if (!setup().runUpdate()) {
            state.SkipWithError("update did not finish");
            break;
        }
    }
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_UpdateWithImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// With a cloud folder, every update also reconciles the local favourite copies with the cloud
// list of their thread ids (100,000 of them here).
void BM_UpdateOver100000StoredPosts(benchmark::State& state) {
    constexpr std::int64_t kStored = 100'000;
    constexpr std::int64_t kNewsPerUpdate = 47;
    const bool cloud = state.range(0) != 0;
    setup().useDevice(cloud ? "large-cloud" : "large", cloud);
    kalvani::Settings().setLoadImages(false);
    // The favourites first, so that the first update puts their ids into the cloud list.
    const std::string store = LocalModel::applicationDocumentsDirectory() + "/Kalvani.sqlite";
    if (!LocalModel::persistentStoreCoordinator() ||
        !benchstore::addStoredFavorites(store, kStored - kNewsPerUpdate)) {
        state.SkipWithError("cannot fill the store");
    }
    if (!setup().runUpdate()) state.SkipWithError("update did not finish");  // the news pages
    for (auto _ : state) {
        if (!setup().runUpdate()) {
            state.SkipWithError("update did not finish");
            break;
        }
    }
    state.counters["stored_posts"] = static_cast<double>(kStored);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    setup().useDevice("small");
}
BENCHMARK(BM_UpdateOver100000StoredPosts)
    ->ArgName("cloud")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
