/*
 * Tests a comment cell shown as the only row of a table in a window: where its answer and quote
 * buttons stand once a swipe reveals them, what it reports to its delegate, its images per device
 * idiom, its row colours, how it draws quote boxes, and how it renders a comment's markup. `show`
 * builds a fresh window, table and cell on each call and hands the current `listener_` to the cell
 * as its delegate. Touches go through a `TouchDriver` on that window, and `testing::drain` and
 * `advance` move the run loop and the animation clock. `show` must run before `swipe` or any tap,
 * since it creates `touch_`.
 */
#include "community/comments/comment_cell.h"

#include <gtest/gtest.h>

#include "core/post_server_entity.h"
#include "platform/foundation/device.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::SwipeDirection;

// Counts what a cell reports.
struct Listener : CommentCellDelegate {
    // Counts only go up; a test that needs zeros replaces `listener_` before calling `show`.
    int quotes = 0, answers = 0, shows = 0, hides = 0;
    void commentCellDidTapAtQuote(CommentCell&) override { ++quotes; }
    void commentCellDidTapAtAnswer(CommentCell&) override { ++answers; }
    void commentCellDidShowActions(CommentCell&) override { ++shows; }
    void commentCellDidHideActions(CommentCell&) override { ++hides; }
};

// A table of one row that shows the cell under test, in a window of the device's size.
struct OneRow : platform::ui::TableViewDataSource, platform::ui::TableViewDelegate {
    // Returned for the single row on every call, so the table shows this very cell.
    CommentCellPtr cell;
    float height = 44;
    int numberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const IndexPath&) override {
        return cell;
    }
    std::optional<float> heightForRowAtIndexPath(platform::ui::TableView&,
                                                 const IndexPath&) override {
        // The row height the table lays the cell out with; 44 unless `show` is given another.
        return height;
    }
};

class CommentCellTest : public testing::AppFixture {
  protected:
    // Shows a new cell in a table `width` points wide, its row `rowHeight` high.
    CommentCellPtr show(float width, float rowHeight = 44) {
        // The window and table are always 480 points high, whatever the width, so a row sits well
        // above the bottom edge.
        window_ = std::make_shared<platform::ui::Window>(Rect(0, 0, width, 480));
        window_->makeKeyAndVisible();
        table_ = std::make_shared<platform::ui::TableView>(Rect(0, 0, width, 480));
        window_->addSubview(table_);
        rows_ = std::make_shared<OneRow>();
        rows_->cell = CommentCell::create();
        rows_->height = rowHeight;
        // The cell keeps the listener it gets here, so replacing `listener_` later does not reach
        // a cell already shown.
        rows_->cell->setDelegate(listener_);
        table_->setDataSource(rows_);
        table_->setDelegate(rows_);
        // Reloading and laying out both the table and the cell gives the cell its frame, which
        // `swipe` and `inCell` convert from.
        table_->reloadData();
        table_->layoutIfNeeded();
        rows_->cell->layoutIfNeeded();
        // Rebuilt for each new window, so after a second `show` touches reach only the newest
        // table.
        touch_ = std::make_unique<platform::ui::TouchDriver>(window_);
        return rows_->cell;
    }
    // The swipe, and the next turn of the run loop when the actions come in.
    void swipe(CommentCell& cell, unsigned direction = SwipeDirection::Left) {
        // `nullptr` converts to window coordinates. The swipe starts 60 points right of the cell's
        // centre.
        const Rect frame = cell.convertRectToView(cell.bounds(), nullptr);
        touch_->swipe(Point{frame.midX() + 60, frame.midY()}, direction);
        // The actions appear on the next turn of the run loop, so `actionsShown` is checked only
        // after draining it.
        testing::drain();
    }
    // A button's rectangle in the cell's coordinates.
    static Rect inCell(CommentCell& cell, const platform::ui::View& button) {
        return button.convertRectToView(button.bounds(), &cell);
    }

    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<platform::ui::TableView> table_;
    std::shared_ptr<OneRow> rows_;
    std::shared_ptr<Listener> listener_ = std::make_shared<Listener>();
    std::unique_ptr<platform::ui::TouchDriver> touch_;
};

