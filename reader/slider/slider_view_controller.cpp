/*
 * Shows one page of a data source at a time and slides to a neighbouring page with a pan. When a
 * drag starts, the neighbour's loading view is fetched and placed just off-screen, and the drag
 * moves it together with the current page. When the finger lifts, either the move completes and
 * the neighbour's page is built under the loading view, or both views return to their places. A
 * page that is not loaded yet starts loading and reports when it is done; the loading view then
 * fades out on top of it. Appearance and rotation calls are passed on to the current page, and
 * reloadData rebuilds the page, finding the shown item again by its id.
 */
#include "reader/slider/slider_view_controller.h"

#include <cstdlib>

#include "core/util/utils.h"
#include "platform/foundation/exception.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::InterfaceOrientation;
using platform::ui::PanGestureRecognizer;
using platform::ui::View;
using platform::ui::ViewControllerPtr;
using platform::ui::ViewPtr;

// ---- construction ------------------------------------------------------------------------------

SliderViewController::SliderViewController(std::optional<std::string> nibName)
    : ViewController(std::move(nibName)) {}

// Clears the page's delegate link and drops the page and the loading view, as viewDidUnload does.
SliderViewController::~SliderViewController() {
    cleanup();
}

void SliderViewController::setDataSource(std::weak_ptr<SliderViewControllerDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
}

// Requires the slider to be owned by a std::shared_ptr, since shared_from_this throws otherwise.
// The weak links handed to animations and the delegate links come from here.
std::shared_ptr<SliderViewController> SliderViewController::self() {
    return std::static_pointer_cast<SliderViewController>(shared_from_this());
}

// Null when no page is shown or when the controller does not adopt SliderItemViewController.
SliderItemViewController* SliderViewController::currentPage() const {
    return dynamic_cast<SliderItemViewController*>(currentController_.get());
}

// Direction 1 (a leftward or still swipe) means the next page and direction 0 the previous one;
// stateByRecognizer produces only these two values.
int SliderViewController::indexChangeByState(const State& state) {
    if (state.direction == 1) return 1;
    if (state.direction == 0) return -1;
    throw platform::Exception("error", "unknown direction");
}

// ---- life cycle --------------------------------------------------------------------------------

void SliderViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The recognizer is attached first; reloadData then needs the loaded view to hold the loading
    // view and the page.
    listenPanGesture();
    reloadData();
}

void SliderViewController::viewDidUnload() {
    cleanup();
    // Dropped so that the next viewDidLoad attaches a fresh recognizer to the new view, instead of
    // returning early in listenPanGesture.
    panRecognizer_.reset();
    ViewController::viewDidUnload();
}

void SliderViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The page's appearance calls are passed on by hand: each begin here is matched by an end in
    // viewDidAppear or viewDidDisappear.
    if (currentController_) currentController_->beginAppearanceTransition(true, animated);
}

void SliderViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (currentController_) currentController_->endAppearanceTransition();
}

void SliderViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (currentController_) currentController_->beginAppearanceTransition(false, animated);
}

void SliderViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    if (currentController_) currentController_->endAppearanceTransition();
}

void SliderViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                            double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    if (currentController_)
        currentController_->willRotateToInterfaceOrientation(orientation, duration);
}

void SliderViewController::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
    ViewController::didRotateFromInterfaceOrientation(from);
    if (currentController_) currentController_->didRotateFromInterfaceOrientation(from);
}

void SliderViewController::cleanup() {
    // The page may outlive the slider, so its delegate link is cleared first and it reports to no
    // one.
    if (auto* page = currentPage()) page->setSliderItemDelegate({});
    currentController_.reset();
    removeLoadingView();
    dragging_ = false;
}

// ---- reload ------------------------------------------------------------------------------------

void SliderViewController::reloadData() {
    // A drag under way loses its loading view: it moves nothing more.
    dragging_ = false;
    // The page shown until now stays alive until the page built in its place took over.
    const ViewControllerPtr previous = currentController_;
    // Runs before the count is read, so that the clamp in readControllersCount applies to the
    // index of the item's new place.
    findCurrentItemAgain();
    readControllersCount();
    // The loading view covers the spot until the rebuilt page shows, and while it is up it refuses
    // drags.
    loadingViewFromDataSourceAtIndex(currentControllerIndex_);
    // A change of 0 rebuilds the page at the same index.
    changeCurrentControllerWithIndexChange(0);
    auto* replaced = dynamic_cast<SliderItemViewController*>(previous.get());
    // Only a controller different from the previous one takes over; a data source that returns the
    // same controller needs no handover.
    if (auto* page = currentPage(); page && replaced && previous != currentController_)
        page->takeOverFromPage(*replaced);
}

