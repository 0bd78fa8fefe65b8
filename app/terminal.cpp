// The interactive side of the simulator: commands typed at a terminal, with line editing and
// history (libedit), while the application keeps running between keystrokes.
//
// libedit is opened when a terminal session starts, not linked: a scripted run never needs it,
// and every library the program links costs start-up time. Without it, lines are read plainly.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <type_traits>

#include <editline/readline.h>

#include "app/simulator.h"
#include "platform/foundation/main_executor.h"

namespace kalvani::app {

namespace {

constexpr const char* kPrompt = "kalvani> ";
// While no key is pressed, the main executor is served in slices of this many seconds.
constexpr double kServeSlice = 0.05;
constexpr int kHistoryLength = 500;
constexpr const char* kLineEditingLibrary = "libedit.so.2";
// How often, while no key is pressed, the screen is read to see whether it changed by itself.
constexpr std::chrono::milliseconds kChangeCheck{400};
constexpr const char* kScreenChanged = "the screen changed (show prints it)";

// The functions of libedit that the session uses; all null when it cannot be opened.
struct LineEditing {
    decltype(&::using_history) usingHistory = nullptr;
    decltype(&::stifle_history) stifleHistory = nullptr;
    decltype(&::read_history) readHistory = nullptr;
    decltype(&::write_history) writeHistory = nullptr;
    decltype(&::add_history) addHistory = nullptr;
    decltype(&::rl_callback_handler_install) handlerInstall = nullptr;
    decltype(&::rl_callback_handler_remove) handlerRemove = nullptr;
    decltype(&::rl_callback_read_char) readChar = nullptr;
    decltype(&::rl_forced_update_display) redisplay = nullptr;
    decltype(&::rl_completion_matches) completionMatches = nullptr;
    // libedit's variables, by address.
    decltype(&::rl_attempted_completion_function) attemptedCompletion = nullptr;
    decltype(&::rl_attempted_completion_over) completionOver = nullptr;
    decltype(&::rl_line_buffer) lineBuffer = nullptr;

    bool loaded() const {
        return usingHistory && stifleHistory && readHistory && writeHistory && addHistory &&
               handlerInstall && handlerRemove && readChar && redisplay && completionMatches &&
               attemptedCompletion && completionOver && lineBuffer;
    }
};

const LineEditing& lineEditing() {
    static const LineEditing functions = [] {
        LineEditing found;
        void* library = ::dlopen(kLineEditingLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) return found;
        auto look = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(library, name));
        };
        look(found.usingHistory, "using_history");
        look(found.stifleHistory, "stifle_history");
        look(found.readHistory, "read_history");
        look(found.writeHistory, "write_history");
        look(found.addHistory, "add_history");
        look(found.handlerInstall, "rl_callback_handler_install");
        look(found.handlerRemove, "rl_callback_handler_remove");
        look(found.readChar, "rl_callback_read_char");
        look(found.redisplay, "rl_forced_update_display");
        look(found.completionMatches, "rl_completion_matches");
        look(found.attemptedCompletion, "rl_attempted_completion_function");
        look(found.completionOver, "rl_attempted_completion_over");
        look(found.lineBuffer, "rl_line_buffer");
        return found.loaded() ? found : LineEditing{};
    }();
    return functions;
}

// What the line handler received (libedit calls it from rl_callback_read_char).
struct Typed {
    std::optional<std::string> line;
    bool ended = false;
};
Typed typed;

void lineHandler(char* line) {
    if (!line) {
        typed.ended = true;
        return;
    }
    typed.line = line;
    std::free(line);
}

bool keyWaiting() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

// Completion: the commands' names where a command is expected, file names after
// "screenshot", nothing elsewhere.
char* commandName(const char* text, int state) {
    static std::size_t next = 0;
    if (state == 0) next = 0;
    const auto& names = commandNames();
    const std::size_t length = std::strlen(text);
    while (next < names.size()) {
        const std::string& name = names[next++];
        if (name.compare(0, length, text) == 0) return ::strdup(name.c_str());
    }
    return nullptr;
}