TEST_F(CommentCellTest, ButtonsStandWithEqualGapsOnAPhoneRowAndMoveInProportionOnAWideRow) {
    auto cell = show(320);
    EXPECT_EQ(cell->reuseIdentifier(), "CommentCell");
    EXPECT_EQ(cell->answerButton()->bounds().size, (platform::graphics::Size{100, 36}));
    swipe(*cell);
    ASSERT_TRUE(cell->actionsShown());
    // On 320 points the gaps add up: 40 + 100 + 40 + 100 + 40 = 320.
    EXPECT_EQ(inCell(*cell, *cell->answerButton()), Rect(40, 4, 100, 36));
    EXPECT_EQ(inCell(*cell, *cell->quoteButton()), Rect(180, 4, 100, 36));

    // A landscape row: the buttons laid out on the 320-point cell keep their flexible margins.
    auto wide = show(480, 100);
    swipe(*wide);
    ASSERT_TRUE(wide->actionsShown());
    const Rect answer = inCell(*wide, *wide->answerButton());
    const Rect quote = inCell(*wide, *wide->quoteButton());
    // The answer button has 40 points to its left and 180 to its right, 220 in all. The 160 extra
    // points are shared in that proportion, so it moves about 29.09 points, to x ≈ 69.09.
    EXPECT_NEAR(answer.minX(), 40 + 160 * 40.0 / 220, 0.01);
    // The quote button's right margin is also 40 of 220, so it grows by the same 29.09 points and
    // both ends match.
    EXPECT_NEAR(480 - quote.maxX(), answer.minX(), 0.01) << "the same gap at both ends";
    EXPECT_NEAR(answer.midY(), 50, 0.01) << "centred in the row's height";
    EXPECT_FLOAT_EQ(answer.width(), 100);
}

TEST_F(CommentCellTest, SwipeShowsTheActionsOverTheTableOnceAndATapBesideThemHidesThem) {
    // An 80-point row, so the tap at y = 300 below lands beside it, on the view that covers the
    // table.
    auto cell = show(320, 80);
    swipe(*cell, SwipeDirection::Right);
    ASSERT_TRUE(cell->actionsShown());
    EXPECT_EQ(listener_->shows, 1);
    // While the actions show, the foreground view is moved into the table and covers its bounds.
    // The comment text fades to alpha 0.
    EXPECT_EQ(cell->foregroundView()->superview(), table_);
    EXPECT_EQ(cell->foregroundView()->frame(), table_->bounds());
    EXPECT_EQ(cell->styledTextContentView()->alpha(), 0);

    swipe(*cell);
    EXPECT_EQ(listener_->shows, 1) << "a second swipe while they show does nothing";

    // The text is back at alpha 1 at once, but `actionsShown` stays true until the hiding
    // animation's time has passed.
    touch_->tap(Point{160, 300});
    EXPECT_EQ(cell->styledTextContentView()->alpha(), 1);
    swipe(*cell);
    EXPECT_EQ(listener_->shows, 1) << "nor a swipe while they hide";
    // Only once the animation time has run does `hides` count the hiding and `actionsShown` turn
    // false.
    advance(CommentCell::kActionsAnimationDuration);
    EXPECT_FALSE(cell->actionsShown());
    EXPECT_EQ(listener_->hides, 1);
    EXPECT_EQ(listener_->answers + listener_->quotes, 0);
}