void SliderViewController::findCurrentItemAgain() {
    auto source = dataSource();
    if (!source || !currentItemId_) return;
    // The place nearest the old index, should the list hold the item twice.
    std::optional<int> found;
    const int count = source->sliderViewControllerControllersCount();
    for (int index = 0; index < count; ++index) {
        if (source->sliderViewControllerItemIdAtIndex(index) != currentItemId_) continue;
        // Example: old index 5 and the item at 2 and 7 give distances 3 and 2, so 7 wins. With the
        // item at 3 and 7, both distances are 2 and the strict comparison keeps the first found,
        // 3.
        if (!found ||
            std::abs(index - currentControllerIndex_) < std::abs(*found - currentControllerIndex_))
            found = index;
    }
    // An item the list no longer holds leaves the index, kept within the pages, as it is.
    if (found) currentControllerIndex_ = *found;
}

void SliderViewController::readControllersCount() {
    auto source = dataSource();
    // A negative count from the data source counts as 0.
    controllersCount_ = source ? std::max(0, source->sliderViewControllerControllersCount()) : 0;
    // Kept within the pages the data source builds: a list that shrank under the slider leaves
    // it on its last page, not on the virtual page of the loading variant, where no page would
    // show and the loading view would refuse every drag.
    if (controllersCount_ == 0) {
        currentControllerIndex_ = 0;
    } else if (currentControllerIndex_ >= controllersCount_) {
        // Example: index 7 with a list that shrank to 4 pages gives index 3.
        currentControllerIndex_ = controllersCount_ - 1;
    }
    if (currentControllerIndex_ < 0) currentControllerIndex_ = 0;
}

void SliderViewController::loadingViewFromDataSourceAtIndex(int index) {
    // Any earlier loading view goes first, so the slider holds at most one.
    removeLoadingView();
    auto source = dataSource();
    if (!source) return;
    loadingView_ = source->sliderViewControllerLoadingViewAtIndex(index);
    if (!loadingView_) return;
    loadingView_->setFrame(view()->bounds());
    // Added last, so it lies over the page view, which currentControllerFromDataSource inserts at
    // index 0.
    view()->addSubview(loadingView_);
    if (auto* loading = dynamic_cast<SliderLoadingView*>(loadingView_.get()))
        loading->sliderLoadingViewDidAppear();
}

void SliderViewController::removeLoadingView() {
    if (loadingView_) loadingView_->removeFromSuperview();
    loadingView_.reset();
}

// ---- changing the page -------------------------------------------------------------------------

void SliderViewController::changeCurrentControllerWithIndexChange(int change) {
    if (currentController_) {
        // The page leaves: it completes its disappearance (one that a completed drag began),
        // or disappears now (a reload while it showed).
        using Appearance = platform::ui::ViewController::AppearanceState;
        const Appearance appearance = currentController_->appearanceState();
        if (appearance == Appearance::Appearing || appearance == Appearance::Appeared)
            currentController_->beginAppearanceTransition(false, false);
        currentController_->endAppearanceTransition();
    }
    removeCurrentController();
    // The index moves by -1, 0 or +1 before the new page is asked for.
    currentControllerIndex_ += change;
    currentControllerFromDataSource();
    if (auto* page = currentPage()) {
        // A loaded page fades in at once. Otherwise it starts loading and
        // sliderItemViewControllerDidFinishLoading shows it later, with the loading view staying
        // up until then.
        if (page->isLoaded()) {
            showCurrentController();
        } else {
            page->startLoading();
        }
    }
    // Told only when a page was built; a failed build notifies no one.
    if (auto listener = delegate(); listener && currentController_)
        listener->sliderViewControllerDidChangeCurrentController(*this, *currentController_,
                                                                 currentControllerIndex_);
}

void SliderViewController::removeCurrentController() {
    if (!currentController_) return;
    // viewIfLoaded avoids loading a view only to remove it.
    if (const auto& pageView = currentController_->viewIfLoaded()) pageView->removeFromSuperview();
    if (auto* page = currentPage()) page->setSliderItemDelegate({});
    currentController_.reset();
    // The id goes with the page; currentControllerFromDataSource sets it again for the next one.
    currentItemId_.reset();
}

