// The kalvani program run as a person runs it: a process of its own, ended by what it was given.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with its output thrown away; answers its exit status, or 128 + the signal
// that ended it.
int runKalvani(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{KALVANI_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class KalvaniProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kalvani_main_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// A script that cannot be read is refused with status 2 every time, never a crash of a process
// that ends while something it started still runs.
TEST_F(KalvaniProgramTest, AnUnreadableScriptEndsWithStatusTwoEveryTime) {
    const std::string home = (folder_ / "home").string();
    for (int run = 0; run < 20; ++run) {
        ASSERT_EQ(runKalvani({"--home", home, "--script", "/nonexistent"}), 2) << "run " << run;
    }
}

// A session that quits at once ends cleanly although the launch's push registration (work that
// changes no screen, so the first screen does not wait for it) may still be on its way.
TEST_F(KalvaniProgramTest, AQuitRightAfterTheLaunchEndsCleanly) {
    demo::DemoSite site;
    site.start();
    const std::string script = (folder_ / "quit.txt").string();
    std::ofstream(script) << "quit\n";
    for (int run = 0; run < 3; ++run) {
        const std::string home = (folder_ / ("home-" + std::to_string(run))).string();
        ASSERT_EQ(runKalvani({"--home", home, "--cloud", (folder_ / "cloud").string(), "--site",
                              site.baseUrl(), "--script", script}),
                  0)
            << "run " << run;
    }
    // Each session's registration reached the site before its process ended.
    EXPECT_EQ(site.requestCount("/forum/app/push/enable_push.php"), 3u);
    site.stop();
}

}  // namespace