char** complete(const char* text, int start, int /*end*/) {
    const LineEditing& editing = lineEditing();
    const std::string before(*editing.lineBuffer ? *editing.lineBuffer : "",
                             static_cast<std::size_t>(std::max(start, 0)));
    const auto first = before.find_first_not_of(" \t");
    if (first == std::string::npos) return editing.completionMatches(text, commandName);
    const auto word = before.substr(first, before.find_first_of(" \t", first) - first);
    if (word == "screenshot" &&
        before.find_first_not_of(" \t", first + word.size()) == std::string::npos) {
        return nullptr;  // libedit's own: file names
    }
    *editing.completionOver = 1;
    return nullptr;
}

// Whether the application may write escape sequences to standard output.
bool outputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace

int Simulator::runInteractive() {
    const LineEditing& editing = lineEditing();
    const std::string history = dataFolder() + "/history";
    if (editing.loaded()) {
        std::error_code ignored;
        std::filesystem::create_directories(dataFolder(), ignored);
        editing.usingHistory();
        editing.stifleHistory(kHistoryLength);
        editing.readHistory(history.c_str());
        *editing.attemptedCompletion = complete;
    }

    out_ << "Type a command (help lists them, quit ends).\n";
    out_.flush();
    // The application runs on (timers, downloads) until a key comes; when the screen changes
    // by itself meanwhile (pictures arrive, an update ends), one line says so, once a print.
    bool announced = false;
    const auto serveUntilKey = [&](const auto& announce) {
        auto lastCheck = std::chrono::steady_clock::now();
        while (!keyWaiting()) {
            platform::MainExecutor::shared().pumpUntil(keyWaiting, kServeSlice);
            const auto now = std::chrono::steady_clock::now();
            if (announced || now - lastCheck < kChangeCheck || keyWaiting()) continue;
            lastCheck = now;
            if (screenChangedSincePrint()) {
                announced = true;
                announce();
            }
        }
    };
    bool quit = false;
    if (!editing.loaded()) {
        // Plain lines: the terminal hands over a line when return is pressed.
        while (!quit) {
            out_ << kPrompt;
            out_.flush();
            serveUntilKey([this] {
                out_ << "\n" << kScreenChanged << "\n" << kPrompt;
                out_.flush();
            });
            std::string line;
            const LineRead read = readLine(std::cin, line);
            if (read == LineRead::End) break;
            announced = false;
            if (read == LineRead::TooLong) {
                err_ << "the line is longer than " << kLongestLine << " bytes\n";
                err_.flush();
                continue;
            }
            quit = execute(line) == Outcome::Quit;
        }
        if (!quit) out_ << "\n";
        terminate();
        return 0;
    }
    editing.handlerInstall(kPrompt, lineHandler);
    while (!quit && !typed.ended) {
        serveUntilKey([this, &editing] {
            // Over the line being typed, which is drawn again under it.
            out_ << (outputIsTerminal() ? "\r\033[K" : "\n") << kScreenChanged << "\n";
            out_.flush();
            editing.redisplay();
        });
        editing.readChar();
        if (!typed.line) continue;
        const std::string line = std::move(*typed.line);
        typed.line.reset();
        editing.handlerRemove();
        // Kept as it is entered (a session ended by Ctrl-C keeps it too), but never a line
        // that types a password.
        if (line.find_first_not_of(" \t") != std::string::npos && keepsInHistory(line)) {
            editing.addHistory(line.c_str());
            editing.writeHistory(history.c_str());
        }
        announced = false;
        quit = execute(line) == Outcome::Quit;
        if (!quit) editing.handlerInstall(kPrompt, lineHandler);
    }
    if (!quit) {
        editing.handlerRemove();
        out_ << "\n";
    }
    terminate();
    return 0;
}

}  // namespace kalvani::app
