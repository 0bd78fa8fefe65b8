// Whole-process timings of the kalvani simulator, as a person meets them: the program is
// started, the first screen is printed, and a script of one `quit` ends it.
//
//   process_start_bench [--kalvani PATH] [--runs N] [--posts N] [--favorites N,N,...]
//   process_start_bench [--runs N] --pair PROGRAM ARGS... --vs PROGRAM ARGS...
//
// Two cases, each against the demo site served by this program (already running when the
// simulator starts, so its start-up is not counted), each run a fresh process:
// - cold start: a container that holds N stored posts (default 500) and was updated a moment
//   ago, so that becoming active starts no update: launch, the top list printed, exit;
// - first update: an empty container (images switched off in its settings): launch, the first
//   update stored, the top list printed, exit.
// - with --favorites: a launch with an update due on a device whose store holds N favourite
//   copies, all of them in the user's cloud list: launch, the update with its reconciliation
//   of the favourites, the top list printed, exit (each run on a fresh copy of the container).
// For each case the median, fastest and slowest wall time, the time until the first screen was
// printed, the median processor time (user and system, every thread: less hostage to a busy
// machine than the wall time) and the median peak resident memory of the child itself (its
// high-water mark as it exits) are printed. With --pair, two programs that each print and end
// are timed the same way in alternating pairs (bench/compare_start.sh). PATH defaults to the
// kalvani next to the bench folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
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
#include <thread>
#include <vector>

#include "bench/stored_favorites.h"
#include "core/app.h"
#include "core/local_model.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/cloud_key_value_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double milliseconds = 0;
    double peakMegabytes = 0;
    double cpuMilliseconds = 0;          // user and system time of the child, all threads
    double firstScreenMilliseconds = 0;  // until its last output
    int status = -1;
};

