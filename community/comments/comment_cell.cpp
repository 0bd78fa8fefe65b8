/*
 * Builds and runs one comment row of the comments table. create() owns the cell in a shared
 * pointer, makes it the delegate and image loader of its styled text view, adds a left-or-right
 * swipe and builds the hidden actions view with Answer and Quote buttons; self() inside that build
 * needs the shared owner, so cells made by the bare constructor cannot reach it. A swipe schedules
 * showActions() for the next run-loop turn, which lays a clear covering view over the table, moves
 * the actions over the cell and cross-fades text out and actions in. A tap on the cover outside
 * the buttons, or either button, runs hideActions(), which fades back and removes the cover.
 * Button and inline images come from one cache per process, emptied on process reset.
 */
#include "community/comments/comment_cell.h"

#include <cmath>
#include <map>
#include <mutex>

#include "core/post_server_entity.h"
#include "core/util/utils.h"
#include "platform/foundation/process_reset.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/button.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/touch.h"
#include "platform/ui/web_view.h"
#include "reader/article/article_view_controller.h"
#include "widgets/block_swipe_gesture_recognizer.h"
#include "widgets/block_tap_gesture_recognizer.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::View;

// White level of the text background that setGray(true) gives a row.
constexpr float kGrayLevel = 0.95f;
constexpr float kQuoteCornerRadius = 5.0f;
const Color kQuoteOutline = Color(0.5f, 0.5f, 0.5f, 1.0f);

// Halves away from zero.
float roundHalfAway(float value) {
    // For example a gap of 46.5 becomes 47 and -2.5 becomes -3.
    return std::round(value);
}

