/*
 * Turns one line of simulator input into a Command. split cuts the line into words up to a
 * comment; Parser dispatches on the first word to one method per command, which checks the word
 * count, converts the arguments into the shared Command and, at the first problem, answers an
 * empty Command with a one-line error. readLine reads lines with a byte cap, and parseCommand
 * refuses overlong lines before parsing. shortened and quote trim the words a message repeats
 * without cutting a UTF-8 character, and commandNames and commandHelp list the commands.
 */
#include "app/commands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <streambuf>
#include <vector>

#include "platform/ui/swipe_gesture_recognizer.h"

namespace kalvani::app {

namespace {

// The longest wait one command may ask for: a day.
constexpr double kLongestWait = 24 * 3600;
// Coordinates and distances beyond this are typing mistakes, not gestures.
constexpr float kLargestDistance = 100'000;

// Only these four characters separate words; any other byte, form feed included, stays inside a
// word.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of the line up to a comment, and where each starts.
struct Words {
    std::vector<std::string> words;
    // starts[i] is the byte offset of words[i] in the line, so type can take its text from the
    // line as written.
    std::vector<std::size_t> starts;
};

// A '#' ends the line only where a word would begin; inside a word, as in a#b, it is kept.
// Example: "tap 3 # go" gives the words tap and 3, starting at 0 and 4.
Words split(const std::string& line) {
    Words result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        result.words.push_back(line.substr(start, i - start));
        result.starts.push_back(start);
    }
    return result;
}

// The whole word must be one finite number: errno is cleared first because strtod only sets it on
// a range error. "1.5" passes; "1.5s", "inf" (not finite) and "1e999" (ERANGE) fail.
std::optional<double> parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (errno != 0 || end == word.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Base 10, and the whole word: "12" and "-3" pass, "12.0" and "+" fail, and a value beyond long
// long fails on ERANGE; callers check the range they need.
std::optional<long long> parseInteger(const std::string& word) {
    if (word.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
    return value;
}

// "\n" is the return key, "\\" a backslash; other characters stay.
std::string unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            result += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A word of the line in quotes, as a message names it.
std::string quote(const std::string& word) {
    // Shortened to the default kQuotedWordBytes, so a long word does not swell the message.
    return "\"" + shortened(word) + "\"";
}

// Holds the line by reference, so a Parser must not outlive it. Each command method fills command_
// step by step, and error_ carries the message from element or distance back to the method that
// fails.
class Parser {
  public:
    explicit Parser(const std::string& line) : line_(line), words_(split(line)) {}

    // A blank line or a line that is only a comment answers Kind::Nothing with no error. Names are
    // matched exactly, case included.
    ParsedCommand parse() {
        if (words_.words.empty()) return done();
        const std::string& name = words_.words[0];
        if (name == "tap") return tap(Command::Kind::Tap);
        if (name == "double-tap") return elementOnly(Command::Kind::DoubleTap, 2);
        if (name == "swipe") return swipe();
        if (name == "drag") return drag();
        if (name == "scroll") return scroll();
        if (name == "pull") return elementOnly(Command::Kind::Pull, 2);
        if (name == "type") return type();
        if (name == "rotate") return rotate();
        if (name == "wait") return wait();
        if (name == "push") return push();
        if (name == "network") return network();
        if (name == "screenshot") return screenshot();
        if (name == "back") return bare(Command::Kind::Back);
        if (name == "background") return bare(Command::Kind::Background);
        if (name == "activate") return bare(Command::Kind::Activate);
        if (name == "show") return bare(Command::Kind::Show);
        if (name == "paste") return bare(Command::Kind::Paste);
        if (name == "require") return require();
        if (name == "help") return bare(Command::Kind::Help);
        if (name == "quit") return bare(Command::Kind::Quit);
        return fail("unknown command " + quote(name) + " (help lists the commands)");
    }

  private:
    ParsedCommand done() { return {command_, {}}; }
    // Whatever was filled in is dropped: a failed parse answers a default Command (Kind::Nothing),
    // so callers must look at the error first.
    ParsedCommand fail(std::string error) { return {Command{}, std::move(error)}; }
    std::size_t count() const { return words_.words.size(); }
    const std::string& word(std::size_t i) const { return words_.words[i]; }

    ParsedCommand usage(const char* form) { return fail(std::string("usage: ") + form); }

    // Accepts 1 to 1,000,000 only, which keeps the cast to int exact.
    bool element(std::size_t i) {
        auto value = parseInteger(word(i));
        if (!value || *value < 1 || *value > 1'000'000) {
            error_ = quote(word(i)) + " is not an element number (a whole number from 1)";
            return false;
        }
        command_.element = static_cast<int>(*value);
        return true;
    }

    // Either sign, magnitude at most kLargestDistance; the conversion to float can round a value
    // such as 0.1.
    bool distance(std::size_t i, float& out) {
        auto value = parseNumber(word(i));
        if (!value || std::fabs(*value) > kLargestDistance) {
            error_ = quote(word(i)) + " is not a distance in points";
            return false;
        }
        out = static_cast<float>(*value);
        return true;
    }

    ParsedCommand bare(Command::Kind kind) {
        command_.kind = kind;
        // Any word after the name fails; a trailing comment is not a word, so "back # home"
        // passes.
        if (count() != 1) return fail(word(0) + " takes nothing after it");
        return done();
    }

    ParsedCommand require() {
        command_.kind = Command::Kind::Require;
        // Only the exact form "require fresh-device" is accepted, and that word is kept in text.
        if (count() != 2 || word(1) != "fresh-device") return usage("require fresh-device");
        command_.text = word(1);
        return done();
    }

    ParsedCommand elementOnly(Command::Kind kind, std::size_t words) {
        command_.kind = kind;
        // The usage text is built from word(0), so it names the command as typed: "double-tap N"
        // or "pull N".
        if (count() != words) return usage((word(0) + " N").c_str());
        if (!element(1)) return fail(error_);
        return done();
    }

    // Two words name an element and three a point; any other count gets the usage message.
    ParsedCommand tap(Command::Kind kind) {
        command_.kind = kind;
        if (count() == 2) {
            if (!element(1)) return fail(error_);
            return done();
        }
        if (count() == 3) {
            command_.hasPoint = true;
            if (!distance(1, command_.x) || !distance(2, command_.y)) return fail(error_);
            return done();
        }
        return usage("tap N, or tap X Y");
    }

    ParsedCommand swipe() {
        command_.kind = Command::Kind::Swipe;
        // The element is optional; without one, element stays empty. direction holds the
        // SwipeDirection value as unsigned bits.
        if (count() < 2 || count() > 3) return usage("swipe left|right|up|down [N]");
        using platform::ui::SwipeDirection;
        const std::string& direction = word(1);
        if (direction == "left")
            command_.direction = SwipeDirection::Left;
        else if (direction == "right")
            command_.direction = SwipeDirection::Right;
        else if (direction == "up")
            command_.direction = SwipeDirection::Up;
        else if (direction == "down")
            command_.direction = SwipeDirection::Down;
        else
            return fail("swipe goes left, right, up or down, not " + quote(direction));
        if (count() == 3 && !element(2)) return fail(error_);
        return done();
    }

    ParsedCommand drag() {
        command_.kind = Command::Kind::Drag;
        // DX and DY go into x and y, the same fields that tap uses for a point.
        if (count() != 4) return usage("drag N DX DY");
        if (!element(1) || !distance(2, command_.x) || !distance(3, command_.y))
            return fail(error_);
        return done();
    }

    ParsedCommand scroll() {
        command_.kind = Command::Kind::Scroll;
        // Only y is set; x stays 0.
        if (count() != 3) return usage("scroll N DY");
        if (!element(1) || !distance(2, command_.y)) return fail(error_);
        return done();
    }

    // At least one word of text is needed, so "type 2 #hi" fails with the usage message. The text
    // is then taken again from the line itself, so runs of spaces and '#' survive. Example: "type
    // 2  a  # b" gives "a  # b".
    ParsedCommand type() {
        command_.kind = Command::Kind::Type;
        if (count() < 3) return usage("type N TEXT");
        if (!element(1)) return fail(error_);
        // The text is the rest of the line as written, comment signs included.
        std::size_t start = words_.starts[1] + word(1).size();
        while (start < line_.size() && isSpace(line_[start])) ++start;
        std::string text = line_.substr(start);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        command_.text = unescape(text);
        return done();
    }

    ParsedCommand rotate() {
        command_.kind = Command::Kind::Rotate;
        if (count() != 2)
            return usage("rotate portrait|upside-down|landscape-left|landscape-right");
        const std::string& name = word(1);
        // landscape-right is 3 and landscape-left is 4, the reverse of the order in the usage
        // text.
        if (name == "portrait")
            command_.orientation = 1;
        else if (name == "upside-down")
            command_.orientation = 2;
        else if (name == "landscape-right")
            command_.orientation = 3;
        else if (name == "landscape-left")
            command_.orientation = 4;
        else
            return fail("rotate to portrait, upside-down, landscape-left or landscape-right, not " +
                        quote(name));
        return done();
    }

    ParsedCommand wait() {
        command_.kind = Command::Kind::Wait;
        if (count() != 2) return usage("wait SECONDS");
        auto value = parseNumber(word(1));
        // Bounds are inclusive, and any form strtod reads is accepted, so "1e3" waits 1000
        // seconds.
        if (!value || *value < 0 || *value > kLongestWait)
            return fail(quote(word(1)) + " is not a number of seconds from 0 to 86400");
        command_.seconds = *value;
        return done();
    }

    ParsedCommand push() {
        command_.kind = Command::Kind::Push;
        if (count() < 2 || count() > 3) return usage("push ID [active]");
        // Any long long is accepted, zero and negatives included; "active" is recognised only as
        // the third word.
        auto value = parseInteger(word(1));
        if (!value) return fail(quote(word(1)) + " is not a thread id (a whole number)");
        command_.id = *value;
        if (count() == 3) {
            if (word(2) != "active") return usage("push ID [active]");
            command_.active = true;
        }
        return done();
    }

    ParsedCommand network() {
        command_.kind = Command::Kind::Network;
        if (count() != 2) return usage("network wifi|cellular|offline");
        const std::string& kind = word(1);
        // The word itself is stored in text for the caller to act on.
        if (kind != "wifi" && kind != "cellular" && kind != "offline")
            return fail("network is wifi, cellular or offline, not " + quote(kind));
        command_.text = kind;
        return done();
    }

    ParsedCommand screenshot() {
        command_.kind = Command::Kind::Screenshot;
        if (count() != 2) return usage("screenshot FILE.png");
        const std::string& file = word(1);
        // The check is case-sensitive and needs at least one character before ".png": "a.png"
        // passes, but ".png" and "A.PNG" fail.
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0)
            return fail("the picture's file name must end in .png, not " + quote(file));
        command_.text = file;
        return done();
    }

    const std::string& line_;
    Words words_;
    Command command_;
    std::string error_;
};

}  // namespace

// Reads byte by byte from the stream buffer, so line never grows beyond kLongestLine. The rest of
// a longer line is read and dropped up to its newline, and then the whole line answers TooLong
// with line empty.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    // A stream that has already failed or ended answers End at once.
    if (!buffer || !in.good()) return LineRead::End;
    bool any = false;
    bool tooLong = false;
    for (;;) {
        const auto next = buffer->sbumpc();
        if (next == std::streambuf::traits_type::eof()) {
            // eofbit makes the next call answer End at once through the good() check.
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        const char c = std::streambuf::traits_type::to_char_type(next);
        if (c == '\n') break;
        // A line of exactly kLongestLine bytes fits; one more byte makes it TooLong.
        if (line.size() < kLongestLine) {
            line += c;
        } else {
            tooLong = true;
        }
    }
    // End is answered only when no byte at all was read, so a last line without a newline is still
    // a Line, and "\n" alone is a Line with empty text.
    if (!any) return LineRead::End;
    if (tooLong) {
        line.clear();
        return LineRead::TooLong;
    }
    return LineRead::Line;
}

// Example: "abcd" with bytes 3 gives "abc…". When text[bytes] is a UTF-8 continuation byte
// (10xxxxxx), the cut moves back to that character's lead byte so the character is dropped whole.
// The result can be up to three bytes longer than the limit, the size of "…".
std::string shortened(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    // Not inside a character: back to the first byte of the one that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// Checked here too because a caller may hand in a line that did not come from readLine; a line of
// exactly kLongestLine bytes is still parsed.
ParsedCommand parseCommand(const std::string& line) {
    if (line.size() > kLongestLine) {
        return {Command{}, "the line is longer than " + std::to_string(kLongestLine) + " bytes"};
    }
    return Parser(line).parse();
}

// Built once, on the first call. The list is sorted and holds the same twenty names that parse
// dispatches on.
const std::vector<std::string>& commandNames() {
    static const std::vector<std::string> names = {
        "activate", "back", "background", "double-tap", "drag",    "help",   "network",
        "paste",    "pull", "push",       "quit",       "require", "rotate", "screenshot",
        "scroll",   "show", "swipe",      "tap",        "type",    "wait"};
    return names;
}

// Written by hand, so a new command needs a line here, a name in commandNames and a branch in
// parse.
std::string commandHelp() {
    return "commands (one a line; # starts a comment):\n"
           "  tap N | tap X Y          tap element N, or the point X Y (points)\n"
           "  double-tap N\n"
           "  swipe left|right|up|down [N]   a quick stroke over element N (or the screen)\n"
           "  drag N DX DY             a pan that stops where it ends\n"
           "  scroll N DY              scroll element N by DY points (positive: further down)\n"
           "  pull N                   pull element N down to refresh\n"
           "  type N TEXT              type TEXT into text field N (\\n: the return key)\n"
           "  back                     the back button of the front screen\n"
           "  rotate portrait|upside-down|landscape-left|landscape-right\n"
           "  wait SECONDS             let time pass\n"
           "  push ID [active]         a notification for thread ID tapped while in the\n"
           "                           background (active: received while active)\n"
           "  background | activate    leave the application, come back to it\n"
           "  network wifi|cellular|offline\n"
           "  screenshot FILE.png      a picture of the screen\n"
           "  show                     print the screen again\n"
           "  paste                    print what the pasteboard holds\n"
           "  help                     this list\n"
           "  require fresh-device     stop a script unless the device folder is new\n"
           "  quit\n";
}

}  // namespace kalvani::app
