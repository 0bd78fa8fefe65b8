#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/view.h"

namespace platform::ui {

class ActivityIndicatorView;
class Label;
class PullToRefreshHeader;
class ScrollView;

// The owner of a pull-to-refresh header: it starts the refresh and answers two questions.
class PullToRefreshHeaderDelegate {
  public:
    virtual ~PullToRefreshHeaderDelegate() = default;
    // The user pulled far enough and let go: start refreshing.
    virtual void pullToRefreshHeaderDidTriggerRefresh(PullToRefreshHeader& header) = 0;
    // Whether a refresh runs already (then pulling does not arm the header).
    virtual bool pullToRefreshHeaderIsLoading(PullToRefreshHeader& header) = 0;
    // When the content was last refreshed; nothing when never (the default).
    virtual std::optional<Date> pullToRefreshHeaderLastUpdated(PullToRefreshHeader&) {
        return std::nullopt;
    }
};

enum class PullToRefreshState { Normal, Pulling, Loading };

// A header that lies directly above a table's content (frame y = minus its height, usually as
// tall as the table) and refreshes the table when the user pulls the content down past it.
//
// The owner passes on its scroll view's scrollViewDidScroll and scrollViewDidEndDragging, and
// tells the header when the refresh finished. States and their texts:
// - Normal, "Потяни для обновления…": at rest, or pulled no more than kTriggerDistance.
// - Pulling, "Отпусти для обновления…": while dragging, pulled more than kTriggerDistance (the
//   content offset above -kTriggerDistance) and the delegate is not loading.
// - Loading, "Загрузка…": released while pulled more than kTriggerDistance and the delegate was
//   not loading: the delegate's refresh is triggered (once), and the scroll view keeps a top
//   inset of kLoadingInset (set in a 0.2 s animation), so the header stays in view.
// When loading finishes, the top inset goes back to 0 (and the content to the top unless a
// finger holds it) in a 0.3 s animation, and the header is Normal again.
// Below the state text, the last-update line: "Обновлялись: " and the delegate's date in the
// short date and time styles, or an empty line when there was no update; it is read again when
// the delegate is set, when loading finishes, and on refreshLastUpdatedDate(). The line's text
// is made when the header comes into view (or lastUpdatedLabel() is asked for).
class PullToRefreshHeader : public View {
  public:
    static constexpr float kTriggerDistance = 65;
    static constexpr float kLoadingInset = 60;

    explicit PullToRefreshHeader(const Rect& frame);
    ~PullToRefreshHeader() override;

    std::shared_ptr<PullToRefreshHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PullToRefreshHeaderDelegate> delegate);

    PullToRefreshState state() const { return state_; }
    // The state text and the last-update line, and the spinner shown while loading.
    const std::shared_ptr<Label>& statusLabel();
    const std::shared_ptr<Label>& lastUpdatedLabel();
    const std::shared_ptr<ActivityIndicatorView>& activityIndicator();

    // Reads the delegate's date again and rewrites the last-update line.
    void refreshLastUpdatedDate();

    // Told by the owner.
    void scrollViewDidScroll(ScrollView& scrollView);
    void scrollViewDidEndDragging(ScrollView& scrollView);
    void scrollViewDataSourceDidFinishLoading(ScrollView& scrollView);

    void didMoveToSuperview() override;
    void layoutSubviews() override;
    std::string className() const override { return "PullToRefreshHeader"; }
    std::string description() const override;

  private:
    void attachViews();
    void setState(PullToRefreshState state);
    bool delegateIsLoading();
    // Whether the header shows: the scroll view it heads is pulled below its top.
    bool inView() const;
    void writeLastUpdatedLine();

    std::weak_ptr<PullToRefreshHeaderDelegate> delegate_;
    PullToRefreshState state_ = PullToRefreshState::Normal;
    std::shared_ptr<Label> statusLabel_;
    std::shared_ptr<Label> lastUpdatedLabel_;
    std::shared_ptr<ActivityIndicatorView> activityIndicator_;
    std::optional<Date> lastUpdated_;
    bool lineWritten_ = true;  // the last-update line holds lastUpdated_
};

using PullToRefreshHeaderPtr = std::shared_ptr<PullToRefreshHeader>;

}  // namespace platform::ui