// Passes the text block's channels to Color::fromBytes in red, green, blue, alpha order.
Color colorOf(const platform::text::Rgba& rgba) {
    return Color::fromBytes(rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

// Every row shows the same two buttons and the same few smileys: each is read and decoded once
// per process rather than once per row. Misses are kept too (a source that does not load stays
// unloaded).
class SharedImages {
  public:
    // Caches Bitmap::imageNamed by name; a name that loads nothing is stored as null and never
    // loaded again.
    static platform::graphics::BitmapPtr named(const std::string& name) {
        return lookup(instance().named_, name, [](const std::string& key) {
            return platform::graphics::Bitmap::imageNamed(key);
        });
    }
    // Caches StyledTextView::loadBundleImage by source; create() installs this as each cell's
    // image loader, so every row shares one decode per source.
    static platform::graphics::BitmapPtr forSource(const std::string& source) {
        return lookup(instance().sources_, source, platform::ui::StyledTextView::loadBundleImage);
    }
    // Empties both tables under the same lock the lookups take, so the next request loads afresh.
    static void clear() {
        std::lock_guard lock(instance().mutex_);
        instance().named_.clear();
        instance().sources_.clear();
    }

  private:
    using Table = std::map<std::string, platform::graphics::BitmapPtr>;
    // The load runs while the mutex is held: two rows asking for one key at once decode it only
    // once, and any other lookup waits for the load in progress.
    template <class Load>
    static platform::graphics::BitmapPtr lookup(Table& table, const std::string& key, Load load) {
        std::lock_guard lock(instance().mutex_);
        auto found = table.find(key);
        if (found == table.end()) found = table.emplace(key, load(key)).first;
        return found->second;
    }
    // A function-local static, built on first use; C++ makes that first initialization
    // thread-safe.
    static SharedImages& instance() {
        static SharedImages images;
        return images;
    }

    std::mutex mutex_;
    Table named_;
    Table sources_;
};

// Built at static initialization; its callback drops the cached images when the process state is
// reset.
const platform::ProcessResetRegistrar commentCellReset([] { SharedImages::clear(); });

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

CommentCell::CommentCell()
    : StyledTextTableViewCell(std::string(kReuseIdentifier),
                              platform::ui::TableViewCellAccessoryType::None) {
    // Rows give no highlight when touched.
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

CommentCell::~CommentCell() = default;

// The order matters: the cell is in a shared pointer before prepareActionsView(), whose self()
// calls shared_from_this(). The swipe action holds the cell only weakly, so the recognizer added
// to the cell does not own the cell, and a released cell ignores the swipe.
std::shared_ptr<CommentCell> CommentCell::create() {
    auto cell = std::make_shared<CommentCell>();
    cell->styledTextContentView()->setDelegate(
        std::weak_ptr<platform::ui::StyledTextViewDelegate>(cell));
    cell->styledTextContentView()->setImageLoader(SharedImages::forSource);
    std::weak_ptr<CommentCell> weak = cell;
    auto swipe = BlockSwipeGestureRecognizer::withAction([weak] {
        if (auto self = weak.lock()) self->showActionsAfterDelay();
    });
    // Either direction of swipe reveals the same actions.
    swipe->setDirection(platform::ui::SwipeDirection::Left | platform::ui::SwipeDirection::Right);
    cell->addGestureRecognizer(swipe);
    cell->prepareActionsView();
    return cell;
}

// Only valid once the cell is owned by a shared pointer, which create() ensures.
std::shared_ptr<CommentCell> CommentCell::self() {
    return std::static_pointer_cast<CommentCell>(shared_from_this());
}

// Builds the cover and the actions view but does not show them; showActions() adds the cover to
// the table. The cover's tap has the cell as its gesture delegate, so the filters below decide
// which taps hide the actions.
void CommentCell::prepareActionsView() {
    foregroundView_ = std::make_shared<View>();
    foregroundView_->setAutoresizingMask(Autoresizing::FlexibleAll);
    foregroundView_->setBackgroundColor(Color::clear());
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    tap->addTarget(self(), &CommentCell::hideActions);
    tap->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self()));
    foregroundView_->addGestureRecognizer(tap);

    // Starts at the cell's bounds at creation; relocateActions() sets the real frame each time the
    // actions show or the cell lays out.
    actionsView_ = std::make_shared<View>(bounds());
    actionsView_->setBackgroundColor(Color::clear());

    // actionsView_ must already exist here, because makeActionButton() adds each button to it.
    quoteButton_ = makeActionButton("quote", "Цитировать", &CommentCell::quote);
    answerButton_ = makeActionButton("answer", "Ответить", &CommentCell::answer);

    // Answer on the left, Quote on the right, equal gaps at both ends and between them.
    const float width = bounds().width();
    const float height = actionsView_->bounds().height();
    // One third of the width the two buttons leave free. For example a 320-point row with buttons
    // 100 and 80 wide gives (320 - 180) / 3 = 46.67, rounded to 47: Answer spans 47 to 147, Quote
    // spans 193 to 273, which leaves gaps of 47, 46 and 47.
    const float gap =
        roundHalfAway((width - utils::width(*quoteButton_) - utils::width(*answerButton_)) / 3);
    utils::setLeft(*answerButton_, gap);
    // Centres vertically: a 44-point row and a 30-point button give a top of 7.
    utils::setTop(*answerButton_, roundHalfAway((height - utils::height(*answerButton_)) / 2));
    utils::setRight(*quoteButton_, width - gap);
    utils::setTop(*quoteButton_, roundHalfAway((height - utils::height(*quoteButton_)) / 2));

    foregroundView_->addSubview(actionsView_);
}

// On a tablet the image name gets "_ipad", and the highlighted image is that name plus "_active".
// The frame takes the normal image's size, or 0 by 0 when that image does not load, in which case
// the button cannot be tapped.
std::shared_ptr<Button> CommentCell::makeActionButton(const char* imageName, const char* label,
                                                      void (CommentCell::*action)()) {
    const std::string name = std::string(imageName) + (utils::isTabletIdiom() ? "_ipad" : "");
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    const auto normal = SharedImages::named(name);
    button->setImage(normal, ControlState::Normal);
    button->setImage(SharedImages::named(name + "_active"), ControlState::Highlighted);
    button->setFrame(
        Rect(0, 0, normal ? normal->size().width : 0, normal ? normal->size().height : 0));
    button->setAccessibilityLabel(std::string(label));  // the images carry no words
    button->addTarget(self(), action, ControlEvent::TouchUpInside);
    // Flexible margins on all four sides keep the button where the gap layout put it while the
    // actions view is resized.
    button->setAutoresizingMask(
        Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
        Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
    actionsView_->addSubview(button);
    return button;
}

// ---- content ------------------------------------------------------------------------------------

void CommentCell::updateWithComment(const PostServerEntity& comment) {
    setStyledText(comment.commentString());
}

void CommentCell::setGray(bool gray) {
    styledTextContentView()->setBackgroundColor(gray ? Color::fromWhite(kGrayLevel, 1.0f)
                                                     : Color::white());
}

// After the base layout, moves the actions so that they follow the cell's new frame while they
// show.
void CommentCell::layoutSubviews() {
    StyledTextTableViewCell::layoutSubviews();
    relocateActions();
}

// ---- actions ------------------------------------------------------------------------------------

bool CommentCell::actionsShown() const {
    // False before prepareActionsView() and while the cover is out of any view.
    return foregroundView_ && foregroundView_->superview() != nullptr;
}

// Held weakly, so a cell released before the next run-loop turn shows nothing.
void CommentCell::showActionsAfterDelay() {
    std::weak_ptr<CommentCell> weak = self();
    utils::performAfterRunLoop([weak] {
        if (auto cell = weak.lock()) cell->showActions();
    });
}

// The cell's superview is taken as the table. This does nothing if the actions already show or the
// cell is in no view. The delegate is told before the cover appears. The cover starts transparent
// over the table's bounds and is placed before relocateActions(), so the conversion works inside
// one view hierarchy.
void CommentCell::showActions() {
    auto table = superview();
    if (actionsShown() || !table) return;
    if (auto listener = delegate()) listener->commentCellDidShowActions(*this);
    foregroundView_->setAlpha(0);
    foregroundView_->setFrame(table->bounds());
    table->addSubview(foregroundView_);
    relocateActions();
    auto text = styledTextContentView();
    auto foreground = foregroundView_;
    View::animate(kActionsAnimationDuration, [text, foreground] {
        text->setAlpha(0);
        foreground->setAlpha(1);
    });
}

// The completion removes the cover whatever the finished flag says. It holds the cover strongly,
// so the cover is removed even if the cell is gone, but only a live cell tells its delegate.
void CommentCell::hideActions() {
    if (!actionsShown()) return;
    auto text = styledTextContentView();
    auto foreground = foregroundView_;
    std::weak_ptr<CommentCell> weak = self();
    View::animate(
        kActionsAnimationDuration,
        [text, foreground] {
            text->setAlpha(1);
            foreground->setAlpha(0);
        },
        [weak, foreground](bool) {
            foreground->removeFromSuperview();
            auto cell = weak.lock();
            if (!cell) return;
            if (auto listener = cell->delegate()) listener->commentCellDidHideActions(*cell);
        });
}

// Converts the cell's bounds into the cover's coordinates. The null check covers layouts that run
// before prepareActionsView(); foregroundView_ is set before actionsView_, so the cover exists
// whenever this gets past the check.
void CommentCell::relocateActions() {
    if (!actionsView_) return;
    actionsView_->setFrame(foregroundView_->convertRectFromView(bounds(), this));
}

// Starts the fade-out before telling the delegate, so the delegate gets the cell while the actions
// are still disappearing.
void CommentCell::quote() {
    hideActions();
    if (auto listener = delegate()) listener->commentCellDidTapAtQuote(*this);
}

void CommentCell::answer() {
    hideActions();
    if (auto listener = delegate()) listener->commentCellDidTapAtAnswer(*this);
}

// ---- links and quote boxes ----------------------------------------------------------------------

void CommentCellDelegate::commentCellDidTapLink(CommentCell&, const std::string& url) {
    // The default answer: opens the address with no controller to push from and a default screen
    // context.
    ArticleViewController::openUrl(url, nullptr, ScreenContext());
}

void CommentCell::openCommentLink(const std::string& url) {
    if (auto listener = delegate()) listener->commentCellDidTapLink(*this, url);
}

// The clear view covers the link's frame. Its tap holds the cell weakly and casts weak_from_this()
// back to CommentCell, so a tap after the cell is gone does nothing.
platform::ui::ViewPtr CommentCell::viewForLink(platform::ui::StyledTextView&,
                                               const std::string& url, const std::string&,
                                               const Rect& frame) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(Color::clear());
    view->addGestureRecognizer(
        BlockTapGestureRecognizer::withAction([weak = weak_from_this(), url] {
            if (auto cell = std::static_pointer_cast<CommentCell>(weak.lock()))
                cell->openCommentLink(url);
        }));
    return view;
}

// Quote blocks, which carry a background colour, get a filled rounded box with a grey outline. The
// path is added once for the fill and again for the stroke.
bool CommentCell::shouldDrawBackgroundForTextBlock(platform::ui::StyledTextView&,
                                                   const platform::text::TextBlock& block,
                                                   const Rect& frame,
                                                   platform::graphics::GraphicsContext& context,
                                                   const platform::text::StyledTextLayout&) {
    if (block.backgroundColor) {
        const auto path = platform::graphics::Path::roundedRect(frame, kQuoteCornerRadius);
        context.setFillColor(colorOf(*block.backgroundColor));
        context.addPath(path);
        context.fillPath();
        context.addPath(path);
        context.setStrokeColor(kQuoteOutline);
        context.strokePath();
    }
    // The box above is the only background a text block gets.
    return false;
}

// ---- gestures -----------------------------------------------------------------------------------

bool CommentCell::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) {
    // Only the tap on the cover may begin.
    return recognizer.view() == foregroundView_;
}

bool CommentCell::shouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) {
    // The cover's tap never blocks other recognizers, and none block it.
    return true;
}

bool CommentCell::shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                     const platform::ui::Touch& touch) {
    // Touches on other views pass through. A touch on the cover is located in the actions view,
    // where the button frames live, and is refused over either button so that the button alone
    // handles it.
    if (recognizer.view() != foregroundView_) return true;
    const auto location = touch.locationInView(actionsView_.get());
    return !answerButton_->frame().contains(location) && !quoteButton_->frame().contains(location);
}

}  // namespace kalvani
