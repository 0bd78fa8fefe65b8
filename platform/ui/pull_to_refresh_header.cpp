/*
 * Drives a pull-to-refresh header from the scroll events its owner passes on. scrollViewDidScroll
 * switches between Normal and Pulling while a finger drags; scrollViewDidEndDragging enters
 * Loading, widens the scroll view's top inset and triggers the delegate;
 * scrollViewDataSourceDidFinishLoading returns to Normal and removes the inset. Apart from the
 * constructor's first text, setState is where the status text and spinner change, and entering
 * Normal reads the delegate's date again. The date is kept in lastUpdated_ and turned into text
 * lazily, guarded by lineWritten_, once the header can be seen. The subviews are made in the
 * constructor but added by attachViews, which the accessors, layout and superview moves all call.
 */
#include "platform/ui/pull_to_refresh_header.h"

#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace platform::ui {

namespace {

constexpr double kLoadingInsetDuration = 0.2;
constexpr double kFinishDuration = 0.3;

const char* const kNormalText = "Потяни для обновления…";
const char* const kPullingText = "Отпусти для обновления…";
const char* const kRefreshLoadingText = "Загрузка…";
const char* const kLastUpdatedFormat = "Обновлялись: ";

const Color kTextColor = Color::fromBytes(87, 108, 137);

// Shared setup of both labels; they differ only in font. Flexible width with a flexible top margin
// ties each label to the header's bottom edge when the header is resized.
std::shared_ptr<Label> makeHeaderLabel(const graphics::Font& font) {
    auto label = std::make_shared<Label>();
    label->setFont(font);
    label->setTextColor(kTextColor);
    label->setShadowColor(Color::fromWhite(0.9f));
    label->setShadowOffset(Size{0, 1});
    label->setBackgroundColor(std::nullopt);
    label->setTextAlignment(TextAlignment::Center);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    return label;
}

}  // namespace

// lineWritten_ starts true, so the last-update label stays empty until a date is read. The
// layoutSubviews call below only sets frames: its attachViews returns early here.
PullToRefreshHeader::PullToRefreshHeader(const Rect& frame)
    : View(frame),
      statusLabel_(makeHeaderLabel(graphics::Font::boldSystemFont(13))),
      lastUpdatedLabel_(makeHeaderLabel(graphics::Font::systemFont(12))),
      activityIndicator_(
          std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray)) {
    setAutoresizingMask(Autoresizing::FlexibleWidth);
    setBackgroundColor(Color::fromBytes(226, 231, 237));
    activityIndicator_->setAutoresizingMask(Autoresizing::FlexibleTopMargin |
                                            Autoresizing::FlexibleRightMargin);
    statusLabel_->setText(kNormalText);
    layoutSubviews();
}

PullToRefreshHeader::~PullToRefreshHeader() = default;

void PullToRefreshHeader::attachViews() {
    // While the constructor runs, no shared_ptr owns the header yet, so weak_from_this is expired.
    // The subviews are then added on the first accessor call, layout or move to a superview
    // instead.
    if (weak_from_this().expired()) return;  // still being made
    for (const ViewPtr& view :
         {ViewPtr(statusLabel_), ViewPtr(lastUpdatedLabel_), ViewPtr(activityIndicator_)}) {
        // Checking the superview makes repeated calls do nothing, and takes back a subview that
        // was moved into another view.
        if (view->superview().get() != this) addSubview(view);
    }
}

void PullToRefreshHeader::didMoveToSuperview() {
    View::didMoveToSuperview();
    attachViews();
    // A header placed into a plain view, or into a scroll view that is already pulled down, writes
    // any pending line at once.
    if (inView()) writeLastUpdatedLine();
}

const std::shared_ptr<Label>& PullToRefreshHeader::statusLabel() {
    attachViews();
    return statusLabel_;
}

const std::shared_ptr<Label>& PullToRefreshHeader::lastUpdatedLabel() {
    attachViews();
    // Writes a pending line even out of view, so a caller reads the finished text and never a
    // stale one.
    writeLastUpdatedLine();
    return lastUpdatedLabel_;
}

const std::shared_ptr<ActivityIndicatorView>& PullToRefreshHeader::activityIndicator() {
    attachViews();
    return activityIndicator_;
}

void PullToRefreshHeader::layoutSubviews() {
    attachViews();
    Size size = bounds().size;
    // The texts sit at the bottom edge, the part that a pull brings into view first.
    statusLabel_->setFrame(Rect(0, size.height - 48, size.width, 20));
    // Example: a header 460 tall puts the status label at y 412, this label at y 430 and the
    // spinner at (25, 422), all measured up from the bottom edge.
    lastUpdatedLabel_->setFrame(Rect(0, size.height - 30, size.width, 20));
    activityIndicator_->setFrame(Rect(25, size.height - 38, 20, 20));
}

void PullToRefreshHeader::setDelegate(std::weak_ptr<PullToRefreshHeaderDelegate> delegate) {
    delegate_ = std::move(delegate);
    // Reads the new delegate's date at once; with no delegate, or one that has expired, the date
    // becomes empty.
    refreshLastUpdatedDate();
}

