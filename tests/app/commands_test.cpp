/*
 * Checks the command parser, shortened and readLine from app/commands.h. The tests confirm that
 * every command word gives its Kind with no error, that arguments land in the Command's fields,
 * and that each bad line gives a specific message. They also check that over-long lines and words
 * give bounded messages, and that readLine splits a stream into lines with Line, TooLong and End
 * results.
 */
#include "app/commands.h"

#include <sstream>

#include <gtest/gtest.h>

#include "platform/ui/swipe_gesture_recognizer.h"

namespace kalvani::app {
namespace {

using Kind = Command::Kind;

TEST(CommandsTest, ReadsEveryCommand) {
    // Each case pairs an input line with the Kind it must parse to.
    struct Case {
        const char* line;
        Kind kind;
    } cases[] = {
        {"", Kind::Nothing},
        {"   # a comment", Kind::Nothing},
        {"tap 3", Kind::Tap},
        {"tap 10.5 200", Kind::Tap},
        {"double-tap 2", Kind::DoubleTap},
        {"swipe left", Kind::Swipe},
        {"swipe up 4", Kind::Swipe},
        {"drag 2 -40 0", Kind::Drag},
        {"scroll 1 300", Kind::Scroll},
        {"pull 1", Kind::Pull},
        {"type 5 привет\\n", Kind::Type},
        {"back", Kind::Back},
        {"rotate landscape-left", Kind::Rotate},
        {"wait 0.5", Kind::Wait},
        {"push 12345", Kind::Push},
        {"push 12345 active", Kind::Push},
        {"background", Kind::Background},
        {"activate", Kind::Activate},
        {"network offline", Kind::Network},
        {"screenshot out/top.png", Kind::Screenshot},
        {"show  # again", Kind::Show},
        {"paste", Kind::Paste},
        {"require fresh-device", Kind::Require},
        {"help", Kind::Help},
        {"quit", Kind::Quit},
    };
    // Streaming c.line into each check shows which case failed.
    for (const auto& c : cases) {
        const auto parsed = parseCommand(c.line);
        EXPECT_EQ(parsed.error, "") << c.line;
        EXPECT_EQ(parsed.command.kind, c.kind) << c.line;
    }
}

TEST(CommandsTest, KeepsTheArguments) {
    // Two numbers after tap give a point with hasPoint set; one number gives an element.
    auto tap = parseCommand("tap 10.5 200").command;
    EXPECT_TRUE(tap.hasPoint);
    EXPECT_FLOAT_EQ(tap.x, 10.5f);
    EXPECT_FLOAT_EQ(tap.y, 200);
    EXPECT_EQ(parseCommand("tap 7").command.element, 7);
    auto swipe = parseCommand("swipe up 4").command;
    EXPECT_EQ(swipe.direction, platform::ui::SwipeDirection::Up);
    EXPECT_EQ(swipe.element, 4);
    EXPECT_EQ(parseCommand("rotate landscape-left").command.orientation, 4);
    EXPECT_EQ(parseCommand("rotate upside-down").command.orientation, 2);
    // The typed text is the rest of the line: comment signs and spaces stay, \n is return.
    EXPECT_EQ(parseCommand("type 5  Re: #1  ok\\nnext\\\\").command.text, "Re: #1  ok\nnext\\");
    auto push = parseCommand("push 99 active").command;
    EXPECT_EQ(push.id, 99);
    EXPECT_TRUE(push.active);
    // 300 seconds falls inside the accepted range of 0 to 86400.
    EXPECT_DOUBLE_EQ(parseCommand("wait 300").command.seconds, 300);
}

TEST(CommandsTest, BadLinesSayWhatIsWrong) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump 3", "unknown command \"jump\" (help lists the commands)"},
        {"tap", "usage: tap N, or tap X Y"},
        {"tap 0", "\"0\" is not an element number (a whole number from 1)"},
        {"tap x", "\"x\" is not an element number (a whole number from 1)"},
        {"tap 1 nan", "\"nan\" is not a distance in points"},
        {"swipe sideways", "swipe goes left, right, up or down, not \"sideways\""},
        {"drag 1 5", "usage: drag N DX DY"},
        {"type 3", "usage: type N TEXT"},
        {"rotate left",
         "rotate to portrait, upside-down, landscape-left or landscape-right, not "
         "\"left\""},
        {"wait -1", "\"-1\" is not a number of seconds from 0 to 86400"},
        {"wait 1e9", "\"1e9\" is not a number of seconds from 0 to 86400"},
        {"push abc", "\"abc\" is not a thread id (a whole number)"},
        {"push 1 now", "usage: push ID [active]"},
        {"network 5g", "network is wifi, cellular or offline, not \"5g\""},
        {"screenshot shot.jpg", "the picture's file name must end in .png, not \"shot.jpg\""},
        {"back 2", "back takes nothing after it"},
        {"paste 1", "paste takes nothing after it"},
        {"require", "usage: require fresh-device"},
        {"require login", "usage: require fresh-device"},
    };
    // The whole message must match, word for word.
    for (const auto& c : cases) EXPECT_EQ(parseCommand(c.line).error, c.error) << c.line;
}

