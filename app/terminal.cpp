// The interactive side of the simulator: commands typed at a terminal, with line editing and
// history (libedit), while the application keeps running between keystrokes.
//
// libedit is opened when a terminal session starts, not linked: a scripted run never needs it,
// and every library the program links costs start-up time. Without it, lines are read plainly.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

    bool loaded() const {
        return usingHistory && stifleHistory && readHistory && writeHistory && addHistory &&
               handlerInstall && handlerRemove && readChar;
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
    if (*line != '\0') lineEditing().addHistory(line);
    std::free(line);
}

bool keyWaiting() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

}  // namespace

int Simulator::runInteractive() {
    const LineEditing& editing = lineEditing();
    const std::string history = dataFolder() + "/history";
    if (editing.loaded()) {
        editing.usingHistory();
        editing.stifleHistory(kHistoryLength);
        editing.readHistory(history.c_str());
    }

    out_ << "Type a command (help lists them, quit ends).\n";
    out_.flush();
    bool quit = false;
    if (!editing.loaded()) {
        // Plain lines: the terminal hands over a line when return is pressed.
        while (!quit) {
            out_ << kPrompt;
            out_.flush();
            while (!keyWaiting()) {
                platform::MainExecutor::shared().pumpUntil(keyWaiting, kServeSlice);
            }
            std::string line;
            if (!std::getline(std::cin, line)) break;
            quit = execute(line) == Outcome::Quit;
        }
        if (!quit) out_ << "\n";
        terminate();
        return 0;
    }
    editing.handlerInstall(kPrompt, lineHandler);
    while (!quit && !typed.ended) {
        // The application runs on (timers, downloads) until a key comes.
        while (!keyWaiting()) {
            platform::MainExecutor::shared().pumpUntil(keyWaiting, kServeSlice);
        }
        editing.readChar();
        if (!typed.line) continue;
        const std::string line = std::move(*typed.line);
        typed.line.reset();
        editing.handlerRemove();
        quit = execute(line) == Outcome::Quit;
        if (!quit) editing.handlerInstall(kPrompt, lineHandler);
    }
    if (!quit) {
        editing.handlerRemove();
        out_ << "\n";
    }
    editing.writeHistory(history.c_str());
    terminate();
    return 0;
}

}  // namespace kalvani::app
