// scripts/run, with cmake, the package setup and the program replaced by small stand-ins that
// record how they were called: what it builds, how it shows the build, where the program runs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using kalvani::testing::readFile;
using kalvani::testing::sourceDir;
using kalvani::testing::writeFile;

void writeProgram(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    writeFile(path, "#!/usr/bin/env bash\n" + text);
    ::chmod(path.c_str(), 0755);
}

class RunScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kalvani_run_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        repo_ = folder_ / "repo";
        elsewhere_ = folder_ / "work";
        // A copy of the repository's scripts/run in a tree of its own.
        fs::create_directories(repo_ / "scripts");
        fs::copy_file(fs::path(sourceDir()) / "scripts" / "run", repo_ / "scripts" / "run");
        writeProgram(repo_ / "scripts" / "setup", "exit 0\n");
        fs::create_directories(elsewhere_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A cmake that logs its arguments and, for --build, prints `buildOutput` and exits with
    // `buildStatus`; its build makes the stand-in program, which prints where it runs.
    void fakeCmake(const std::string& buildOutput, int buildStatus = 0) {
        writeFile(folder_ / "build-output.txt", buildOutput);
        writeProgram(folder_ / "bin" / "cmake",
                     "echo \"$*\" >> '" + (folder_ / "cmake.log").string() +
                         "'\n"
                         "if [ \"$1\" = --build ]; then\n"
                         "  cat '" +
                         (folder_ / "build-output.txt").string() +
                         "'\n"
                         "  mkdir -p build/release\n"
                         "  printf '#!/usr/bin/env bash\\necho \"ran in $(pwd) with $*\"\\n' > "
                         "build/release/kalvani\n"
                         "  chmod +x build/release/kalvani\n"
                         "  exit " +
                         std::to_string(buildStatus) +
                         "\n"
                         "fi\n");
    }

    struct Result {
        int status = -1;
        std::string out, err;
    };

    // Runs the copied scripts/run with `arguments` from the folder `elsewhere_`.
    Result run(const std::string& arguments) {
        const std::string command =
            "cd '" + elsewhere_.string() + "' && PATH='" + (folder_ / "bin").string() +
            "':\"$PATH\" COLUMNS=60 '" + (repo_ / "scripts" / "run").string() + "' " + arguments +
            " >'" + (folder_ / "out.txt").string() + "' 2>'" + (folder_ / "err.txt").string() + "'";
        Result result;
        const int status = std::system(command.c_str());
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(folder_ / "out.txt");
        result.err = readFile(folder_ / "err.txt");
        return result;
    }

    fs::path folder_;
    fs::path repo_;
    fs::path elsewhere_;
};

TEST_F(RunScriptTest, BuildsOnlyTheProgramAndShowsItsProgressOnOneLine) {
    fakeCmake(
        "[1/3] Building CXX object CMakeFiles/kalvani_app.dir/app/simulator.cpp.o\n"
        "[2/3] Linking CXX shared module kalvani_bundled_site.so\n"
        "[3/3] Linking CXX executable kalvani\n");
    const Result result = run("--version");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string log = readFile(folder_ / "cmake.log");
    EXPECT_NE(log.find("--preset release\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--build --preset release -j "), std::string::npos) << log;
    EXPECT_NE(log.find(" --target kalvani\n"), std::string::npos)
        << "only the program (and the module it opens), not the benchmarks:\n"
        << log;
    // The first run says what it does and how long it takes.
    EXPECT_EQ(result.err.rfind("run: building kalvani first (about ", 0), 0u) << result.err;
    // Each step overwrites the one before it on one line, cut to the terminal's width.
    const std::string steps = result.err.substr(result.err.find('\n') + 1);
    EXPECT_EQ(steps,
              "\r\033[K[1/3] Building CXX object CMakeFiles/kalvani_app.dir/app/si"
              "\r\033[K[2/3] Linking CXX shared module kalvani_bundled_site.so"
              "\r\033[K[3/3] Linking CXX executable kalvani"
              "\r\033[K");
}

TEST_F(RunScriptTest, TheProgramRunsInTheFolderItWasStartedFrom) {
    fakeCmake("[1/1] Linking CXX executable kalvani\n");
    const Result result = run("--script top.txt");
    ASSERT_EQ(result.status, 0) << result.err;
    // Relative paths (a script, a picture's file) are the user's.
    EXPECT_EQ(result.out, "ran in " + elsewhere_.string() + " with --script top.txt\n");

    // Once built, with nothing to do, a run leaves nothing of the build on the screen.
    writeFile(folder_ / "build-output.txt", "ninja: no work to do.\n");
    EXPECT_EQ(run("--version").err, "");
}

TEST_F(RunScriptTest, AFailedBuildShowsItsMessagesAndStops) {
    fakeCmake(
        "[1/2] Building CXX object app/simulator.cpp.o\n"
        "FAILED: app/simulator.cpp.o\n"
        "app/simulator.cpp:1:1: error: expected declaration\n"
        "ninja: build stopped: subcommand failed.\n",
        /*buildStatus=*/1);
    const Result result = run("--version");
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "") << "the program does not start";
    EXPECT_NE(result.err.find("\nFAILED: app/simulator.cpp.o\n"
                              "app/simulator.cpp:1:1: error: expected declaration\n"
                              "ninja: build stopped: subcommand failed.\n"),
              std::string::npos)
        << result.err;
}

}  // namespace
