// Peak memory of the data side against a hostile site. Each case is one child process (this
// program run again with "--child"): a fresh container, a good update (and a good comment page)
// against the clean demo site, then the same work against a demo site whose fault switch plays
// the hostile answer. The peak resident memory of the child (wait4), the demo sites excluded
// (they run in this process; the child starts from a small launcher: bench/peak_launcher.h), is
// the figure. Goal: 64 MB for every case.
//
//   build/release/bench/hostile_bench
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/local_model.h"
#include "core/post_image_extractor.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "peak_launcher.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/services/analytics_tracker.h"

namespace {

namespace fs = std::filesystem;
using kalvani::LocalModel;
using kalvani::Synchronizer;

constexpr const char* kNews = "/forum/app/get_news.php";
constexpr const char* kForum = "/forum/app/request.php";
constexpr const char* kPoll = "/polls/8841.js";
constexpr std::uint64_t kCommentThread = 318541;

// What the hostile site does, and to which work.
struct Case {
    const char* name;
    const char* path;  // the switched path
    demo::FaultKind kind;
    std::uint64_t size = 0;  // the switch's size, 0: its default
    bool comments = false;   // a comment page instead of an update
};

const Case kCases[] = {
    {"update/inflating-gzip-1GiB", kNews, demo::FaultKind::InflatingBody},
    {"update/huge-answer-50MB", kNews, demo::FaultKind::HugeBody},
    {"update/huge-answer-under-the-limit", kNews, demo::FaultKind::HugeBody, 4'000'000},
    {"update/null-records", kNews, demo::FaultKind::NullRecords},
    {"update/wrong-json-types", kNews, demo::FaultKind::WrongJsonTypes},
    {"update/deep-document", kNews, demo::FaultKind::DeepDocument},
    {"update/many-images-10000", kNews, demo::FaultKind::ManyImages},
    {"update/stalled-poll-script", kPoll, demo::FaultKind::Stall},
    {"update/huge-image", nullptr, demo::FaultKind::HugeImage},
    {"comments/inflating-gzip-1GiB", kForum, demo::FaultKind::InflatingBody, 0, true},
    {"comments/huge-answer-50MB", kForum, demo::FaultKind::HugeBody, 0, true},
    {"comments/deep-document", kForum, demo::FaultKind::DeepDocument, 0, true},
};

// ---- the child ---------------------------------------------------------------------------------

class Device {
  public:
    explicit Device(const std::string& site) {
        std::string pattern = (fs::temp_directory_path() / "hostile-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        platform::MainExecutor::shared().adoptCurrentThread();
        kalvani::AppOptions options;
        options.home = root_;
        options.info = kalvani::infoValuesForSite(site);
        // Poll scripts of a stalled host wait at most this long per update.
        options.info["pollScriptsTimeLimit"] = "3";
        kalvani::App::start(std::move(options));
        platform::services::AnalyticsTracker::install(
            std::make_shared<platform::services::RecordingAnalyticsTracker>());
        LocalModel::setShared(std::make_shared<LocalModel>());
        synchronizer_ = std::make_shared<Synchronizer>();
    }
    ~Device() {
        synchronizer_.reset();
        kalvani::App::stop();
        platform::UserDefaults::resetStandard();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static void pointAt(const std::string& site) {
        auto& bundle = platform::Bundle::main();
        bundle.setInfoValue("siteBaseUrl", site);
        bundle.setInfoValue("pollScriptBaseUrl", site + "/polls/");
        bundle.setInfoValue("liveBlogBaseUrl", site + "/live");
    }

    bool update() {
        synchronizer_->update();
        return platform::MainExecutor::shared().pumpUntil(
            [this] {
                return !synchronizer_->updating() &&
                       !platform::NetworkActivityIndicator::isVisible();
            },
            120);
    }

    // Decodes every downloaded preview, as the news lists do to show them.
    static void showPreviews() {
        const std::string images = kalvani::PostImageExtractor::cachesPath() + "/images";
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(images, ec))
            if (entry.is_regular_file())
                (void)platform::graphics::Bitmap::imageWithContentsOfFile(entry.path().string());
    }

  private:
    std::string root_;
    std::shared_ptr<Synchronizer> synchronizer_;
};

int runChild(const Case& c, const std::string& good, const std::string& hostile) {
    Device device(good);
    kalvani::Settings settings;
    settings.setLoadImages(c.kind == demo::FaultKind::HugeImage);
    if (c.comments) {
        if (kalvani::Server().loadComments(kCommentThread, 20, 1, false).empty()) return 2;
        Device::pointAt(hostile);
        (void)kalvani::Server().loadComments(kCommentThread, 20, 1, false);
        return 0;
    }
    if (!device.update()) return 3;
    // The huge image sits on the good site's preview path; the others on the hostile site.
    if (c.kind != demo::FaultKind::HugeImage) Device::pointAt(hostile);
    if (!device.update()) return 4;
    if (c.kind == demo::FaultKind::HugeImage) Device::showPreviews();
    return 0;
}

// ---- the parent --------------------------------------------------------------------------------

struct Sites {
    Sites() {
        good.start();
        hostile.start();
    }
    demo::DemoSite good;
    demo::DemoSite hostile;
};

Sites& sites() {
    static Sites s;
    return s;
}

struct Outcome {
    int status = -1;
    double peakMegabytes = 0;
};

Outcome spawnChild(int index) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--child", std::to_string(index), sites().good.baseUrl(),
                                     sites().hostile.baseUrl()};
    const bench::ChildRun run = bench::PeakLauncher::instance().run(args);
    return {run.status, static_cast<double>(run.peakKilobytes) / 1024.0};
}

void BM_Hostile(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const Case& c = kCases[index];
    state.SetLabel(c.name);
    auto& s = sites();
    s.good.clearFaults();
    s.hostile.clearFaults();
    demo::Fault fault(c.kind);
    if (c.size) fault.withSize(c.size);
    if (c.kind == demo::FaultKind::HugeImage) {
        // Every preview of the good site is the huge image.
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator(demo::DemoSite::defaultDataDir() / "files" / "previews", ec))
            s.good.setFault("/previews/140/" + entry.path().filename().string(), fault);
    } else {
        s.hostile.setFault(c.path, fault);
    }
    Outcome outcome;
    for (auto _ : state) {
        outcome = spawnChild(index);
        if (outcome.status != 0) {
            state.SkipWithError(("child failed with " + std::to_string(outcome.status)).c_str());
            break;
        }
    }
    state.counters["peak_rss_MB"] = outcome.peakMegabytes;
}
BENCHMARK(BM_Hostile)
    ->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= static_cast<int>(std::size(kCases))) return 2;
        return runChild(kCases[index], argv[3], argv[4]);
    }
    // The children start from the launcher, forked before this process holds the demo sites.
    bench::PeakLauncher::instance();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