void PullToRefreshHeader::refreshLastUpdatedDate() {
    std::optional<Date> date;
    if (auto d = delegate()) date = d->pullToRefreshHeaderLastUpdated(*this);
    lastUpdated_ = date;
    // Marks the label text as out of date until writeLastUpdatedLine runs.
    lineWritten_ = false;
    // The line is written when it can be seen (the first date format of a process makes the
    // locale's formatter, which a list's first screen should not wait for).
    if (inView()) writeLastUpdatedLine();
}

bool PullToRefreshHeader::inView() const {
    // Above a scroll view's content, the header shows only while the content is pulled down.
    const auto parent = superview();
    if (!parent) return false;
    auto scrollView = std::dynamic_pointer_cast<ScrollView>(parent);
    // A parent that is not a scroll view counts as showing the header. For a scroll view, an
    // offset of y -1 already shows one point of it, and an offset of 0 shows none.
    return !scrollView || scrollView->contentOffset().y < 0;
}

void PullToRefreshHeader::writeLastUpdatedLine() {
    // Formats each date read at most once: later scrolls and accessor calls return here until
    // refreshLastUpdatedDate clears the flag.
    if (lineWritten_) return;
    lineWritten_ = true;
    // With no date the line is emptied rather than left holding an earlier date.
    lastUpdatedLabel_->setText(lastUpdated_ ? std::string(kLastUpdatedFormat) +
                                                  formatShortDateTime(*lastUpdated_)
                                            : std::string());
}

bool PullToRefreshHeader::delegateIsLoading() {
    auto d = delegate();
    // Without a delegate nothing is loading, so pulling can arm the header.
    return d && d->pullToRefreshHeaderIsLoading(*this);
}

void PullToRefreshHeader::setState(PullToRefreshState state) {
    state_ = state;
    switch (state) {
        case PullToRefreshState::Normal:
            statusLabel_->setText(kNormalText);
            activityIndicator_->stopAnimating();
            // Entering Normal also picks up the date of a refresh that just finished.
            refreshLastUpdatedDate();
            break;
        case PullToRefreshState::Pulling:
            statusLabel_->setText(kPullingText);
            break;
        case PullToRefreshState::Loading:
            statusLabel_->setText(kRefreshLoadingText);
            activityIndicator_->startAnimating();
            break;
    }
}

void PullToRefreshHeader::scrollViewDidScroll(ScrollView& scrollView) {
    // The first scroll that pulls the content below its top writes a pending last-update line.
    if (scrollView.contentOffset().y < 0) writeLastUpdatedLine();
    if (state_ == PullToRefreshState::Loading) {
        EdgeInsets insets = scrollView.contentInset();
        // Puts the loading inset back if something changed it while loading. The comparison avoids
        // setting an equal inset on every scroll.
        if (insets.top != kLoadingInset) {
            insets.top = kLoadingInset;
            scrollView.setContentInset(insets);
        }
        return;
    }
    // Only a finger changes the state; a deceleration or bounce back moving the offset leaves it
    // as it is.
    if (!scrollView.isDragging()) return;
    // Example: an offset of y -70 gives 70 > 65, so the header is armed; at y -65 it is not,
    // because the test is strict.
    bool armed = -scrollView.contentOffset().y > kTriggerDistance;
    if (state_ == PullToRefreshState::Pulling && !armed) {
        setState(PullToRefreshState::Normal);
    } else if (state_ == PullToRefreshState::Normal && armed && !delegateIsLoading()) {
        setState(PullToRefreshState::Pulling);
    }
}

void PullToRefreshHeader::scrollViewDidEndDragging(ScrollView& scrollView) {
    // Once Loading, later releases are ignored, so the delegate is triggered only once for each
    // refresh.
    if (state_ == PullToRefreshState::Loading) return;
    bool armed = -scrollView.contentOffset().y > kTriggerDistance;
    if (!armed || delegateIsLoading()) {
        // A release short of the trigger distance sends an armed header back to Normal without
        // triggering anything.
        if (state_ == PullToRefreshState::Pulling) setState(PullToRefreshState::Normal);
        return;
    }
    setState(PullToRefreshState::Loading);
    // A top inset of 60 makes the scroll view's minimum offset y -60, so content released at y -70
    // comes to rest with 60 points of the header still showing.
    View::animate(kLoadingInsetDuration, [&scrollView] {
        EdgeInsets insets = scrollView.contentInset();
        insets.top = kLoadingInset;
        scrollView.setContentInset(insets);
    });
    // Called after the state is set, so a delegate that asks for state() sees Loading.
    if (auto d = delegate()) d->pullToRefreshHeaderDidTriggerRefresh(*this);
}

void PullToRefreshHeader::scrollViewDataSourceDidFinishLoading(ScrollView& scrollView) {
    // Normal first: the scroll below must not find the header still loading.
    setState(PullToRefreshState::Normal);
    View::animate(kFinishDuration, [&scrollView] {
        EdgeInsets insets = scrollView.contentInset();
        insets.top = 0;
        scrollView.setContentInset(insets);
        Point offset = scrollView.contentOffset();
        // Content held by a finger, or already at or below its top, stays where it is; otherwise
        // setting the offset also stops a running deceleration.
        if (!scrollView.isDragging() && offset.y < 0)
            scrollView.setContentOffset(Point{offset.x, 0});
    });
}

std::string PullToRefreshHeader::description() const {
    // Example: a header at rest adds its status text inside single quotes.
    return describe("text = '" + statusLabel_->text() + "'");
}

}  // namespace platform::ui