// A line past the bound is refused with one short message; a long word is quoted cut short,
// so no message repeats what was typed in full.
TEST(CommandsTest, LongLinesAndWordsGiveShortMessages) {
    // Four bytes plus kLongestLine spaces goes past the bound, so even a valid command is refused.
    EXPECT_EQ(parseCommand("show" + std::string(kLongestLine, ' ')).error,
              "the line is longer than 65536 bytes");
    // "type 1 " is 7 bytes, so this line is exactly kLongestLine long, and it is accepted: the
    // bound is inclusive.
    EXPECT_EQ(parseCommand("type 1 " + std::string(kLongestLine - 7, 'a')).error, "");
    const std::string word(10'000, 'x');
    // The 10,000-byte word is quoted as its first 60 bytes followed by an ellipsis.
    EXPECT_EQ(parseCommand(word).error,
              "unknown command \"" + std::string(60, 'x') + "…\" (help lists the commands)");
    EXPECT_EQ(parseCommand("tap " + word).error,
              "\"" + std::string(60, 'x') + "…\" is not an element number (a whole number from 1)");
    // Never inside a character: "ж" is two bytes.
    EXPECT_EQ(shortened("a" + std::string(100, 'j'), 10), "a" + std::string(9, 'j') + "…");
    std::string russian;
    for (int i = 0; i < 40; ++i) russian += "ж";
    // Ten bytes would end halfway through the fifth ж (1 + 9 bytes), so the cut falls back to 9
    // bytes: "a" and four ж.
    EXPECT_EQ(shortened("a" + russian, 10), "a" + russian.substr(0, 8) + "…");
}

TEST(CommandsTest, ReadsLinesUpToTheBound) {
    // The stream holds a CRLF line, an empty line, "last", a line one byte over the bound, a line
    // exactly at the bound, and a final "end" with no newline.
    std::istringstream in("tap 1\r\n\nlast" + std::string("\n") +
                          std::string(kLongestLine + 1, 'x') + "\n" +
                          std::string(kLongestLine, 'y') + "\nend");
    std::string line;
    EXPECT_EQ(readLine(in, line), LineRead::Line);
    // Only the newline is removed; the carriage return stays in the line.
    EXPECT_EQ(line, "tap 1\r");
    EXPECT_EQ(readLine(in, line), LineRead::Line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(readLine(in, line), LineRead::Line);
    EXPECT_EQ(line, "last");
    // The over-long line is reported as TooLong with line left empty, and the next read starts at
    // the following line.
    EXPECT_EQ(readLine(in, line), LineRead::TooLong);
    EXPECT_EQ(line, "");
    EXPECT_EQ(readLine(in, line), LineRead::Line);
    EXPECT_EQ(line.size(), kLongestLine);
    EXPECT_EQ(readLine(in, line), LineRead::Line);  // the last line, without its end
    EXPECT_EQ(line, "end");
    // After the last line, the next read reports End.
    EXPECT_EQ(readLine(in, line), LineRead::End);
}

}  // namespace
}  // namespace kalvani::app
