/*
 * Tests that TextView input passes through its delegate. A recording delegate logs each proposed
 * change as location+length and text, refuses the string "!", and logs the full text after each
 * accepted change. One test types into an editable view and checks that Return inserts a line
 * break through the same delegate path. The other test checks that a non-editable view refuses
 * first responder and takes no keys.
 */
#include "platform/ui/text_view.h"

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class RecordingDelegate : public TextViewDelegate {
  public:
    // Refusing only the exact string "!" lets the test show that a refused proposal produces no
    // changed entry.
    bool shouldChangeTextInRange(TextView&, TextRange range, const std::string& text) override {
        log.push_back("should " + std::to_string(range.location) + "+" +
                      std::to_string(range.length) + " '" + text + "'");
        return text != "!";
    }
    void textViewDidChange(TextView& view) override {
        log.push_back("changed '" + view.text() + "'");
    }
    void textViewDidBeginEditing(TextView&) override { log.push_back("begin"); }
    std::vector<std::string> log;
};

class TextViewTest : public kalvani::testing::MainThreadFixture {};

TEST_F(TextViewTest, TypingGoesThroughTheDelegateAndReturnTypesALineBreak) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto view = std::make_shared<TextView>(Rect(0, 0, 320, 200));
    window->addSubview(view);
    auto delegate = std::make_shared<RecordingDelegate>();
    view->setDelegate(delegate);
    view->setText("Да");  // in code: no delegate calls

    TouchDriver driver(window);
    driver.tap(*view);
    ASSERT_TRUE(view->isFirstResponder());
    driver.typeText("!ё");
    driver.pressReturn();
    EXPECT_EQ(view->text(), "Даё\n");
    // Both typed proposals sit at location 2, just after the two letters set in code, because the
    // refused one inserted nothing. The accepted letter then moves the line break's proposal to
    // location 3.
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"begin", "should 2+0 '!'", "should 2+0 'ё'",
                                        "changed 'Даё'", "should 3+0 '\n'", "changed 'Даё\n'"}));
}

TEST_F(TextViewTest, NotEditableTakesNoKeys) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto view = std::make_shared<TextView>(Rect(0, 0, 320, 200));
    window->addSubview(view);
    view->setEditable(false);
    EXPECT_FALSE(view->becomeFirstResponder());
    TouchDriver driver(window);
    driver.tap(*view);
    EXPECT_FALSE(driver.typeText("x"));
    EXPECT_EQ(view->text(), "");
}

}  // namespace
}  // namespace platform::ui
