#pragma once

#include <memory>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text_style.h"
#include "platform/ui/key_input.h"
#include "platform/ui/view.h"

namespace platform::ui {

class TextView;

// The delegate of a text view. Every method is optional; the defaults allow everything.
class TextViewDelegate {
  public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before each typed edit (`range` in UTF-16 units); false keeps the text.
    virtual bool shouldChangeTextInRange(TextView&, TextRange, const std::string&) { return true; }
    // After each typed edit (not after setText).
    virtual void textViewDidChange(TextView&) {}
};

// A multi-line text, editable while it is the first responder (typing goes through the
// delegate; the return key types a line break). Defaults: system font 12, black text.
class TextView : public View, public KeyInput {
  public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const graphics::Font& font() const { return font_; }
    void setFont(const graphics::Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    graphics::TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(graphics::TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;
    // A tap on an editable text view makes it the first responder.
    bool touchesBegan(const TouchList& touches) override { return editable_ && !touches.empty(); }
    bool touchesEnded(const TouchList& touches) override;

    bool insertText(const std::string& text) override;
    bool deleteBackward() override;
    void insertReturn() override { insertText("\n"); }
    bool hasText() const override { return !text_.empty(); }
    bool replaceRange(TextRange range, const std::string& replacement);

    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UITextView"; }
    std::string description() const override;

  private:
    std::string text_;
    graphics::Font font_;
    Color textColor_ = Color::black();
    graphics::TextAlignment textAlignment_ = graphics::TextAlignment::Left;
    bool editable_ = true;
    bool editing_ = false;
    std::weak_ptr<TextViewDelegate> delegate_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace platform::ui