void SliderViewController::currentControllerFromDataSource() {
    auto source = dataSource();
    // Without a data source, pages or a valid index, no page is built and any loading view stays
    // in place.
    if (!source || controllersCount() < 1 || currentControllerIndex_ < 0 ||
        currentControllerIndex_ >= storedControllersCount()) {
        return;
    }
    auto page = source->sliderViewControllerControllerAtIndex(*this, currentControllerIndex_);
    auto* item = dynamic_cast<SliderItemViewController*>(page.get());
    // A controller that does not adopt SliderItemViewController is not kept, which leaves the
    // slider without a page.
    if (!item) return;
    currentController_ = page;
    currentItemId_ = source->sliderViewControllerItemIdAtIndex(currentControllerIndex_);
    // This link is how the page's finished loading reaches
    // sliderItemViewControllerDidFinishLoading.
    item->setSliderItemDelegate(std::static_pointer_cast<SliderItemViewControllerDelegate>(self()));
    const auto& pageView = page->view();
    // The page fills the slider and follows its size, for example through a rotation.
    pageView->setFrame(view()->bounds());
    pageView->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                  platform::ui::Autoresizing::FlexibleHeight);
    view()->insertSubview(pageView, 0);
}

void SliderViewController::showCurrentController() {
    if (!currentController_) return;
    // This animated begin is matched by the end in currentControllerDidShown.
    currentController_->beginAppearanceTransition(true, true);
    ViewPtr loading = loadingView_;
    std::weak_ptr<SliderViewController> weak = self();
    // The loading view fades to alpha 0 over kFadeDuration; if the slider is released before the
    // fade ends, nothing is done afterwards.
    View::animate(
        kFadeDuration,
        [loading] {
            if (loading) loading->setAlpha(0);
        },
        [weak, loading](bool) {
            if (auto slider = weak.lock()) slider->currentControllerDidShown(loading);
        });
}

void SliderViewController::currentControllerDidShown(const ViewPtr& loadingView) {
    // A reload or a drag may have put another loading view up meanwhile: that one stays.
    if (loadingView && loadingView == loadingView_) removeLoadingView();
    if (currentController_) currentController_->endAppearanceTransition();
}

void SliderViewController::sliderItemViewControllerDidFinishLoading(
    SliderItemViewController& page) {
    // A page that finishes after the slider has moved on is no longer current and is ignored.
    if (&page != currentPage()) return;
    std::weak_ptr<SliderViewController> weak = self();
    // Deferred until after the current pass of the run loop rather than shown inside the page's
    // own call.
    utils::performAfterRunLoop([weak] {
        if (auto slider = weak.lock()) slider->showCurrentController();
    });
}

// ---- whether a drag may start ------------------------------------------------------------------

void SliderViewController::listenPanGesture() {
    // Repeated calls add no second recognizer.
    if (panRecognizer_) return;
    panRecognizer_ = std::make_shared<PanGestureRecognizer>();
    panRecognizer_->addTarget(self(), &SliderViewController::handlePanGesture);
    // The slider is its own gesture delegate and decides below whether a drag may begin.
    panRecognizer_->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(self()));
    view()->addGestureRecognizer(panRecognizer_);
}

SliderViewController::State SliderViewController::stateByRecognizer(
    PanGestureRecognizer& recognizer) const {
    State state;
    // A rightward velocity reveals the page on the left, the previous one (direction 0); a zero or
    // leftward velocity means the next one (direction 1).
    state.direction = recognizer.velocityInView(viewIfLoaded().get()).x > 0 ? 0 : 1;
    state.startPoint = recognizer.locationInView(viewIfLoaded().get()).x;
    return state;
}

bool SliderViewController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // No drag is allowed while a loading view is up: during a move, during a fade, or while a page
    // is still loading.
    if (loadingView_) return false;
    auto* page = currentPage();
    if (!page) return false;
    const auto& pageView = currentController_->view();
    if (!page->shouldBeginSliding(recognizer.locationInView(pageView.get()))) return false;
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    if (!pan) return false;
    const int target = currentControllerIndex_ + indexChangeByState(stateByRecognizer(*pan));
    // Example: on the first page (index 0), a rightward drag targets -1 and is refused.
    return target >= 0 && target < controllersCount();
}

bool SliderViewController::shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                              GestureRecognizer&) {
    auto* page = currentPage();
    // The page's answer for its origin point decides: a page that refuses a slide there lets its
    // own gestures run alongside the pan.
    return page && !page->shouldBeginSliding(platform::graphics::Point{0, 0});
}

// ---- dragging ----------------------------------------------------------------------------------

void SliderViewController::handlePanGesture(PanGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
        case GestureRecognizerState::Began:
            panRecognizerDidStart(recognizer);
            break;
        case GestureRecognizerState::Changed:
            panRecognizerChanged(recognizer);
            break;
        case GestureRecognizerState::Ended:
            panRecognizerDidFinish(recognizer);
            break;
        case GestureRecognizerState::Cancelled:
        case GestureRecognizerState::Failed:
            // A drag the system took away returns the views as a cancelled move does, so that
            // no loading view stays on screen to refuse every later drag.
            if (dragging_) cancelLoadingViewMove();
            break;
        case GestureRecognizerState::Possible:
            break;
    }
}

