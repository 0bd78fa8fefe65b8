// The simulator program at a terminal: a pseudo-terminal runs it as a person would, types
// lines and keys into it and reads what it shows.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough for a loaded machine; reached only when what is waited for never comes.
constexpr auto kDeadline = 90s;

// Variables set (or, without a value, removed) in the program's environment.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

class TerminalSession {
  public:
    // Starts the program in `workFolder` on a new device in `folder`, its data (the history)
    // in `folder`/data.
    TerminalSession(const fs::path& folder, const fs::path& workFolder,
                    const Environment& environment = {}) {
        const std::string home = (folder / "device").string();
        const std::string cloud = (folder / "cloud").string();
        const std::string data = (folder / "data").string();
        winsize size{};
        size.ws_row = 60;
        size.ws_col = 200;
        child_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
        if (child_ == 0) {
            if (::chdir(workFolder.c_str()) != 0) ::_exit(126);
            ::setenv("TERM", "xterm", 1);
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value) {
                    ::setenv(name.c_str(), value->c_str(), 1);
                } else {
                    ::unsetenv(name.c_str());
                }
            }
            ::execl(KALVANI_PROGRAM, KALVANI_PROGRAM, "--home", home.c_str(), "--cloud",
                    cloud.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~TerminalSession() {
        if (child_ > 0 && !ended_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (terminal_ >= 0) ::close(terminal_);
    }

    bool started() const { return child_ > 0; }
    const std::string& output() const { return output_; }

    void type(const std::string& keys) {
        std::size_t written = 0;
        while (written < keys.size()) {
            const auto n = ::write(terminal_, keys.data() + written, keys.size() - written);
            if (n <= 0) return;
            written += static_cast<std::size_t>(n);
        }
    }

    // Reads until `text` shows at or after `from` in the output; its position, or npos when
    // the deadline passed or the program ended first.
    std::size_t waitFor(const std::string& text, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            const auto at = output_.find(text, from);
            if (at != std::string::npos) return at;
            if (std::chrono::steady_clock::now() > end || !readSome()) return std::string::npos;
        }
    }

    // Types a line and waits for the prompt that follows its answer; the output's size before.
    std::size_t command(const std::string& line) {
        const std::size_t before = output_.size();
        type(line + "\r");
        waitFor("\r\n", before);
        waitFor("kalvani> ", output_.find("\r\n", before));
        return before;
    }

    // Waits for the program to end; its exit status, or -1 for a signal (or the deadline).
    int wait() {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            readSome();
            const pid_t done = ::waitpid(child_, &status, WNOHANG);
            if (done == child_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

  private:
    // Reads what the program wrote within a moment; false once it has closed the terminal.
    bool readSome() {
        pollfd input{terminal_, POLLIN, 0};
        if (::poll(&input, 1, 100) <= 0) return true;
        char buffer[4096];
        const auto n = ::read(terminal_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int terminal_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    std::string output_;
};

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("kalvani_terminal_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        work_ = folder_ / "work";
        fs::create_directories(work_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path work_;
};

// The screen changes by itself after its print (here the article of a notification slides in
// a moment later): one line says so, and `show` prints it.
TEST_F(TerminalTest, AChangeOfTheScreenAfterItsPrintIsSaidInOneLine) {
    TerminalSession session(folder_, work_);
    ASSERT_TRUE(session.started());
    ASSERT_NE(session.waitFor("kalvani> "), std::string::npos) << session.output();
    const std::size_t pushed = session.command("push 318541");
    const std::size_t said = session.waitFor("the screen changed (show prints it)\r\n", pushed);
    ASSERT_NE(said, std::string::npos) << session.output().substr(pushed);
    // The screen printed after the command was still the list.
    EXPECT_EQ(session.output().find("phone · portrait · iOS", pushed), std::string::npos)
        << session.output().substr(pushed);
    const std::size_t shown = session.command("show");
    EXPECT_NE(session.output().find("phone · portrait · iOS", shown), std::string::npos)
        << session.output().substr(shown);
    session.type("quit\r");
    EXPECT_EQ(session.wait(), 0);
}

// Each line is kept in the history as it is entered, so a session ended by Ctrl-C keeps its
// lines; a line that types into a password field is never kept. The file is the owner's only.
TEST_F(TerminalTest, TheHistoryKeepsEachLineAsEnteredButNoPassword) {
    TerminalSession session(folder_, work_);
    ASSERT_TRUE(session.started());
    ASSERT_NE(session.waitFor("kalvani> "), std::string::npos) << session.output();
    for (const char* line :
         {"tap 1", "scroll 2 400", "tap 9", "type 3 demo", "type 4 demo123", "show"}) {
        session.command(line);
    }
    ASSERT_NE(session.output().find("text field \"•••••••\""), std::string::npos)
        << "the password went into its field:\n"
        << session.output();
    session.type("\x03");  // Ctrl-C
    session.wait();

    const fs::path historyFile = folder_ / "data" / "kalvani" / "history";
    std::string history = kalvani::testing::readFile(historyFile);
    for (std::size_t at; (at = history.find("\\040")) != std::string::npos;)
        history.replace(at, 4, " ");  // libedit's file writes spaces so
    for (const char* kept : {"tap 1\n", "scroll 2 400\n", "tap 9\n", "type 3 demo\n", "show\n"})
        EXPECT_NE(history.find(kept), std::string::npos) << kept << " in:\n" << history;
    EXPECT_EQ(history.find("demo123"), std::string::npos) << history;
    struct stat info {};
    ASSERT_EQ(::stat(historyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Tab completes a command's name where a command is expected (not the names of the files
// around), and a file name after "screenshot"; the picture lands in the folder the program
// was started from.
TEST_F(TerminalTest, TabCompletesCommandsAndThenFileNames) {
    kalvani::testing::writeFile(work_ / "screen-notes.txt", "");
    fs::create_directories(work_ / "pictures");
    kalvani::testing::writeFile(work_ / "pictures" / "shot-one.png", "");
    TerminalSession session(folder_, work_);
    ASSERT_TRUE(session.started());
    ASSERT_NE(session.waitFor("kalvani> "), std::string::npos) << session.output();
    const std::size_t before = session.output().size();
    session.type("scree\t");
    session.type("pictures/sh\t");
    session.type("\r");
    EXPECT_NE(session.waitFor("picture: pictures/shot-one.png\r\n", before), std::string::npos)
        << session.output().substr(before);
    EXPECT_GT(fs::file_size(work_ / "pictures" / "shot-one.png"), 0u);
    session.type("quit\r");
    EXPECT_EQ(session.wait(), 0);
}

// Letters beyond ASCII typed at the prompt reach the program whole, whatever character locale
// the environment names: a UTF-8 one, or only "C" (the program then reads UTF-8 all the same).
TEST_F(TerminalTest, CyrillicTypedAtThePromptReachesTheTextField) {
    const struct {
        const char* what;
        Environment environment;
    } cases[] = {
        {"LANG=C.UTF-8",
         {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "C.UTF-8"}}},
        {"LC_ALL=C, no LANG",
         {{"LC_ALL", "C"}, {"LC_CTYPE", std::nullopt}, {"LANG", std::nullopt}}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession session(folder_ / std::to_string(++run), work_, c.environment);
        ASSERT_TRUE(session.started());
        ASSERT_NE(session.waitFor("kalvani> "), std::string::npos) << session.output();
        // Settings, then "Войти": the login form with its two fields.
        for (const char* line : {"tap 1", "scroll 2 400", "tap 9"}) session.command(line);
        const std::size_t typed = session.command("type 3 Маша");
        EXPECT_NE(session.output().find("text field \"Маша\"", typed), std::string::npos)
            << session.output().substr(typed);
        session.type("quit\r");
        EXPECT_EQ(session.wait(), 0);
    }
}

}  // namespace
