#pragma once

#include <optional>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text_style.h"
#include "platform/ui/view.h"

namespace platform::ui {

using graphics::Font;
using graphics::LineBreakMode;
using graphics::TextAlignment;

// A view that shows a text in one font and colour. Measurement uses the font-metrics model of
// platform/text/text_metrics.h. Defaults: system font 17, black text, left alignment, one line,
// tail truncation, no shadow, user interaction off.
class Label : public View {
  public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color);
    // (0, -1) unless set.
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);
    TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the height holds.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }
    float minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(float size) { minimumFontSize_ = size; }

    // The measured text within `size` (its width and height; an unlimited height counts lines
    // by numberOfLines only).
    Size sizeThatFits(Size size) const override;

    // The rectangle the text takes inside `bounds` with at most `numberOfLines` lines (0: no
    // limit): the bounds origin and the measured size of the text within the bounds.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    // Draws the text in `rect` with the standard drawing: the measured text, centred
    // vertically in the rectangle, aligned horizontally by textAlignment.
    virtual void drawTextInRect(const Rect& rect);
    // Draws the text in the bounds (drawTextInRect).
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UILabel"; }
    std::string description() const override;

  protected:
    // textRectForBounds as the label itself computes it (what subclasses start from).
    Rect standardTextRect(const Rect& bounds, int numberOfLines) const;

  private:
    std::string text_;
    Font font_;
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
    TextAlignment textAlignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TailTruncation;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool adjustsFontSizeToFitWidth_ = false;
    float minimumFontSize_ = 0;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace platform::ui
