#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text_style.h"
#include "platform/ui/control.h"
#include "platform/ui/key_input.h"

namespace platform::ui {

class TextField;

// The delegate of a text field. Every method is optional; the defaults allow everything.
class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // Asked before each edit: `range` (UTF-16 code units of the current text) is to be
    // replaced by `replacement`; false keeps the text as it is.
    virtual bool shouldChangeCharactersInRange(TextField&, TextRange, const std::string&) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    // The return key; the answer decides whether the field's end-on-exit actions run.
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class ReturnKeyType {
    Default,
    Go,
    Google,
    Join,
    Next,
    Route,
    Search,
    Send,
    Yahoo,
    Done,
    EmergencyCall
};
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress
};

// A one-line editable text. It edits while it is the first responder: becoming it asks the
// delegate and sends EditingDidBegin; typing (the touch driver's typeText) asks the delegate
// before each change and sends EditingChanged after it; resigning asks and sends
// EditingDidEnd. Setting `text` in code asks nobody.
class TextField : public Control, public KeyInput {
  public:
    TextField();
    explicit TextField(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const graphics::Font& font() const { return font_; }
    void setFont(const graphics::Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    graphics::TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(graphics::TextAlignment alignment);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    // The border is the layer's (width, colour, corners); the text keeps clear of it.
    void setBorderStyle(TextBorderStyle style);
    // Where the text is drawn: the bounds less the border style's margins.
    Rect textRect() const;
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    // What the field shows: the text (dots for secure entry), or the placeholder when empty.
    std::string displayedText() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;

    // A tap makes the field the first responder.
    bool touchesEnded(const TouchList& touches) override;

    // KeyInput (the caret is at the end).
    bool insertText(const std::string& text) override;
    bool deleteBackward() override;
    void insertReturn() override;
    bool hasText() const override { return !text_.empty(); }
    // Replaces `range` (UTF-16 units) after asking the delegate, as one edit.
    bool replaceRange(TextRange range, const std::string& replacement);

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UITextField"; }
    std::string description() const override;

  private:
    std::string text_;
    std::string placeholder_;
    graphics::Font font_;
    Color textColor_ = Color::black();
    graphics::TextAlignment textAlignment_ = graphics::TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    bool secureTextEntry_ = false;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    bool clearsOnBeginEditing_ = false;
    bool editing_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace platform::ui