// The peak resident memory of a process about to end: its own high-water mark (VmHWM), in MB.
// Read at the exit stop, since wait4's ru_maxrss of a child also counts the memory of the
// process it was forked from (the kernel keeps the larger of the two across the exec).
double peakMegabytesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Starts the program, keeps its standard output in `outputPath` and waits for its end. The
// child is traced only to stop it once as it exits, when its peak memory is read; signals for
// it are passed on. Time to the first screen: the moment its last output arrived (the scripts
// here print one screen and quit).
Run runProcess(const std::vector<std::string>& arguments, const std::string& outputPath) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Run run;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return run;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(nothing);
    if (child < 0) {
        ::close(output[0]);
        return run;
    }
    auto lastOutput = start;
    std::thread reader([&] {
        std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(output[0], buffer, sizeof buffer)) > 0) {
            lastOutput = std::chrono::steady_clock::now();
            file.write(buffer, got);
        }
    });

    int status = 0;
    rusage usage{};
    bool first = true;
    for (;;) {
        if (::wait4(child, &status, 0, &usage) != child) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        const int event = status >> 16;
        if (first) {
            first = false;  // the stop before the exec
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                     PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        } else if (event == PTRACE_EVENT_EXIT) {
            run.peakMegabytes = peakMegabytesOf(child);
        } else if (event == 0) {
            deliver = WSTOPSIG(status);  // a signal for the program
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    const auto end = std::chrono::steady_clock::now();
    reader.join();
    ::close(output[0]);
    run.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    run.firstScreenMilliseconds =
        std::chrono::duration<double, std::milli>(lastOutput - start).count();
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

struct Summary {
    double wall = 0;
    double firstScreen = 0;
    double memory = 0;
};

Summary report(const char* name, const std::vector<Run>& runs) {
    std::vector<double> times;
    std::vector<double> screens;
    std::vector<double> memory;
    std::vector<double> cpu;
    for (const Run& run : runs) {
        times.push_back(run.milliseconds);
        screens.push_back(run.firstScreenMilliseconds);
        memory.push_back(run.peakMegabytes);
        cpu.push_back(run.cpuMilliseconds);
    }
    std::printf(
        "%s (%zu runs)\n  wall median %.1f ms (fastest %.1f, slowest %.1f); first screen median "
        "%.1f ms (fastest %.1f); processor time median %.1f ms; peak memory median %.1f MB\n",
        name, runs.size(), median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), median(screens),
        *std::min_element(screens.begin(), screens.end()), median(cpu), median(memory));
    std::fflush(stdout);
    return {median(times), median(screens), median(memory)};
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

// A container whose last update is long past, holding `favorites` favourite copies whose ids
// make the cloud list in `cloud`. One launch of the program (untimed) has reconciled them with
// the list before, as on a device in use.
bool prepareFavoritesHome(const std::string& home, const std::string& cloud,
                          const std::string& site, std::int64_t favorites,
                          const std::vector<std::string>& launch, const std::string& output) {
    if (!prepareStoredHome(home, site, 0)) return false;
    constexpr std::int64_t kFirstThreadId = 5'000'000;
    const std::string store = home + "/Documents/Kalvani.sqlite";
    if (favorites > 0 && !benchstore::addStoredFavorites(store, favorites, kFirstThreadId))
        return false;
    platform::services::CloudKeyValueStore list(cloud);
    platform::services::CloudKeyValueStore::NumberArray ids;
    for (std::int64_t i = 1; i <= favorites; ++i) ids.push_back(kFirstThreadId + i);
    list.setArray("FAVORITES_KEY", std::move(ids));
    if (!list.synchronize()) return false;
    // The update is due (no date of a last one), in the untimed launch and after it.
    auto makeUpdateDue = [&] {
        startApplication(home, site);
        platform::UserDefaults::standard().removeObjectForKey("LAST_UPDATE_KEY");
        const bool written = platform::UserDefaults::standard().synchronize();
        kalvani::App::stop();
        return written;
    };
    std::vector<std::string> arguments = launch;
    arguments.insert(arguments.end(), {"--home", home, "--cloud", cloud});
    if (!makeUpdateDue() || runProcess(arguments, output).status != 0) return false;
    const bool written = makeUpdateDue();
    return written;
}

// Two commands timed in pairs, alternating which goes first: for the comparison with another
// program (bench/compare_start.sh). Each prints and ends by itself.
int comparePair(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                int runs, const std::string& outputFolder) {
    std::vector<Run> a;
    std::vector<Run> b;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const bool oursFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool runOurs = (k == 0) == oursFirst;
            auto& runsOf = runOurs ? a : b;
            runsOf.push_back(runProcess(runOurs ? ours : theirs,
                                        outputFolder + (runOurs ? "/ours.txt" : "/theirs.txt")));
            if (runsOf.back().status != 0) ++failures;
        }
    }
    const Summary first = report(ours[0].c_str(), a);
    const Summary second = report(theirs[0].c_str(), b);
    std::printf("first screen / their wall: %.2f; wall / their wall: %.2f\n",
                first.firstScreen / second.wall, first.wall / second.wall);
    if (failures) std::fprintf(stderr, "%d runs did not end with status 0\n", failures);
    return failures ? 1 : 0;
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--kalvani PATH] [--runs N] [--posts N] [--favorites N,...]\n"
                 "       %s [--runs N] --pair PROGRAM ARGS... --vs PROGRAM ARGS...\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kalvaniPath =
        (fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "kalvani").string();
    int runs = 30;
    int posts = 500;
    std::vector<std::int64_t> favoriteCounts;
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pair") {
            // --pair PROGRAM ARGS... --vs PROGRAM ARGS...: the rest of the line.
            auto* into = &ours;
            for (++i; i < argc; ++i) {
                if (std::string(argv[i]) == "--vs") {
                    into = &theirs;
                } else {
                    into->push_back(argv[i]);
                }
            }
            if (ours.empty() || theirs.empty()) return usage(argv[0]);
            break;
        }
        if (arg == "--kalvani" && i + 1 < argc) {
            kalvaniPath = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--posts" && i + 1 < argc) {
            posts = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--favorites" && i + 1 < argc) {
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                favoriteCounts.push_back(std::max<long long>(0, std::strtoll(p, &end, 10)));
                if (end == p) return usage(argv[0]);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            return usage(argv[0]);
        }
    }
    if (!ours.empty()) {
        std::string folder = (fs::temp_directory_path() / "process-pair-XXXXXX").string();
        if (!mkdtemp(folder.data())) return 1;
        const int status = comparePair(ours, theirs, runs, folder);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return status;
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

    if (!favoriteCounts.empty()) {
        // Interleaved: one run of each size in turn, so that a busy moment hits them alike.
        std::vector<std::vector<Run>> launches(favoriteCounts.size());
        std::vector<bool> prepared(favoriteCounts.size());
        const int favoriteRuns = std::max(1, runs / 3);
        for (std::size_t k = 0; k < favoriteCounts.size(); ++k) {
            const std::string name = "favorites-" + std::to_string(favoriteCounts[k]);
            prepared[k] = prepareFavoritesHome(
                (root / name / "home").string(), (root / name / "cloud").string(), url,
                favoriteCounts[k], {kalvaniPath, "--site", url, "--script", script}, output);
            if (!prepared[k]) {
                std::fprintf(stderr, "could not prepare %s\n", name.c_str());
                ++failures;
            }
        }
        for (int i = 0; i < favoriteRuns; ++i) {
            for (std::size_t k = 0; k < favoriteCounts.size(); ++k) {
                if (!prepared[k]) continue;
                const fs::path source = root / ("favorites-" + std::to_string(favoriteCounts[k]));
                const fs::path run = root / "run";
                std::error_code ignored;
                fs::remove_all(run, ignored);
                fs::copy(source, run, fs::copy_options::recursive);
                launches[k].push_back(
                    runProcess({kalvaniPath, "--home", (run / "home").string(), "--cloud",
                                (run / "cloud").string(), "--site", url, "--script", script},
                               output));
                if (launches[k].back().status != 0) ++failures;
                fs::remove_all(run, ignored);
            }
        }
        for (std::size_t k = 0; k < favoriteCounts.size(); ++k) {
            if (launches[k].empty()) continue;
            report(
                ("launch with an update due, " + std::to_string(favoriteCounts[k]) + " favourites")
                    .c_str(),
                launches[k]);
        }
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
