/*
 * Tests text editing in a TextField through a recording delegate. The delegate logs begin and end
 * callbacks, and records every proposed change along with the text as it stood before that change.
 * It can refuse one given string, and it can block editing from beginning or ending. The fixture
 * puts one field in a window and installs the delegate before each test. Keystrokes and taps come
 * from a TouchDriver, while code-side calls go to the field directly. The ranges the delegate sees
 * are counted in UTF-16 units, and only keyboard input consults it.
 */
#include "platform/ui/text_field.h"

#include <gtest/gtest.h>

#include "platform/graphics/layer.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// One proposed edit as the delegate received it. The defaulted equality lets whole lists of
// changes be compared at once.
struct Change {
    TextRange range;
    std::string replacement;
    friend bool operator==(const Change&, const Change&) = default;
};

class RecordingDelegate : public TextFieldDelegate {
  public:
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
    // Records the proposal and the field's current text, then accepts it unless refuse is
    // non-empty and equals the proposed text exactly.
    bool shouldChangeCharactersInRange(TextField& field, TextRange range,
                                       const std::string& text) override {
        changes.push_back({range, text});
        textBefore.push_back(field.text());
        return refuse.empty() || text != refuse;
    }
    bool textFieldShouldReturn(TextField&) override {
        log.push_back("return");
        return true;
    }

    // These switches are read by the should-begin and should-end callbacks; both default to
    // allowing.
    bool allowBegin = true;
    bool allowEnd = true;
    // When non-empty, any proposed text equal to this string is refused; an empty value refuses
    // nothing.
    std::string refuse;
    std::vector<std::string> log;
    std::vector<Change> changes;
    std::vector<std::string> textBefore;
};

class TextFieldTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        field = std::make_shared<TextField>(Rect(10, 10, 200, 31));
        window->addSubview(field);
        delegate = std::make_shared<RecordingDelegate>();
        // The fixture keeps the delegate in its own member, so the delegate lives for the whole
        // test.
        field->setDelegate(delegate);
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(TextFieldTest, TypingAsksTheDelegateWithUtf16Ranges) {
    TouchDriver driver(window);
    // Tapping the field makes it first responder, which typeText needs before it can deliver keys.
    driver.tap(*field);
    ASSERT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(driver.typeText("Ёж😀z"));
    EXPECT_EQ(field->text(), "Ёж😀z");
    // Cyrillic letters are one unit each, the emoji two.
    EXPECT_EQ(delegate->changes, (std::vector<Change>{
                                     {{0, 0}, "Ё"},
                                     {{1, 0}, "ж"},
                                     {{2, 0}, "😀"},
                                     {{4, 0}, "z"},
                                 }));
    EXPECT_EQ(delegate->textBefore.back(), "Ёж😀");  // asked before the change

    delegate->changes.clear();
    // The text before this is Ёж😀z, five units long: Ё at 0, ж at 1, the emoji at 2 and 3, and z
    // at 4. The first backspace removes z, as range {4, 1}. The second removes the whole emoji, as
    // range {2, 2}.
    driver.pressBackspace(2);
    EXPECT_EQ(field->text(), "Ёж");
    EXPECT_EQ(delegate->changes, (std::vector<Change>{{{4, 1}, ""}, {{2, 2}, ""}}));
}

TEST_F(TextFieldTest, RefusedChangesLeaveTheText) {
    field->becomeFirstResponder();
    delegate->refuse = "ы";
    TouchDriver driver(window);
    // Each of the four letters is proposed separately. Only the refused letter is dropped, which
    // leaves three letters.
    driver.typeText("мыло");
    EXPECT_EQ(field->text(), "мло");

    int changed = 0;
    // EditingChanged counts only accepted changes. Of the two letters typed next, the first is
    // refused and the second accepted, so the count is one.
    field->addAction([&](Control&) { ++changed; }, ControlEvent::EditingChanged);
    driver.typeText("ыа");
    EXPECT_EQ(field->text(), "млоа");
    EXPECT_EQ(changed, 1);

    // Setting the text in code asks nobody.
    delegate->changes.clear();
    field->setText("код");
    EXPECT_TRUE(delegate->changes.empty());
    // A range outside the text is refused without asking.
    EXPECT_FALSE(field->replaceRange(TextRange{10, 1}, "x"));
    EXPECT_TRUE(delegate->changes.empty());
}

