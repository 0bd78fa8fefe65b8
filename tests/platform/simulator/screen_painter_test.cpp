#include "platform/simulator/screen_painter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/text/styled_text.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/styled_text_view.h"
#include "tests/platform/simulator/screen_fixture.h"

namespace platform::simulator {
namespace {

using graphics::Color;
using graphics::Rgba8;
using ui::Rect;

class ScreenPainterTest : public testing::ScreenFixture {};

// The picture is the phone's screen at scale 2: the status bar, the views with their colours,
// texts drawn in a real face, and a number in the corner of each element.
TEST_F(ScreenPainterTest, DrawsTheScreenAtTheDeviceScaleWithTextAndNumbers) {
    auto screen = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen);
    const auto& root = screen->view();
    root->setBackgroundColor(Color::white());
    auto red = std::make_shared<ui::View>(Rect(0, 300, 320, 100));
    red->setBackgroundColor(Color(1, 0, 0));
    root->addSubview(red);
    auto label = std::make_shared<ui::Label>(Rect(10, 10, 300, 40));
    label->setFont(graphics::Font::boldSystemFont(30));
    label->setText("Новости");
    root->addSubview(label);
    auto button = std::make_shared<ui::Button>(Rect(100, 200, 120, 40));
    button->setTitle("ОК", ui::ControlState::Normal);
    root->addSubview(button);
    advance(1);

    const auto snapshot = readScreen(*window_, "phone");
    ASSERT_EQ(snapshot.elements.size(), 1u);
    const auto path = (std::filesystem::temp_directory_path() / "screen_painter_test.png").string();
    ASSERT_EQ(writeScreenshot(*window_, snapshot, path), "");
    const auto picture = graphics::Bitmap::imageWithContentsOfFile(path);
    std::filesystem::remove(path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelWidth(), 640);
    EXPECT_EQ(picture->pixelHeight(), 960);

    EXPECT_EQ(picture->pixelAt(300, 5), (Rgba8{0, 0, 0, 255}));     // the status bar
    EXPECT_EQ(picture->pixelAt(20, 700), (Rgba8{255, 0, 0, 255}));  // the red view
    EXPECT_EQ(picture->pixelAt(600, 500), (Rgba8{255, 255, 255, 255}));
    // The label's text is drawn: dark pixels among the white of its first line (20 + 10 points
    // down), and the element's number sits in a red mark at the button's top-left corner.
    int dark = 0;
    for (int x = 20; x < 400; ++x)
        for (int y = 60; y < 120; ++y) dark += picture->pixelAt(x, y).r < 100 ? 1 : 0;
    EXPECT_GT(dark, 200);
    const Rgba8 mark = picture->pixelAt(201, 441);  // (100, 20 + 200) points
    EXPECT_GT(mark.r, 150);
    EXPECT_LT(mark.g, 80);
}

// A line of /proc/self/status in kilobytes ("VmHWM", "VmRSS"); 0 when missing.
long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

// How many megabytes `work` adds to the peak memory, run in a child process: the peak is reset
// to the resident memory at the start (clear_refs), and the child reports the growth of its
// peak through its exit status (255 for 255 MB or more).
int peakGrowthMegabytes(const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        const long before = statusKilobytes("VmRSS");
        work();
        const long growth = (statusKilobytes("VmHWM") - before) / 1024;
        _exit(static_cast<int>(std::clamp(growth, 0L, 255L)));
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Hostile texts far longer than the screen: a picture costs what the screen shows, not what
// the text holds. The window's scroll view shows the top of a comment of 3.5 MB of words, of
// 200,000 lines, and labels of 100 KB titles that run far past the window's end.
TEST_F(ScreenPainterTest, HostileTextsPaintInTheMemoryOfOneScreen) {
    std::string words;
    while (words.size() < 3'500'000) words += "Очень длинный комментарий без конца и края, ";
    std::string lines;
    for (int i = 0; i < 200'000; ++i) lines += "строка " + std::to_string(i) + "<br/>";
    std::string title;
    while (title.size() < 100'000) title += "Кирилл дюймов Маша ";

    struct Case {
        const char* name;
        std::function<void(ui::View&)> fill;
    };
    const auto comment = [](const std::string& html) {
        return [html](ui::View& root) {
            auto scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 460));
            auto view = std::make_shared<ui::StyledTextView>();
            view->setStyledText(text::StyledText::fromHtml(html));
            const float height = view->heightForWidth(320);
            view->setFrame(Rect(0, 0, 320, height));
            scroll->addSubview(view);
            scroll->setContentSize(ui::Size(320, height));
            root.addSubview(scroll);
        };
    };
    const Case cases[] = {
        {"3.5 MB comment", comment(words)},
        {"200,000 lines", comment(lines)},
        // Labels grown for their titles, far past the window's end.
        {"100 KB titles",
         [&](ui::View& root) {
             for (int i = 0; i < 10; ++i) {
                 auto label = std::make_shared<ui::Label>(Rect(10, 10 + 45.0f * i, 300, 4000));
                 label->setFont(graphics::Font::boldSystemFont(15));
                 label->setNumberOfLines(0);
                 label->setText(title);
                 root.addSubview(label);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<ui::ViewController>();
        window_->setRootViewController(screen);
        screen->view()->setBackgroundColor(Color::white());
        c.fill(*screen->view());
        advance(1);
        const auto snapshot = readScreen(*window_, "phone");  // the texts are laid out
        const int growth = peakGrowthMegabytes([&] {
            if (!paintScreen(*window_, snapshot)) _exit(254);
        });
        EXPECT_GE(growth, 0);
        // A phone screen's picture is some 8 MB of pixels; the rest is the faces and, under
        // the address sanitizer, freed memory held back. Painting each text whole took
        // hundreds of megabytes to gigabytes.
        EXPECT_LT(growth, 100);
    }
}

}  // namespace
}  // namespace platform::simulator
