// Peak memory and time of a picture of the comments (and of the first screen) against hostile
// forum texts. Each case runs the `kalvani` program (build/release/kalvani, or
// $KALVANI_PROGRAM) as a child against a demo site whose data folder holds the hostile text: it
// opens an article from a push and over-scrolls it to its comments (or stays on the news list
// or magazine) and, in the measured run, takes three screenshots. The peak resident memory of
// the child (wait4, from a small launcher process: bench/peak_launcher.h) is the figure; the time
// of one screenshot is the difference to the same run without pictures, over three. Goal: 100 MB
// for every case, and a screenshot as fast as of a good page.
//
//   build/release/bench/hostile_screenshot_bench
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_site/demo_site.h"
#include "peak_launcher.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kThread = "318541";
constexpr int kScreenshots = 3;

// The children start from the launcher, forked before this process holds a site and its texts.
const bool launcherStarted = (bench::PeakLauncher::instance(), true);

using Edit = std::function<void(nlohmann::json& threads, nlohmann::json& comments)>;

struct Case {
    const char* name;
    const char* device;
    Edit edit;
    bool comments = true;  // the pictures are of the comments, else of the first screen
};

// Words of a long comment, up to `bytes` bytes of text.
std::string words(std::size_t bytes) {
    const std::string phrase = "Очень длинный комментарий без конца и края, ";
    std::string text;
    text.reserve(bytes + phrase.size());
    while (text.size() < bytes) text += phrase;
    return text;
}

// Short lines, a number each: the comment page stays within the answer limit (4 MiB), so the
// comment reaches the screen (lines of a word and a number made a page of 4.7 MB, which the
// application rightly refused, and the case measured an empty panel).
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + "<br/>";
    return text;
}

void setFirstComment(nlohmann::json& comments, const std::string& text) {
    comments["posts"][0]["text"] = text;
}

void setTitlesAndAuthors(nlohmann::json& threads, nlohmann::json& comments) {
    const std::string longTitle = words(100'000);
    for (auto& thread : threads["threads"])
        if (thread["thread_id"] == kThread) thread["title"] = longTitle;
    const std::string longName = "Кирилл" + std::string(100'000, 'x');
    for (auto& post : comments["posts"]) post["username"] = longName;
}

// Every news title 100 KB long (a page of 25 stays within the answer limit).
void setNewsTitles(nlohmann::json& threads, nlohmann::json&) {
    const std::string longTitle = words(100'000);
    for (auto& thread : threads["threads"]) thread["title"] = longTitle;
}

const Case kCases[] = {
    {"good-page/phone", "phone", [](nlohmann::json&, nlohmann::json&) {}},
    {"comment-3.5MB/phone", "phone",
     [](nlohmann::json&, nlohmann::json& comments) {
         setFirstComment(comments, words(3'500'000));
     }},
    {"comment-200000-lines/phone", "phone",
     [](nlohmann::json&, nlohmann::json& comments) { setFirstComment(comments, lines(200'000)); }},
    {"titles-and-authors-100KB/phone", "phone", setTitlesAndAuthors},
    {"good-page/tablet", "tablet", [](nlohmann::json&, nlohmann::json&) {}},
    {"titles-and-authors-100KB/tablet", "tablet", setTitlesAndAuthors},
    {"news-titles-100KB/phone-list", "phone", setNewsTitles, false},
    {"news-titles-100KB/tablet-magazine", "tablet", setNewsTitles, false},
};

nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

void writeJson(const fs::path& path, const nlohmann::json& json) {
    std::ofstream out(path, std::ios::trunc);
    out << json.dump();
}

fs::path makeTemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The demo site's data with the case's hostile texts.
fs::path hostileData(const Case& c) {
    const fs::path folder = makeTemporaryFolder("hostile-screenshot-data");
    fs::copy(demo::DemoSite::defaultDataDir(), folder, fs::copy_options::recursive);
    auto threads = readJson(folder / "threads.json");
    auto comments = readJson(folder / "comments" / (std::string(kThread) + ".json"));
    c.edit(threads, comments);
    writeJson(folder / "threads.json", threads);
    writeJson(folder / "comments" / (std::string(kThread) + ".json"), comments);
    return folder;
}

std::string program() {
    if (const char* given = std::getenv("KALVANI_PROGRAM")) return given;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kalvani").string();
}

// Opens the article from a push and over-scrolls it to its comments (or stays on the first
// screen); then the pictures.
std::string script(const Case& c, const fs::path& folder, int screenshots) {
    std::string text = "wait 1\n";
    // The article's web page is element 5 on a phone and on a tablet.
    if (c.comments) text += "push " + std::string(kThread) + "\nwait 1\nscroll 5 100000\nwait 1\n";
    for (int i = 0; i < screenshots; ++i)
        text += "screenshot " + (folder / ("shot" + std::to_string(i) + ".png")).string() + "\n";
    return text + "quit\n";
}

struct Outcome {
    int status = -1;
    double peakMegabytes = 0;
    double seconds = 0;
};

Outcome runProgram(const Case& c, const std::string& site, int screenshots) {
    const fs::path home = makeTemporaryFolder("hostile-screenshot-home");
    const fs::path scriptPath = home / "script.txt";
    std::ofstream(scriptPath) << script(c, home, screenshots);
    std::vector<std::string> args = {program(),
                                     "--device",
                                     c.device,
                                     "--site",
                                     site,
                                     "--home",
                                     home.string(),
                                     "--cloud",
                                     (home / "cloud").string(),
                                     "--script",
                                     scriptPath.string()};
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const bench::ChildRun run = bench::PeakLauncher::instance().run(args);
    outcome.status = run.status;
    outcome.peakMegabytes = static_cast<double>(run.peakKilobytes) / 1024.0;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    fs::remove_all(home, ec);
    return outcome;
}

void BM_HostileScreenshot(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    const fs::path data = hostileData(c);
    demo::DemoSite site(data);
    site.start();
    Outcome without, with;
    for (auto _ : state) {
        without = runProgram(c, site.baseUrl(), 0);
        with = runProgram(c, site.baseUrl(), kScreenshots);
        if (without.status != 0 || with.status != 0) {
            state.SkipWithError(("kalvani failed with " + std::to_string(without.status) + "/" +
                                 std::to_string(with.status))
                                    .c_str());
            break;
        }
    }
    site.stop();
    std::error_code ec;
    fs::remove_all(data, ec);
    state.counters["peak_MB"] = with.peakMegabytes;
    state.counters["peak_without_pictures_MB"] = without.peakMegabytes;
    state.counters["screenshot_ms"] = (with.seconds - without.seconds) / kScreenshots * 1000;
}
BENCHMARK(BM_HostileScreenshot)
    ->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
