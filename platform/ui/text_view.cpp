/*
 * Implements TextView, a View rather than a Control, so edits are reported only through its
 * delegate and no control events are sent. A tap on an editable view makes it the first responder.
 * Typing funnels through replaceRange, which checks editable_ and the range, asks
 * shouldChangeTextInRange and calls textViewDidChange after the change. drawRect wraps the text by
 * words inside the bounds.
 */
#include "platform/ui/text_view.h"

#include "platform/foundation/utf16.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/touch.h"

namespace platform::ui {

TextView::TextView() : font_(graphics::Font::systemFont(12)) {
    setBackgroundColor(Color::white());
}

TextView::TextView(const Rect& frame) : TextView() {
    setFrame(frame);
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void TextView::setFont(const graphics::Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void TextView::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextView::setTextAlignment(graphics::TextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // Turning editing off also asks to give up first-responder status, so typing stops being
    // routed here.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    // The delegate is asked before the responder change, and editing_ is set only after that
    // change succeeds.
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    if (delegate) delegate->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::canResignFirstResponder() const {
    // A forced resign skips the delegate's veto; the const_cast is needed because the delegate
    // takes a mutable view.
    if (isResignForced()) return true;
    auto delegate = delegate_.lock();
    return !delegate || delegate->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!View::resignFirstResponder()) return false;
    editing_ = false;
    if (auto delegate = delegate_.lock()) delegate->textViewDidEndEditing(*this);
    return true;
}

bool TextView::touchesEnded(const TouchList& touches) {
    // A non-editable view returns false, leaving the touch unclaimed; an editable one claims it
    // even when the lift lands outside.
    if (!editable_ || touches.empty()) return false;
    if (pointInside(touches.front()->locationInView(this))) becomeFirstResponder();
    return true;
}

bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    // Checked here as well, so key input cannot change a non-editable view, while setText still
    // can.
    if (!editable_) return false;
    std::size_t length = platform::utf16Length(text_);
    // The subtraction form avoids overflow: with length 4, {2,3} fails because 3 > 4 - 2.
    if (range.location > length || range.length > length - range.location) return false;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->shouldChangeTextInRange(*this, range, replacement)) return false;
    text_ = replaceUtf16Range(text_, range, replacement);
    setNeedsDisplay();
    if (delegate) delegate->textViewDidChange(*this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    return replaceRange(TextRange{platform::utf16Length(text_), 0}, text);
}

bool TextView::deleteBackward() {
    std::size_t last = lastCharacterUtf16Units(text_);
    if (last == 0) return false;
    // Deletes the last character's units: 6 units ending in a 2-unit character give the range
    // {4,2}.
    return replaceRange(TextRange{platform::utf16Length(text_) - last, last}, "");
}

void TextView::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    // Empty text draws nothing, since there is no placeholder.
    if (!context || text_.empty()) return;
    context->saveGState();
    context->setFillColor(textColor_);
    // The text starts 8 points in from each side, as the platform's text view insets it.
    context->drawText(text_, bounds().insetBy(8, 8), font_, graphics::LineBreakMode::WordWrap,
                      textAlignment_);
    context->restoreGState();
}

std::string TextView::description() const {
    return describe("text = '" + text_ + "'");
}

}  // namespace platform::ui
