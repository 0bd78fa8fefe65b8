#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace platform::ui {

class ActivityIndicatorView;
class Label;
class LoadMoreFooter;
class TableView;

// The owner of a load-more footer: asked to reload when the user pulls past the end.
class LoadMoreFooterClient {
  public:
    virtual ~LoadMoreFooterClient() = default;
    virtual void loadMoreFooterReloadTable(LoadMoreFooter& footer) = 0;
};

enum class LoadMoreFooterState { Idle, Armed, Loading };

// A view below the last row of a table that reloads the table's end when the user pulls the
// content up past it, and the manager that drives it.
//
// The footer adds its view to the table at creation, just below the content (y = content
// height, the table's width, `viewHeight` high; relocateView() puts it there again). The owner
// tells it what the table does:
// - tableViewScrolled(): while a finger drags, the footer is Armed ("Отпустите, чтобы загрузить")
// when
//   the content is pulled more than `viewHeight` past its end (the content offset beyond the
//   table's maximum offset), else Idle ("Потяните, чтобы загрузить ещё").
// - tableViewReleased(): when pulled that far: Loading ("Загрузка…", spinner), the table's bottom
//   inset grows by `viewHeight` so that the view stays in sight, and the client is asked to
//   reload (once).
// - tableViewReloadFinished(): a loading footer gives the inset back, becomes Idle and moves
//   its view below the (new) content.
// While the view is hidden (setViewVisible(false)) scrolling and releasing do nothing.
//
// The table and the client are weak; the footer takes its view out of the table when it goes.
class LoadMoreFooter {
  public:
    LoadMoreFooter(const std::shared_ptr<TableView>& table, float viewHeight,
                   std::weak_ptr<LoadMoreFooterClient> client);
    ~LoadMoreFooter();
    LoadMoreFooter(const LoadMoreFooter&) = delete;
    LoadMoreFooter& operator=(const LoadMoreFooter&) = delete;

    const std::shared_ptr<View>& view() const { return view_; }
    const std::shared_ptr<Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    float viewHeight() const { return viewHeight_; }
    LoadMoreFooterState state() const { return state_; }

    bool isViewVisible() const;
    void setViewVisible(bool visible);

    void tableViewScrolled();
    void tableViewReleased();
    void tableViewReloadFinished();
    void relocateView();

    // How far the content is pulled past its end now (0 or less when it is not).
    float pullDistance() const;

  private:
    void setState(LoadMoreFooterState state);

    std::weak_ptr<TableView> table_;
    float viewHeight_;
    std::weak_ptr<LoadMoreFooterClient> client_;
    std::shared_ptr<View> view_;
    std::shared_ptr<Label> statusLabel_;
    std::shared_ptr<ActivityIndicatorView> activityIndicator_;
    LoadMoreFooterState state_ = LoadMoreFooterState::Idle;
};

}  // namespace platform::ui
