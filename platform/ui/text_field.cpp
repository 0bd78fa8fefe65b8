/*
 * Implements TextField. The setters store a value and request a redraw, and the border style sets
 * both the layer's border and the text margin. Becoming first responder asks the delegate, sets
 * editing_ and sends EditingDidBegin. Each typed edit goes through replaceRange, which checks the
 * range, asks the delegate and sends EditingChanged. Drawing shows displayedText, vertically
 * centred in textRect and grey when it is the placeholder.
 */
#include "platform/ui/text_field.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/utf16.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// How each border style frames a field, and how far the text keeps from its edges.
struct BorderLook {
    float width;
    float white;  // grey level of the line
    float corner;
    float textMargin;
};

// None falls through to a zero width and zero margin, so the text uses the full bounds.
BorderLook borderLook(TextBorderStyle style) {
    switch (style) {
        case TextBorderStyle::Line:
            return {1, 0.2f, 0, 3};
        case TextBorderStyle::Bezel:
            return {1, 0.55f, 0, 3};
        case TextBorderStyle::RoundedRect:
            return {1, 0.7f, 6, 7};
        case TextBorderStyle::None:
            break;
    }
    return {0, 0, 0, 0};
}

}  // namespace

TextField::TextField() : font_(graphics::Font::systemFont(12)) {}

TextField::TextField(const Rect& frame) : TextField() {
    setFrame(frame);
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    const BorderLook look = borderLook(style);
    layer()->setBorderWidth(look.width);
    layer()->setBorderColor(Color::fromWhite(look.white));
    layer()->setCornerRadius(look.corner);
    setNeedsDisplay();
}

Rect TextField::textRect() const {
    const float margin = borderLook(borderStyle_).textMargin;
    // Margins come off both sides, clamped at zero: RoundedRect on a 100-wide field gives x+7 and
    // width 86.
    Rect b = bounds();
    return Rect(b.origin.x + margin, b.origin.y, std::max(0.0f, b.size.width - 2 * margin),
                b.size.height);
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(const graphics::Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(graphics::TextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
    secureTextEntry_ = secure;
    setNeedsDisplay();
}

std::string TextField::displayedText() const {
    if (text_.empty()) return placeholder_;
    if (!secureTextEntry_) return text_;
    std::string dots;
    // One dot per UTF-16 code unit, so a character stored as a surrogate pair shows two dots.
    for (std::size_t i = 0, n = platform::toUtf16(text_).size(); i < n; ++i) dots += "\u2022";
    return dots;
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // The delegate is locked once, so the same object is asked and then told.
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    // Clearing here bypasses the delegate's change check and sends no EditingChanged.
    if (clearsOnBeginEditing_) text_.clear();
    if (delegate) delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    return true;
}

bool TextField::canResignFirstResponder() const {
    // A forced resign skips the delegate's veto; the const_cast is needed because the delegate
    // takes a mutable field.
    if (isResignForced()) return true;
    auto delegate = delegate_.lock();
    return !delegate || delegate->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

bool TextField::resignFirstResponder() {
    // When the field is not first responder, nothing is sent and the call counts as success.
    if (!isFirstResponder()) return true;
    if (!View::resignFirstResponder()) return false;
    editing_ = false;
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    return true;
}

bool TextField::touchesEnded(const TouchList& touches) {
    bool handled = Control::touchesEnded(touches);
    if (!isEnabled() || touches.empty()) return handled;
    // The field claims the touch whenever it is enabled, even if the lift is outside its bounds;
    // only a lift inside starts editing.
    if (pointInside(touches.front()->locationInView(this))) becomeFirstResponder();
    return true;
}

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    std::size_t length = platform::utf16Length(text_);
    // The check is written as a subtraction so location + length cannot overflow: with length 5,
    // {3,3} fails because 3 > 5 - 3.
    if (range.location > length || range.length > length - range.location) return false;
    if (auto delegate = delegate_.lock()) {
        if (!delegate->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    }
    text_ = replaceUtf16Range(text_, range, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    return true;
}

bool TextField::insertText(const std::string& text) {
    return replaceRange(TextRange{platform::utf16Length(text_), 0}, text);
}

bool TextField::deleteBackward() {
    // Removes the whole last character: with 5 units of text whose last character takes 2, the
    // range is {3,2}. A zero count returns false without asking the delegate.
    std::size_t last = lastCharacterUtf16Units(text_);
    if (last == 0) return false;
    std::size_t length = platform::utf16Length(text_);
    return replaceRange(TextRange{length - last, last}, "");
}

void TextField::insertReturn() {
    auto delegate = delegate_.lock();
    bool shouldReturn = !delegate || delegate->textFieldShouldReturn(*this);
    if (!shouldReturn) return;
    // The end-on-exit actions run, and the field resigns, only when allControlEvents includes
    // EditingDidEndOnExit.
    if (allControlEvents() & ControlEvent::EditingDidEndOnExit) {
        sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
        resignFirstResponder();
    }
}

Size TextField::sizeThatFits(Size size) const {
    auto metrics = text::FontMetrics::forFont(font_);
    // Keeps the proposed width and asks for one line of height.
    return Size{size.width, metrics.lineHeight};
}

void TextField::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    if (!context) return;
    std::string shown = displayedText();
    if (shown.empty()) return;
    auto metrics = text::FontMetrics::forFont(font_);
    Rect b = textRect();
    // Centres one line vertically: a 30-point rect with a 14-point line starts 8 points down.
    Rect line(b.origin.x, b.origin.y + (b.size.height - metrics.lineHeight) / 2, b.size.width,
              metrics.lineHeight);
    context->saveGState();
    // Empty text means the placeholder is shown, so it is drawn in light grey.
    context->setFillColor(text_.empty() ? Color::fromWhite(0.7f) : textColor_);
    context->drawText(shown, line, font_, graphics::LineBreakMode::TailTruncation, textAlignment_);
    context->restoreGState();
}

std::string TextField::description() const {
    // Secure text appears as dots here too, because displayedText is used.
    std::string extra =
        text_.empty() ? "placeholder = '" + placeholder_ + "'" : "text = '" + displayedText() + "'";
    return describe(extra);
}

}  // namespace platform::ui
