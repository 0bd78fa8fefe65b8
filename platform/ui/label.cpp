/*
 * Draws one text in a font and colour. Each setter stores its value and calls setNeedsDisplay, so
 * drawing happens later when drawRect runs drawTextInRect over the full bounds. Both sizing and
 * drawing measure through text::sizeWithFont with the label's font, line break mode and line
 * count.
 */
#include "platform/ui/label.h"

#include <limits>

#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"

namespace platform::ui {

namespace {
// Passed to text::sizeWithFont as a width or height wherever no limit applies.
constexpr float kLabelUnlimited = std::numeric_limits<float>::max();
}

Label::Label() : font_(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::white());
}

Label::Label(const Rect& frame) : Label() {
    setFrame(frame);
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> color) {
    shadowColor_ = color;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, the value for no line limit.
    numberOfLines_ = lines < 0 ? 0 : lines;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

// Example: one line with width 100 is measured at unlimited width, so the answer can be wider than
// 100. A width of 0 or NaN fails the > 0 test and is also measured unlimited.
Size Label::sizeThatFits(Size size) const {
    // One line takes the whole text's width; more lines wrap at the given width.
    float width = (numberOfLines_ == 1 || !(size.width > 0)) ? kLabelUnlimited : size.width;
    return text::sizeWithFont(text_, font_, Size{width, kLabelUnlimited}, lineBreakMode_,
                              numberOfLines_);
}

Rect Label::standardTextRect(const Rect& bounds, int numberOfLines) const {
    Size size = text::sizeWithFont(text_, font_, bounds.size, lineBreakMode_, numberOfLines);
    return Rect(bounds.origin, size);
}

// drawTextInRect calls standardTextRect directly, so overriding this does not move the drawn text.
Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    return standardTextRect(bounds, numberOfLines);
}

void Label::drawTextInRect(const Rect& rect) {
    auto context = graphics::GraphicsContext::current();
    // With no current context or an empty text, nothing is drawn and the graphics state is not
    // saved.
    if (!context || text_.empty()) return;
    // Uses the label's own line limit. Example: rect height 44 and measured height 20 put the
    // lines at rect.y + 12, across the full width.
    Rect textRect = standardTextRect(rect, numberOfLines_);
    // The lines sit in the middle of the rectangle; the context aligns them across it.
    Rect lines(rect.origin.x, rect.origin.y + (rect.size.height - textRect.size.height) / 2,
               rect.size.width, textRect.size.height);
    // Saving and restoring keeps the fill colour set here out of later drawing.
    context->saveGState();
    // The shadow is drawn first so the text covers it; the default offset (0, -1) shifts it by -1
    // in y.
    if (shadowColor_) {
        context->setFillColor(*shadowColor_);
        context->drawText(text_, lines.offsetBy(shadowOffset_.width, shadowOffset_.height), font_,
                          lineBreakMode_, textAlignment_);
    }
    Color color = textColor_;
    if (highlighted_ && highlightedTextColor_) color = *highlightedTextColor_;
    // Disabled halves the alpha of whichever colour was chosen, so alpha 1 becomes 0.5.
    if (!enabled_) color = color.withAlpha(color.a * 0.5f);
    context->setFillColor(color);
    context->drawText(text_, lines, font_, lineBreakMode_, textAlignment_);
    context->restoreGState();
}

void Label::drawRect(const Rect&) {
    drawTextInRect(bounds());
}

std::string Label::description() const {
    return describe("text = '" + text_ + "'");
}

}  // namespace platform::ui
