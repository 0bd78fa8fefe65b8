/*
 * Tests Label defaults, measuring and drawing. sizeThatFits and textRectForBounds are checked
 * against text::sizeWithFont, using the label's font, line-break mode and line count. Rendering
 * into a GraphicsContext is checked through its recorded DrawText operations: the shadow is drawn
 * before the text, and the text is centred vertically. A subclass overriding textRectForBounds and
 * drawTextInRect shows how the text can be moved.
 */
#include "platform/ui/label.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using graphics::DrawOp;
using graphics::GraphicsContext;

class LabelTest : public kalvani::testing::MainThreadFixture {
  protected:
    // Stands for an unbounded dimension when measuring with sizeWithFont.
    static constexpr float kHuge = std::numeric_limits<float>::max();
};

TEST_F(LabelTest, DefaultsOfThePlatform) {
    Label label;
    EXPECT_EQ(label.font(), Font::systemFont(17));
    EXPECT_EQ(label.textColor(), Color::black());
    EXPECT_EQ(label.numberOfLines(), 1);
    EXPECT_EQ(label.lineBreakMode(), LineBreakMode::TailTruncation);
    EXPECT_EQ(label.textAlignment(), TextAlignment::Left);
    EXPECT_FALSE(label.isUserInteractionEnabled());
}

TEST_F(LabelTest, SizeThatFitsMeasuresWithTheModel) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 20));
    label->setFont(Font::fontWithName("Georgia", 14));
    std::string text = "Привет мир, это длинный заголовок новости";
    label->setText(text);

    // One line: the whole text's width, whatever the width asked.
    Size oneLine = text::sizeWithFont(text, label->font(), Size{kHuge, kHuge},
                                      LineBreakMode::TailTruncation, 1);
    // With one line the asked size is ignored: the result equals a measurement against a huge box,
    // so the 100 by 20 passed in does not narrow it.
    EXPECT_EQ(label->sizeThatFits(Size{100, 20}), oneLine);

    // Any number of lines: wrapped at the width.
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    Size wrapped =
        text::sizeWithFont(text, label->font(), Size{100, kHuge}, LineBreakMode::WordWrap, 0);
    EXPECT_EQ(label->sizeThatFits(Size{100, 20}), wrapped);
    // Wrapping at 100 points splits the text, so the wrapped height exceeds the one-line height.
    EXPECT_GT(wrapped.height, oneLine.height);

    label->setNumberOfLines(2);
    // The text wraps to at least two lines at 100 points, so a cap of two gives exactly twice the
    // line height. The zero height in the request does not shrink it.
    Size two = label->sizeThatFits(Size{100, 0});
    auto metrics = text::FontMetrics::forFont(label->font());
    EXPECT_FLOAT_EQ(two.height, 2 * metrics.lineHeight);

    label->setText("");
    // Empty text measures as zero size even when there is room to spare.
    EXPECT_EQ(label->sizeThatFits(Size{100, 100}), (Size{0, 0}));
}

TEST_F(LabelTest, TextRectStartsAtTheBoundsOriginWithTheMeasuredSize) {
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 100));
    label->setText("Заголовок");
    // The result keeps the bounds origin (5, 6) rather than being centred; the vertical centring
    // happens when drawing.
    Rect rect = label->textRectForBounds(Rect(5, 6, 200, 100), 1);
    Size measured =
        text::sizeWithFont("Заголовок", label->font(), Size{200, 100}, label->lineBreakMode(), 1);
    EXPECT_EQ(rect, Rect(Point{5, 6}, measured));
}

TEST_F(LabelTest, DrawsTheTextCentredVerticallyWithShadowFirst) {
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 100));
    label->setText("Новости");
    label->setTextColor(Color::fromBytes(117, 117, 117));
    label->setShadowColor(Color::white());
    label->setShadowOffset(Size{0, 1});
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(std::nullopt);
    float lineHeight = text::FontMetrics::forFont(label->font()).lineHeight;

    GraphicsContext context(Size{200, 100});
    label->renderInContext(context);
    std::vector<DrawOp> texts;
    for (const auto& op : context.operations()) {
        if (op.kind == DrawOp::Kind::DrawText) texts.push_back(op);
    }
    ASSERT_EQ(texts.size(), 2u);
    // In the 100-point-high label the line box starts at (100 - lineHeight) / 2. The shadow copy
    // is drawn first, shifted down by its one-point offset, and both copies span the full
    // 200-point width.
    float top = (100 - lineHeight) / 2;
    EXPECT_EQ(texts[0].rect, Rect(0, top + 1, 200, lineHeight));
    EXPECT_EQ(texts[0].color, Color::white());
    EXPECT_EQ(texts[1].rect, Rect(0, top, 200, lineHeight));
    EXPECT_EQ(texts[1].color, Color::fromBytes(117, 117, 117));
    EXPECT_EQ(texts[1].alignment, TextAlignment::Center);
    EXPECT_EQ(texts[1].text, "Новости");
}

// A label that puts its text at the top, as a subclass overriding the text rectangle does.
class TopLabel : public Label {
  public:
    Rect textRectForBounds(const Rect& bounds, int lines) const override {
        // standardTextRect supplies the measured size; only its origin is replaced by the bounds
        // origin.
        Rect standard = standardTextRect(bounds, lines);
        return Rect(bounds.origin, standard.size);
    }
    void drawTextInRect(const Rect& rect) override {
        // Routing the drawing rectangle through the override puts the text at the top, which the
        // next test checks as y 0.
        Label::drawTextInRect(textRectForBounds(rect, numberOfLines()));
    }
};

TEST_F(LabelTest, SubclassesMoveTheTextThroughTheirTextRect) {
    auto label = std::make_shared<TopLabel>();
    label->setFrame(Rect(0, 0, 200, 100));
    label->setText("Вверху");
    GraphicsContext context(Size{200, 100});
    label->renderInContext(context);
    int drawn = 0;
    for (const auto& op : context.operations()) {
        if (op.kind == DrawOp::Kind::DrawText) {
            ++drawn;
            EXPECT_FLOAT_EQ(op.rect.origin.y, 0);
        }
    }
    EXPECT_EQ(drawn, 1);
}

TEST_F(LabelTest, DescriptionShowsTheText) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 20));
    label->setText("iOS");
    // The description gives the frame as origin then size, followed by the text in quotes.
    EXPECT_EQ(label->description(), "<UILabel: frame = (0 0; 100 20); text = 'iOS'>");
}

}  // namespace
}  // namespace platform::ui