TEST_F(CommentCellTest, EachButtonTapReportsOnceAndHidesTheActions) {
    struct Case {
        const char* name;
        bool quote;
    } cases[] = {{"answer", false}, {"quote", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh listener for each case, so the counts start at zero and `show` hands it to the
        // new cell.
        listener_ = std::make_shared<Listener>();
        auto cell = show(320);
        swipe(*cell);
        ASSERT_TRUE(cell->actionsShown());
        touch_->tap(c.quote ? *cell->quoteButton() : *cell->answerButton());
        EXPECT_EQ(listener_->quotes, c.quote ? 1 : 0);
        EXPECT_EQ(listener_->answers, c.quote ? 0 : 1);
        advance(CommentCell::kActionsAnimationDuration);
        EXPECT_FALSE(cell->actionsShown());
        // A button tap hides the actions once, without the covering view's tap hiding them a
        // second time.
        EXPECT_EQ(listener_->hides, 1) << "the covering view's tap did not see the touch";
    }
}

TEST_F(CommentCellTest, ButtonImagesFollowTheIdiom) {
    auto phone = CommentCell::create();
    EXPECT_EQ(phone->quoteButton()->imageForState(0)->name(), "quote@2x.png");
    // Two cells return the same image object, so the images are decoded once and shared.
    EXPECT_EQ(CommentCell::create()->quoteButton()->imageForState(0),
              phone->quoteButton()->imageForState(0))
        << "every row shows the images decoded once";
    EXPECT_EQ(phone->answerButton()->imageForState(platform::ui::ControlState::Highlighted)->name(),
              "answer_active@2x.png");
    // After restarting as a tablet, new cells take the `_ipad` variants of the images.
    restartAs(platform::DeviceFacts::tablet());
    auto tablet = CommentCell::create();
    EXPECT_EQ(tablet->quoteButton()->imageForState(0)->name(), "quote_ipad@2x.png");
    EXPECT_EQ(
        tablet->answerButton()->imageForState(platform::ui::ControlState::Highlighted)->name(),
        "answer_ipad_active@2x.png");
}

TEST_F(CommentCellTest, RowsAreWhiteOrLightGrey) {
    auto cell = CommentCell::create();
    cell->setGray(true);
    EXPECT_EQ(cell->styledTextContentView()->backgroundColor(), Color::fromWhite(0.95f, 1));
    cell->setGray(false);
    EXPECT_EQ(cell->styledTextContentView()->backgroundColor(), Color::white());
}

TEST_F(CommentCellTest, QuoteBoxesAreRoundedFilledAndOutlinedInGrey) {
    auto cell = CommentCell::create();
    auto& view = *cell->styledTextContentView();
    const Rect frame(10, 20, 200, 40);
    platform::text::TextBlock quote;
    quote.backgroundColor = platform::text::Rgba{244, 244, 244, 255};
    platform::graphics::GraphicsContext context({320, 100});
    const platform::text::StyledTextLayout layout;
    // The method answers false even though it draws the box itself into the context, which the
    // draw list below checks.
    EXPECT_FALSE(cell->shouldDrawBackgroundForTextBlock(view, quote, frame, context, layout));
    // A rounded rectangle with radius 5, filled with the block's own colour and then stroked in
    // 50% grey.
    const auto path = platform::graphics::Path::roundedRect(frame, 5.0f);
    const std::vector<DrawOp> expected = {
        DrawOp::setFillColor(Color::fromBytes(244, 244, 244)),
        DrawOp::addPath(path),
        DrawOp::fillPath(),
        DrawOp::addPath(path),
        DrawOp::setStrokeColor(Color(0.5f, 0.5f, 0.5f, 1)),
        DrawOp::strokePath(),
    };
    EXPECT_EQ(context.operations(), expected);

    platform::graphics::GraphicsContext plain({320, 100});
    // A block with no background colour draws nothing and still answers false.
    EXPECT_FALSE(cell->shouldDrawBackgroundForTextBlock(view, platform::text::TextBlock{}, frame,
                                                        plain, layout));
    EXPECT_TRUE(plain.operations().empty());
}

TEST_F(CommentCellTest, ACommentsTextShowsWithTappableLinks) {
    auto cell = show(320, 120);
    PostServerEntity comment;
    comment.setUsername(std::string("iMaxim"));
    comment.setDateline(std::string("1765700000"));
    comment.setText(std::string("Смотрите <a href=\"http://example.org/page\">здесь</a> :)"));
    comment.generateCommentString();
    cell->updateWithComment(comment);
    cell->layoutIfNeeded();
    const auto& view = *cell->styledTextContentView();
    EXPECT_NE(view.styledText().plainText().find("здесь"), std::string::npos);
    // The anchor becomes one tappable link view with a clear background, and its text stays in the
    // plain text.
    ASSERT_EQ(view.linkViews().size(), 1u);
    const auto& link = view.linkViews().front();
    EXPECT_EQ(link->backgroundColor(), Color::clear());

    touch_->tap(*link);
    const auto alerts = platform::ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Tapping the link asks in an alert before opening the address, with the address as its
    // message.
    EXPECT_EQ(alerts.front()->title(), "Открыть в Safari?");
    EXPECT_EQ(alerts.front()->message(), "http://example.org/page");
}

TEST_F(CommentCellTest, ACommentRunsNoScriptAndLoadsOnlyTheBundlesSmileys) {
    auto cell = show(320, 200);
    PostServerEntity comment;
    comment.setUsername(std::string("guest"));
    comment.setText(
        std::string("<script>document.cookie</script><form action=\"http://127.0.0.1:9/\"><input "
                    "value=\"go\"></form>Фото <img src=\"http://127.0.0.1:9/track.gif\"> и "
                    "<img src=\"file:///etc/passwd\"> :)"));
    comment.generateCommentString();
    cell->updateWithComment(comment);
    cell->layoutIfNeeded();
    const auto& view = *cell->styledTextContentView();
    // The script's content does not reach the plain text.
    EXPECT_EQ(view.styledText().plainText().find("document.cookie"), std::string::npos);
    std::vector<std::string> sources;
    for (const auto& paragraph : view.styledText().paragraphs())
        for (const auto& run : paragraph.runs)
            if (run.image) sources.push_back(run.image->source);
    // Three image runs in text order: the network image, the file URL, and the smiley made from
    // ":)".
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(view.imageForSource(sources[0]), nullptr) << "nothing is fetched from the network";
    EXPECT_EQ(view.imageForSource(sources[1]), nullptr) << "no file outside the bundle";
    EXPECT_NE(view.imageForSource(sources[2]), nullptr) << "the smiley";
}

}  // namespace
}  // namespace kalvani
