// kalvani-update-once: one phone update as the application runs it, in a process of its own,
// for whole-process timing (bench/compare_update.sh). It points a fresh container at a running
// site, runs Synchronizer::update() with full texts (and, with --images, the image prefetch) to
// its very end, closes the store and exits.
//
//   kalvani-update-once --site http://127.0.0.1:8080 --home /tmp/device [--images] [--stats]
//                       [--settings-only]
//
// The settings (full texts on, images as --images says) are written only when the container
// holds others. --settings-only writes them and exits: a container prepared once, from which the
// timed runs start as a phone does, with the user's settings made before the update.
// --stats prints the process's peak resident memory and the number of stored posts.
// Exit status 0 when the update finished and stored posts, 1 otherwise, 2 for bad arguments.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/app.h"
#include "core/local_model.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/services/analytics_tracker.h"

namespace {

constexpr double kUpdateTimeoutSeconds = 120;

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s --site URL --home DIR [--images] [--stats] [--settings-only]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string site;
    std::string home;
    bool images = false;
    bool stats = false;
    bool settingsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--site" && i + 1 < argc) {
            site = argv[++i];
        } else if (arg == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (arg == "--images") {
            images = true;
        } else if (arg == "--stats") {
            stats = true;
        } else if (arg == "--settings-only") {
            settingsOnly = true;
        } else {
            return usage(argv[0]);
        }
    }
    if (site.empty() || home.empty()) return usage(argv[0]);

    platform::MainExecutor::shared().adoptCurrentThread();
    kalvani::AppOptions options;
    options.home = home;
    options.info = kalvani::infoValuesForSite(site);
    kalvani::App::start(std::move(options));
    platform::MainExecutor::shared().adoptCurrentThread();
    // Page views and events stay in memory: the site is the only peer.
    platform::services::AnalyticsTracker::install(
        std::make_shared<platform::services::RecordingAnalyticsTracker>());

    kalvani::Settings settings;
    if (settings.loadImages() != images) settings.setLoadImages(images);
    if (!settings.loadFullText()) settings.setLoadFullText(true);
    if (settingsOnly) {
        kalvani::App::stop();
        return 0;
    }

    kalvani::LocalModel::setShared(std::make_shared<kalvani::LocalModel>());
    auto synchronizer = std::make_shared<kalvani::Synchronizer>();
    synchronizer->update();
    const bool finished = platform::MainExecutor::shared().pumpUntil(
        [&synchronizer] {
            return !synchronizer->updating() && !platform::NetworkActivityIndicator::isVisible();
        },
        kUpdateTimeoutSeconds);
    const std::size_t stored = kalvani::LocalModel::shared()->posts().size();

    // As the application ends: the main store is saved and let go, which closes the file.
    kalvani::LocalModel::shared()->saveContext();
    synchronizer.reset();
    kalvani::LocalModel::setShared(nullptr);
    kalvani::App::stop();

    if (stats) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak_rss_kb %ld\nstored_posts %zu\n", usage.ru_maxrss, stored);
    }
    return finished && stored > 0 ? 0 : 1;
}
