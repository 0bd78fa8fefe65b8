// The interactive side of the simulator: commands typed at a terminal, with line editing and
// history (libedit), while the application keeps running between keystrokes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <editline/readline.h>

#include "app/simulator.h"
#include "platform/foundation/main_executor.h"

namespace kalvani::app {

namespace {

constexpr const char* kPrompt = "kalvani> ";
// While no key is pressed, the main executor is served in slices of this many seconds.
constexpr double kServeSlice = 0.05;
constexpr int kHistoryLength = 500;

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
    if (*line != '\0') add_history(line);
    std::free(line);
}

bool keyWaiting() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

}  // namespace

int Simulator::runInteractive() {
    const std::string history = dataFolder() + "/history";
    using_history();
    stifle_history(kHistoryLength);
    read_history(history.c_str());

    out_ << "Type a command (help lists them, quit ends).\n";
    out_.flush();
    rl_callback_handler_install(kPrompt, lineHandler);
    bool quit = false;
    while (!quit && !typed.ended) {
        // The application runs on (timers, downloads) until a key comes.
        while (!keyWaiting()) {
            platform::MainExecutor::shared().pumpUntil(keyWaiting, kServeSlice);
        }
        rl_callback_read_char();
        if (!typed.line) continue;
        const std::string line = std::move(*typed.line);
        typed.line.reset();
        rl_callback_handler_remove();
        quit = execute(line) == Outcome::Quit;
        if (!quit) rl_callback_handler_install(kPrompt, lineHandler);
    }
    if (!quit) {
        rl_callback_handler_remove();
        out_ << "\n";
    }
    write_history(history.c_str());
    terminate();
    return 0;
}

}  // namespace kalvani::app