float SliderViewController::loadingViewStartPositionByState() const {
    // Example: a view 320 points wide gives 320 for the next page (just off the right edge) and
    // -320 for the previous one.
    return utils::width(*viewIfLoaded()) * static_cast<float>(indexChangeByState(state_));
}

void SliderViewController::panRecognizerDidStart(PanGestureRecognizer& recognizer) {
    state_ = stateByRecognizer(recognizer);
    // The neighbour on the side the swipe heads toward supplies the loading view, which is then
    // moved just off that edge.
    loadingViewFromDataSourceAtIndex(currentControllerIndex_ + indexChangeByState(state_));
    if (loadingView_) utils::setLeft(*loadingView_, loadingViewStartPositionByState());
    dragging_ = true;
}

void SliderViewController::panRecognizerChanged(PanGestureRecognizer& recognizer) {
    if (!dragging_) return;
    // d is the finger's horizontal travel since the drag began.
    const float d = recognizer.locationInView(view().get()).x - state_.startPoint;
    const float start = loadingViewStartPositionByState();
    // The finger went away from the waiting loading view: nothing moves.
    if ((d > 0 && start > 0) || (d < 0 && start < 0)) return;
    // Example: width 320, heading for the next page, d = -100. The loading view sits at 220 and
    // the page at -100, reported to the page as -100 / 320 = -0.3125.
    if (loadingView_) utils::setLeft(*loadingView_, start + d);
    if (!currentController_) return;
    const auto& pageView = currentController_->view();
    utils::setLeft(*pageView, d);
    const float width = utils::width(*pageView);
    if (auto* page = currentPage())
        page->sliderItemViewControllerDidScrollWithValue(width > 0 ? utils::left(*pageView) / width
                                                                   : 0);
}

void SliderViewController::panRecognizerDidFinish(PanGestureRecognizer& recognizer) {
    if (!dragging_) return;
    const float vx = recognizer.velocityInView(view().get()).x;
    // The move completes when the release velocity still heads toward the target or is zero:
    // rightward or still for the previous page, leftward or still for the next. Any other release
    // cancels it.
    if ((vx >= 0 && state_.direction == 0) || (vx <= 0 && state_.direction == 1)) {
        finishLoadingViewMove();
    } else {
        cancelLoadingViewMove();
    }
}

void SliderViewController::finishLoadingViewMove() {
    dragging_ = false;
    // The page starts disappearing here; changeCurrentControllerWithIndexChange ends that
    // transition once the page is replaced.
    if (currentController_) currentController_->beginAppearanceTransition(false, true);
    ViewPtr loading = loadingView_;
    ViewPtr pageView = currentController_ ? currentController_->view() : nullptr;
    const platform::graphics::Rect bounds = view()->bounds();
    const float start = loadingViewStartPositionByState();
    std::weak_ptr<SliderViewController> weak = self();
    View::beginAnimations();
    if (loading) loading->setFrame(bounds);
    // The page slides a full width the other way, for the next page to -320 on a 320-point view,
    // while the loading view comes to fill the slider.
    if (pageView) utils::setLeft(*pageView, -start);
    View::setAnimationDidStop([weak](const std::string&, bool) {
        // The page is replaced by the neighbour, built under the loading view, only once the slide
        // has ended.
        if (auto slider = weak.lock()) slider->changeCurrentControllerByState();
    });
    View::commitAnimations();
    // Told right after the animation is committed, before the slide has finished.
    if (auto* loadingRole = dynamic_cast<SliderLoadingView*>(loading.get()))
        loadingRole->sliderLoadingViewDidAppear();
}

void SliderViewController::changeCurrentControllerByState() {
    changeCurrentControllerWithIndexChange(indexChangeByState(state_));
}

void SliderViewController::cancelLoadingViewMove() {
    dragging_ = false;
    ViewPtr loading = loadingView_;
    ViewPtr pageView = currentController_ ? currentController_->view() : nullptr;
    const float start = loadingViewStartPositionByState();
    std::weak_ptr<SliderViewController> weak = self();
    View::beginAnimations();
    // Both views go back: the loading view to its off-screen start and the page to 0.
    if (loading) utils::setLeft(*loading, start);
    if (pageView) utils::setLeft(*pageView, 0);
    View::setAnimationDidStop([weak, loading](const std::string&, bool) {
        if (auto slider = weak.lock()) slider->afterCancelLoadingViewMove(loading);
    });
    View::commitAnimations();
}

void SliderViewController::afterCancelLoadingViewMove(const ViewPtr& loadingView) {
    // Only the loading view this cancel moved is removed; one put up meanwhile stays.
    if (loadingView == loadingView_) removeLoadingView();
    // The page is told it is back at offset 0.
    if (auto* page = currentPage()) page->sliderItemViewControllerDidScrollWithValue(0);
}

}  // namespace kalvani