TEST_F(TextFieldTest, BeginAndEndEditingGoThroughTheDelegate) {
    std::vector<std::string> events;
    field->addAction([&](Control&) { events.push_back("begin"); }, ControlEvent::EditingDidBegin);
    field->addAction([&](Control&) { events.push_back("end"); }, ControlEvent::EditingDidEnd);

    delegate->allowBegin = false;
    // With beginning refused, becomeFirstResponder returns false and the field never enters
    // editing.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());

    delegate->allowBegin = true;
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);

    delegate->allowEnd = false;
    // A refused end keeps the field as first responder. The window's endEditing(true) then removes
    // it anyway.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(window->endEditing(true));  // forced: the delegate cannot keep it
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // didBegin and didEnd each appear once. The refused attempts add nothing, and the forced end
    // still reaches didEnd and EditingDidEnd.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didBegin", "didEnd"}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TextFieldTest, SecondFieldTakesOverAndReturnAsksShouldReturn) {
    auto other = std::make_shared<TextField>(Rect(10, 60, 200, 31));
    window->addSubview(other);
    field->becomeFirstResponder();
    // Moving first responder to the other field ends editing in the first field, so the first
    // field's delegate logs didEnd.
    other->becomeFirstResponder();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(other->isFirstResponder());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didBegin", "didEnd"}));

    field->becomeFirstResponder();
    TouchDriver driver(window);
    // The key goes to the current first responder, field, whose delegate logs return.
    EXPECT_TRUE(driver.pressReturn());
    EXPECT_EQ(delegate->log.back(), "return");
    EXPECT_TRUE(field->isFirstResponder());  // no end-on-exit action: stays

    // Without a window no field can become first responder.
    auto loose = std::make_shared<TextField>();
    EXPECT_FALSE(loose->becomeFirstResponder());
    // Removing the first responder from the window ends it being first responder.
    field->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    // With no first responder left, typeText has nowhere to deliver its keys and returns false.
    EXPECT_FALSE(driver.typeText("x"));
}

TEST_F(TextFieldTest, SecureEntryShowsDotsAndEmptyShowsThePlaceholder) {
    field->setPlaceholder("Пароль");
    EXPECT_EQ(field->displayedText(), "Пароль");
    field->setSecureTextEntry(true);
    field->setText("пар😀");
    // The placeholder shows only while the text is empty. Secure entry then shows one dot per
    // UTF-16 unit: three Cyrillic letters plus a two-unit emoji give five dots.
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022");
}

TEST_F(TextFieldTest, ABorderStyleFramesTheFieldAndKeepsTheTextClearOfIt) {
    field->setFrame(Rect(10, 10, 200, 31));
    // Gives the expected layer border width, corner radius and horizontal text inset for each
    // style. The text rect is the 200-wide bounds narrowed by the inset on each side. For example,
    // RoundedRect's inset of 7 gives x 7 and width 200 - 14 = 186.
    const struct {
        TextBorderStyle style;
        float borderWidth, cornerRadius, textInset;
    } cases[] = {
        {TextBorderStyle::RoundedRect, 1, 6, 7},
        {TextBorderStyle::Line, 1, 0, 3},
        {TextBorderStyle::Bezel, 1, 0, 3},
        {TextBorderStyle::None, 0, 0, 0},  // back to none: no frame left over
    };
    for (const auto& c : cases) {
        // Tags each failure with the style's enum value, since every case shares the same loop
        // body.
        SCOPED_TRACE(static_cast<int>(c.style));
        field->setBorderStyle(c.style);
        EXPECT_EQ(field->layer()->borderWidth(), c.borderWidth);
        EXPECT_EQ(field->layer()->cornerRadius(), c.cornerRadius);
        EXPECT_EQ(field->textRect(), Rect(c.textInset, 0, 200 - 2 * c.textInset, 31));
    }
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    // A width of 10 is less than twice the rounded-rect inset (7 + 7 = 14). The text rect's width
    // is clamped at 0 rather than going to -4.
    field->setFrame(Rect(0, 0, 10, 31));  // narrower than its margins
    EXPECT_EQ(field->textRect().size.width, 0);
}

}  // namespace
}  // namespace platform::ui
