/*
 * Drives a pull-to-load footer below a table's rows through three states. The owner reports drags,
 * releases and finished reloads; each report compares the pull distance with viewHeight and moves
 * the footer between Idle, Armed and Loading. Entering Loading grows the table's bottom inset by
 * viewHeight and asks the client to reload. tableViewReloadFinished or the destructor takes that
 * inset back. relocateView puts the view at the content's end again after the content size
 * changes.
 */
#include "platform/ui/load_more_footer.h"

#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace platform::ui {

namespace {

const char* const kIdleText = "Потяните, чтобы загрузить ещё";
const char* const kArmedText = "Отпустите, чтобы загрузить";
const char* const kLoadingText = "Загрузка…";

}  // namespace

// A negative height is stored as 0. Without a table the view is built but never added, and every
// later call that locks the table does nothing.
LoadMoreFooter::LoadMoreFooter(const std::shared_ptr<TableView>& table, float viewHeight,
                               std::weak_ptr<LoadMoreFooterClient> client)
    : table_(table),
      viewHeight_(viewHeight > 0 ? viewHeight : 0),
      client_(std::move(client)),
      view_(std::make_shared<View>()),
      statusLabel_(std::make_shared<Label>()),
      activityIndicator_(
          std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray)) {
    view_->setBackgroundColor(std::nullopt);
    view_->setOpaque(false);
    view_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    statusLabel_->setFont(graphics::Font::boldSystemFont(13));
    statusLabel_->setTextColor(Color::darkGray());
    statusLabel_->setBackgroundColor(std::nullopt);
    statusLabel_->setTextAlignment(TextAlignment::Center);
    statusLabel_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    statusLabel_->setText(kIdleText);
    activityIndicator_->setAutoresizingMask(Autoresizing::FlexibleRightMargin);
    view_->addSubview(statusLabel_);
    view_->addSubview(activityIndicator_);
    if (table) table->addSubview(view_);
    relocateView();
}

LoadMoreFooter::~LoadMoreFooter() {
    // Only the Loading state added the inset, so only then is it taken back.
    if (state_ == LoadMoreFooterState::Loading) {
        if (auto table = table_.lock()) {
            EdgeInsets insets = table->contentInset();
            insets.bottom -= viewHeight_;
            table->setContentInset(insets);
        }
    }
    if (view_->superview()) view_->removeFromSuperview();
}

bool LoadMoreFooter::isViewVisible() const {
    return !view_->isHidden();
}

void LoadMoreFooter::setViewVisible(bool visible) {
    view_->setHidden(!visible);
}

float LoadMoreFooter::pullDistance() const {
    auto table = table_.lock();
    if (!table) return 0;
    // Example: a maximum offset y of 500 and an offset y of 560 give 60, which arms a footer 50
    // high.
    return table->contentOffset().y - table->maximumContentOffset().y;
}

void LoadMoreFooter::setState(LoadMoreFooterState state) {
    state_ = state;
    switch (state) {
        case LoadMoreFooterState::Idle:
            statusLabel_->setText(kIdleText);
            activityIndicator_->stopAnimating();
            break;
        case LoadMoreFooterState::Armed:
            statusLabel_->setText(kArmedText);
            break;
        case LoadMoreFooterState::Loading:
            statusLabel_->setText(kLoadingText);
            activityIndicator_->startAnimating();
            break;
    }
}

void LoadMoreFooter::tableViewScrolled() {
    auto table = table_.lock();
    // Scrolling while loading, or with no finger down (for example while the table decelerates),
    // leaves the state alone.
    if (!table || !isViewVisible() || state_ == LoadMoreFooterState::Loading ||
        !table->isDragging())
        return;
    bool armed = pullDistance() > viewHeight_;
    // The label is set only when the state actually changes.
    if (armed != (state_ == LoadMoreFooterState::Armed)) {
        setState(armed ? LoadMoreFooterState::Armed : LoadMoreFooterState::Idle);
    }
}

void LoadMoreFooter::tableViewReleased() {
    auto table = table_.lock();
    if (!table || !isViewVisible() || state_ == LoadMoreFooterState::Loading) return;
    // The test is strict, so a pull of exactly viewHeight does not load.
    if (!(pullDistance() > viewHeight_)) {
        if (state_ == LoadMoreFooterState::Armed) setState(LoadMoreFooterState::Idle);
        return;
    }
    // The state turns Loading before the client is called, so a nested scrolled or released call
    // returns early and the client is asked only once.
    setState(LoadMoreFooterState::Loading);
    EdgeInsets insets = table->contentInset();
    insets.bottom += viewHeight_;
    table->setContentInset(insets);
    if (auto client = client_.lock()) client->loadMoreFooterReloadTable(*this);
}

void LoadMoreFooter::tableViewReloadFinished() {
    // Calling this while not loading leaves the inset unchanged, but still resets to Idle and
    // moves the view.
    if (state_ == LoadMoreFooterState::Loading) {
        if (auto table = table_.lock()) {
            EdgeInsets insets = table->contentInset();
            insets.bottom -= viewHeight_;
            table->setContentInset(insets);
        }
    }
    setState(LoadMoreFooterState::Idle);
    relocateView();
}

void LoadMoreFooter::relocateView() {
    auto table = table_.lock();
    if (!table) return;
    float width = table->bounds().size.width;
    view_->setFrame(Rect(0, table->contentSize().height, width, viewHeight_));
    // With viewHeight 60, the 20-high label and spinner sit at y 20; the spinner stays 25 from the
    // left edge.
    statusLabel_->setFrame(Rect(0, (viewHeight_ - 20) / 2, width, 20));
    activityIndicator_->setFrame(Rect(25, (viewHeight_ - 20) / 2, 20, 20));
}

}  // namespace platform::ui
