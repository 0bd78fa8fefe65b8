// Whole-process timings of the kalvani simulator, as a person meets them: the program is
// started, the first screen is printed, and a script of one `quit` ends it.
//
//   process_start_bench [--kalvani PATH] [--runs N] [--posts N]
//
// Two cases, each against the demo site served by this program (already running when the
// simulator starts, so its start-up is not counted), each run a fresh process:
// - cold start: a container that holds N stored posts (default 500) and was updated a moment
//   ago, so that becoming active starts no update: launch, the top list printed, exit;
// - first update: an empty container (images switched off in its settings): launch, the first
//   update stored, the top list printed, exit.
// For each case the median, fastest and slowest wall time, the median processor time (user and
// system, every thread: less hostage to a busy machine than the wall time) and the median peak
// resident memory of the child (from wait4) are printed. PATH defaults to the kalvani next to the
// bench folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/local_model.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/services/analytics_tracker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double milliseconds = 0;
    double peakMegabytes = 0;
    double cpuMilliseconds = 0;  // user and system time of the child, all threads
    int status = -1;
};

// Starts the program with its output thrown away and waits for its end.
Run runProcess(const std::vector<std::string>& arguments, const std::string& outputPath) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    auto milliseconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    run.cpuMilliseconds = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void report(const char* name, const std::vector<Run>& runs) {
    std::vector<double> times;
    std::vector<double> memory;
    std::vector<double> cpu;
    for (const Run& run : runs) {
        times.push_back(run.milliseconds);
        memory.push_back(run.peakMegabytes);
        cpu.push_back(run.cpuMilliseconds);
    }
    std::printf(
        "%s (%zu runs)\n  wall median %.1f ms (fastest %.1f, slowest %.1f); processor time "
        "median %.1f ms; peak memory median %.1f MB\n",
        name, runs.size(), median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), median(cpu), median(memory));
}

// A fresh application on `home`, pointed at the site, with images off; ended by the caller.
void startApplication(const std::string& home, const std::string& site) {
    kalvani::AppOptions options;
    options.home = home;
    options.info = kalvani::infoValuesForSite(site);
    kalvani::App::start(std::move(options));
    platform::MainExecutor::shared().adoptCurrentThread();
    platform::services::AnalyticsTracker::install(
        std::make_shared<platform::services::RecordingAnalyticsTracker>());
    kalvani::Settings settings;
    settings.setLoadImages(false);
}

// Adds posts straight into the store file, each with a title, a preview and a short text, a
// tenth of them top news, timed before the site's own posts.
bool addStoredPosts(const std::string& storePath, int count) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    const char* sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO Post (threadId, postId, forum, prefix, title, username, timestamp, top, "
        "favorite, preview, previewImage, text) "
        "SELECT 3000000 + i, 0, 2, 'iOS', 'Сохранённая новость ' || i, 'Редакция', "
        "1400000000.0 + i * 60, i % 10 = 0, 0, 'Краткое описание новости ' || i, '', "
        "'<p>' || printf('%.*c', 1000, 'x') || '</p>' FROM n";
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_bind_int(statement, 1, count) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return ok;
}

// A container that an update filled a moment ago, grown to `posts` stored posts.
bool prepareStoredHome(const std::string& home, const std::string& site, int posts) {
    startApplication(home, site);
    kalvani::LocalModel::setShared(std::make_shared<kalvani::LocalModel>());
    auto synchronizer = std::make_shared<kalvani::Synchronizer>();
    synchronizer->update();
    const bool updated = platform::MainExecutor::shared().pumpUntil(
        [&synchronizer] {
            return !synchronizer->updating() && !platform::NetworkActivityIndicator::isVisible();
        },
        60);
    const int stored = static_cast<int>(kalvani::LocalModel::shared()->posts().size());
    kalvani::LocalModel::shared()->saveContext();
    const std::string store =
        kalvani::LocalModel::applicationDocumentsDirectory() + "/Kalvani.sqlite";
    synchronizer.reset();
    kalvani::LocalModel::setShared(nullptr);
    kalvani::App::stop();
    return updated && stored > 0 && (stored >= posts || addStoredPosts(store, posts - stored));
}

// An empty container whose settings say that images are not loaded.
void prepareEmptyHome(const std::string& home, const std::string& site) {
    startApplication(home, site);
    kalvani::App::stop();
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--kalvani PATH] [--runs N] [--posts N]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kalvaniPath =
        (fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "kalvani").string();
    int runs = 30;
    int posts = 500;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kalvani" && i + 1 < argc) {
            kalvaniPath = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--posts" && i + 1 < argc) {
            posts = std::max(0, std::atoi(argv[++i]));
        } else {
            return usage(argv[0]);
        }
    }
    if (!fs::exists(kalvaniPath)) {
        std::fprintf(stderr, "no kalvani program at %s (--kalvani PATH)\n", kalvaniPath.c_str());
        return 2;
    }

    std::string pattern = (fs::temp_directory_path() / "process-start-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    const std::string script = (root / "quit.txt").string();
    std::ofstream(script) << "quit\n";
    const std::string output = (root / "screen.txt").string();

    platform::MainExecutor::shared().adoptCurrentThread();
    demo::DemoSite site;
    site.start();
    const std::string url = site.baseUrl();
    int failures = 0;

    const std::string stored = (root / "stored").string();
    if (!prepareStoredHome(stored, url, posts)) {
        std::fprintf(stderr, "could not fill the stored container\n");
        ++failures;
    } else {
        std::vector<Run> cold;
        for (int i = 0; i < runs; ++i) {
            cold.push_back(runProcess(
                {kalvaniPath, "--home", stored, "--site", url, "--script", script}, output));
            if (cold.back().status != 0) ++failures;
        }
        report(("cold start, " + std::to_string(posts) + " stored posts").c_str(), cold);
    }

    std::vector<Run> first;
    const int updateRuns = std::max(1, runs / 3);
    for (int i = 0; i < updateRuns; ++i) {
        const std::string home = (root / ("empty-" + std::to_string(i))).string();
        prepareEmptyHome(home, url);
        first.push_back(
            runProcess({kalvaniPath, "--home", home, "--site", url, "--script", script}, output));
        if (first.back().status != 0) ++failures;
    }
    report("first update into an empty container", first);

    site.stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (failures) std::fprintf(stderr, "%d runs did not end with status 0\n", failures);
    return failures ? 1 : 0;
}
