#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kalvani::app {

// One command of the simulator, as read from a line.
struct Command {
    enum class Kind {
        Nothing,  // an empty line or a comment
        Tap,      // tap N, or tap X Y (hasPoint)
        DoubleTap,
        Swipe,   // swipe left|right|up|down [N]
        Drag,    // drag N DX DY
        Scroll,  // scroll N DY
        Pull,    // pull N
        Type,    // type N TEXT
        Back,
        Rotate,  // rotate portrait|upside-down|landscape-left|landscape-right
        Wait,    // wait SECONDS
        Push,    // push ID [active]
        Background,
        Activate,
        Network,     // network wifi|cellular|offline
        Screenshot,  // screenshot FILE.png
        Paste,       // paste: print the general pasteboard
        Require,     // require fresh-device: a script that needs a device folder never used
        Show,
        Help,
        Quit,
    };

    Kind kind = Kind::Nothing;
    std::optional<int> element;  // N
    bool hasPoint = false;
    float x = 0;  // tap X Y: the point; drag: DX DY; scroll: DY in y
    float y = 0;
    unsigned direction = 0;  // swipe: platform::ui::SwipeDirection bits
    int orientation = 1;     // rotate: the status bar's numbers
    double seconds = 0;      // wait
    std::int64_t id = 0;     // push
    bool active = false;     // push ID active
    std::string text;        // type: the text ("\n" already a line break); screenshot: the
                             // file; network: wifi, cellular or offline
};

struct ParsedCommand {
    Command command;
    std::string error;  // one line saying what is wrong; empty when the line is good
};

// The longest line the simulator reads: a longer one is refused whole, with one message.
inline constexpr std::size_t kLongestLine = 64 * 1024;

// Reads the next line of `in` into `line` (without its end), never holding more than
// kLongestLine bytes of it: the rest of a longer line is skipped.
enum class LineRead { Line, TooLong, End };
LineRead readLine(std::istream& in, std::string& line);

// What a message quotes of a line or a word: all of it when it has at most `bytes` bytes, else
// its beginning and "…".
inline constexpr std::size_t kQuotedLineBytes = 200;
inline constexpr std::size_t kQuotedWordBytes = 60;
std::string shortened(const std::string& text, std::size_t bytes = kQuotedWordBytes);

// Reads one line. Words are separated by spaces; a word starting with "#" starts a comment
// that runs to the end of the line (except inside the text of `type`, which is the rest of
// the line as written, where "\n" stands for the return key and "\\" for a backslash).
ParsedCommand parseCommand(const std::string& line);

// The list of commands, for help and --help.
std::string commandHelp();

// The commands' names, as a line begins with them (for completion).
const std::vector<std::string>& commandNames();

}  // namespace kalvani::app
