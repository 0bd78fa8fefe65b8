#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "reader/slider/slider_protocols.h"

namespace platform::ui {
class PanGestureRecognizer;
}

namespace kalvani {

// Shows one page controller at a time, which its data source supplies by index, and lets the
// reader drag sideways to the previous or the next page.
//
// While the finger drags, a loading view of the data source slides in from the side where the
// page lies; on release the move completes (the sign of the release velocity agrees with the
// direction the drag started in, or is 0) or is cancelled. A completed move builds the new page
// behind the loading view, which then fades out over 0.5 s. No drag starts while a loading view
// is on screen, outside the pages, or where the page refuses it (shouldBeginSliding).
//
// The current page is owned and gets its appearance and rotation calls from the slider (it is not
// a child in the navigation stack: the slider's navigation item is the one the bar shows). The data
// source and the delegate are not owned; the data source outlives the slider. Main thread only.
class SliderViewController : public platform::ui::ViewController,
                             public SliderItemViewControllerDelegate,
                             public platform::ui::GestureRecognizerDelegate {
  public:
    // The drag in progress: direction 1 towards the next page, 0 towards the previous one;
    // startPoint the finger's x in the slider's view when it began.
    struct State {
        int direction = 1;
        float startPoint = 0;
    };

    // How long the loading view takes to fade out once the new page is in place.
    static constexpr double kFadeDuration = 0.5;

    explicit SliderViewController(std::optional<std::string> nibName = std::nullopt);
    ~SliderViewController() override;

    std::shared_ptr<SliderViewControllerDataSource> dataSource() const {
        return dataSource_.lock();
    }
    // Set before the view loads (with currentControllerIndex).
    void setDataSource(std::weak_ptr<SliderViewControllerDataSource> dataSource);
    std::shared_ptr<SliderViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SliderViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The page count of the last reload (the loading variant adds its virtual last page).
    virtual int controllersCount() const { return controllersCount_; }
    int currentControllerIndex() const { return currentControllerIndex_; }
    void setCurrentControllerIndex(int index) { currentControllerIndex_ = index; }
    const platform::ui::ViewControllerPtr& currentController() const { return currentController_; }
    const platform::ui::ViewPtr& loadingView() const { return loadingView_; }
    const State& state() const { return state_; }

    // Reads the count again, covers the slider with a fresh loading view and builds the page at
    // the current index (kept within the pages). The item shown until now keeps its place: when
    // the data source tells what its items are and still lists that one, the current index
    // moves to where the list now holds it (a page sorted in above it, older ones pruned). A new
    // page built in place of the one shown is told to take over from it (takeOverFromPage).
    void reloadData();

    // ---- life cycle: the inherited steps, then the same call to the current page ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;

    // ---- the drag ----
    void handlePanGesture(platform::ui::PanGestureRecognizer& recognizer);
    bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer,
        platform::ui::GestureRecognizer& other) override;

    // ---- SliderItemViewControllerDelegate ----
    // The current page finished loading: it shows on the next turn of the run loop.
    void sliderItemViewControllerDidFinishLoading(SliderItemViewController& page) override;

    // +1 for direction 1, -1 for direction 0; any other direction raises "error" /
    // "unknown direction".
    static int indexChangeByState(const State& state);

  protected:
    // Replaces the current page by the one `change` pages away (0: the same index again).
    virtual void changeCurrentControllerWithIndexChange(int change);
    // Completes a drag: the page leaves, the loading view covers the slider.
    virtual void finishLoadingViewMove();
    // The stored count, without the virtual page of the loading variant.
    int storedControllersCount() const { return controllersCount_; }

  private:
    void listenPanGesture();
    void findCurrentItemAgain();
    void readControllersCount();
    void loadingViewFromDataSourceAtIndex(int index);
    void currentControllerFromDataSource();
    void removeCurrentController();
    void removeLoadingView();
    void showCurrentController();
    void currentControllerDidShown(const platform::ui::ViewPtr& loadingView);
    void changeCurrentControllerByState();
    float loadingViewStartPositionByState() const;
    State stateByRecognizer(platform::ui::PanGestureRecognizer& recognizer) const;
    void panRecognizerDidStart(platform::ui::PanGestureRecognizer& recognizer);
    void panRecognizerChanged(platform::ui::PanGestureRecognizer& recognizer);
    void panRecognizerDidFinish(platform::ui::PanGestureRecognizer& recognizer);
    void cancelLoadingViewMove();
    void afterCancelLoadingViewMove(const platform::ui::ViewPtr& loadingView);
    SliderItemViewController* currentPage() const;
    std::shared_ptr<SliderViewController> self();
    void cleanup();

    std::weak_ptr<SliderViewControllerDataSource> dataSource_;
    std::weak_ptr<SliderViewControllerDelegate> delegate_;
    int controllersCount_ = 0;
    int currentControllerIndex_ = 0;
    platform::ui::ViewControllerPtr currentController_;
    // What the data source said the current page's item is when the page was built.
    std::optional<std::int64_t> currentItemId_;
    platform::ui::ViewPtr loadingView_;
    State state_;
    // A drag moves the views (set between its start and its release).
    bool dragging_ = false;
    std::shared_ptr<platform::ui::PanGestureRecognizer> panRecognizer_;
};

}  // namespace kalvani
