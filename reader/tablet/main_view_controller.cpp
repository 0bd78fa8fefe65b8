/*
 * Runs the tablet screen. setUp builds the pager, reloadData feeds it the current section's posts,
 * and the screen answers the pager's taps and load requests. The article slider's data-source
 * calls are served from the pager's own list, so an article's index is its item's place in the
 * magazine. Update-cycle notifications start the bottom panel's loading indicator and, when an
 * update finishes, reload the list. The open popover and the screen laid over the magazine are
 * tracked in currentPopover_ and foregroundViewController_; showForeground takes down any earlier
 * overlay first, and a rotation closes the popover.
 */
#include "reader/tablet/main_view_controller.h"

#include <algorithm>

#include "core/local_model.h"
#include "core/news.h"
#include "core/news_section.h"
#include "core/post.h"
#include "core/synchronizer.h"
#include "core/thread_source.h"
#include "core/update_notifications.h"
#include "core/util/utils.h"
#include "platform/ui/navigation_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/slider/loading_page_view.h"
#include "reader/tablet/bottom_panel_view.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::InterfaceOrientation;
using platform::ui::ViewControllerPtr;

}  // namespace

MainViewController::MainViewController(ScreenContext context, std::optional<std::string> nibName)
    : ViewController(std::move(nibName)), context_(std::move(context)) {}

std::shared_ptr<MainViewController> MainViewController::fromNib(const ScreenContext& context) {
    // setUp runs only after make_shared, because it calls shared_from_this, which needs an owning
    // shared_ptr to exist already.
    auto controller =
        std::make_shared<MainViewController>(context, utils::classNameOf<MainViewController>());
    controller->setUp();
    return controller;
}

void MainViewController::setUp() {
    sliderViewController_ = IpadSliderViewController::fromNib();
    sliderViewController_->setDelegate(self());
    std::weak_ptr<MainViewController> weak = self();
    // The closures hold the screen weakly, so they do not keep it alive, and a notification that
    // arrives after it is gone does nothing.
    updates_.observe(kNotificationUpdateFinished, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->synchronizerLoaded();
    });
    updates_.observe(kNotificationUpdateStarted, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->synchronizerStarted();
    });
}

std::shared_ptr<MainViewController> MainViewController::self() {
    return std::static_pointer_cast<MainViewController>(shared_from_this());
}

bool MainViewController::setOutlet(const std::string& name,
                                   const platform::ui::InterfaceObject& object) {
    // Outlets named here are kept and answer true. Any other name goes to the base class.
    if (name == "topBarView") {
        topBarView_ = object.view();
    } else if (name == "containerView") {
        containerView_ = object.view();
    } else if (name == "bottomPanel") {
        bottomPanel_ = object.as<BottomPanelView>();
    } else {
        return ViewController::setOutlet(name, object);
    }
    return true;
}

// ---- life cycle
// -----------------------------------------------------------------------------------

void MainViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The pager fills the container and resizes with it. Without a container outlet the pager is
    // never added, but the list is still loaded.
    if (containerView_) {
        const auto& pager = sliderViewController_->view();
        pager->setFrame(containerView_->bounds());
        pager->setAutoresizingMask(platform::ui::Autoresizing::FlexibleAll);
        containerView_->addSubview(pager);
    }
    reloadData();
}

void MainViewController::viewDidUnload() {
    // Outlets are released before the base class unloads the view.
    topBarView_ = nullptr;
    containerView_ = nullptr;
    bottomPanel_ = nullptr;
    ViewController::viewDidUnload();
}

void MainViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // The pager's controller is not added as a child, so its appearance and rotation calls are
    // passed on by hand. Here it moves back to its saved page.
    sliderViewController_->viewWillAppear(animated);
    // Favourites may have changed on an article page.
    if (currentSection_ == NewsSectionFavorites) reloadData();
}

void MainViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    sliderViewController_->viewWillDisappear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, /*animated=*/true);
}

void MainViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                          double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // The pager saves its centre page now and returns to it in didRotateFromInterfaceOrientation.
    sliderViewController_->willRotateToInterfaceOrientation(orientation, duration);
    if (foregroundViewController_)
        foregroundViewController_->willRotateToInterfaceOrientation(orientation, duration);
    // Any open popover is closed as the rotation begins.
    dismissPopover();
}

void MainViewController::didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation) {
    ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    sliderViewController_->didRotateFromInterfaceOrientation(fromOrientation);
    // The screen over the magazine lays itself out for the new width too (Live loads its page
    // again).
    if (foregroundViewController_)
        foregroundViewController_->didRotateFromInterfaceOrientation(fromOrientation);
}

bool MainViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) {
    return true;
}

// ---- the news
// -------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Post>> MainViewController::posts() {
    auto model = context_.localModel();
    if (!model) return {};
    // Top and favourites come from their own lists, with no prefix or date filter.
    if (currentSection_ == NewsSectionTop) return model->topPosts();
    if (currentSection_ == NewsSectionFavorites) return model->favoritePosts();
    const auto prefix = model->prefixBySection(currentSection_);
    // Older posts than the oldest stored news are left out, so that the sources' pages meet;
    // Cydia has a source of its own and keeps all of its posts.
    const std::optional<platform::Date> floor =
        currentSection_ == NewsSectionCydia ? std::nullopt : model->firstNotTopNewsDate();
    // A post is kept when its prefix matches (or the section has none) and it has no timestamp or
    // one not before the floor. A post stamped exactly at the floor is kept, and one stamped
    // earlier is dropped.
    return utils::where(model->posts(), [&](const std::shared_ptr<Post>& post) {
        if (prefix && post->prefix() != prefix) return false;
        if (!floor) return true;
        const auto timestamp = post->timestamp();
        return !timestamp || !(*timestamp < *floor);
    });
}

void MainViewController::reloadData() {
    auto synchronizer = context_.updateCycle();
    const auto source = ThreadSource::sourceBySection(currentSection_);
    // canLoadMore is set first because setNews decides from it whether to pad the last page.
    // Without an update cycle, nothing more can load.
    sliderViewController_->setCanLoadMore(synchronizer && synchronizer->canLoadMore(source));
    sliderViewController_->setNews(utils::select(
        posts(), [](const std::shared_ptr<Post>& post) { return News::createWithPost(*post); }));
    // Stops the indicator that synchronizerStarted turned on.
    if (bottomPanel_) bottomPanel_->stopLoading();
}

void MainViewController::synchronizerLoaded() {
    // The pager is reloaded before the article slider is told, so its count and items already
    // include the new page when the slider asks.
    reloadData();
    if (auto delegate = delegate_.lock())
        delegate->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
}

void MainViewController::synchronizerStarted() {
    if (bottomPanel_) bottomPanel_->startLoading();
}

void MainViewController::refresh() {
    // While a screen lies over the magazine, only the Live screen has a refresh, and any other
    // overlay makes the button do nothing.
    if (foregroundViewController_) {
        if (auto live = std::dynamic_pointer_cast<LiveScreen>(foregroundViewController_))
            live->refresh();
        return;
    }
    if (auto synchronizer = context_.updateCycle()) synchronizer->update();
}

void MainViewController::loadMore() {
    if (auto synchronizer = context_.updateCycle())
        synchronizer->loadMore(ThreadSource::sourceBySection(currentSection_));
}

void MainViewController::ipadSliderViewControllerLoadMore() {
    loadMore();
}

void MainViewController::newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) {
    const auto& list = sliderViewController_->news();
    // The item is found by pointer. Its index in the pager's list, blank padding included, is the
    // index the slider's data-source methods below read.
    const auto found = std::find(list.begin(), list.end(), news);
    auto navigation = navigationController();
    // An item no longer in the list, or a missing navigation controller, opens nothing.
    if (found == list.end() || !navigation) return;
    auto slider = std::make_shared<ArticleSliderViewController>();
    slider->setDataSource(self());
    slider->setCurrentControllerIndex(static_cast<int>(found - list.begin()));
    navigation->pushViewController(slider, /*animated=*/true);
}

// ---- popovers
// -------------------------------------------------------------------------------------

void MainViewController::sections(platform::ui::View& sender) {
    auto list = SectionsViewController::fromNib();
    showPopover(list, sender);
    list->setSelectedSection(currentSection_);
}

void MainViewController::settings(platform::ui::View& sender) {
    showPopover(
        communityScreens().makeSettingsViewController(context_, /*showOnlyLogin=*/false, self()),
        sender);
}

void MainViewController::showLogin() {
    // The login popover points at the settings button, so without the panel or the button nothing
    // opens.
    if (!bottomPanel_ || !bottomPanel_->settingsButton()) return;
    showPopover(
        communityScreens().makeSettingsViewController(context_, /*showOnlyLogin=*/true, self()),
        *bottomPanel_->settingsButton());
}

ViewControllerPtr MainViewController::showPopover(const ViewControllerPtr& controller,
                                                  platform::ui::View& sender) {
    // A sender off screen has nowhere for the popover to point at.
    if (!controller || !sender.superview() || !sender.window()) return controller;
    // The section list gets this screen as its delegate here; the settings screen was handed it
    // when it was made.
    if (auto list = std::dynamic_pointer_cast<SectionsViewController>(controller))
        list->setDelegate(self());
    auto popover = std::make_shared<platform::ui::PopoverController>(controller);
    popover->setDelegate(self());
    popover->presentPopoverFromRect(sender.frame(), sender.superview(),
                                    platform::ui::PopoverArrowDirection::Down,
                                    /*animated=*/true);
    // Kept so dismissPopover, a rotation or a section choice can close it.
    currentPopover_ = popover;
    return controller;
}

void MainViewController::dismissPopover() {
    if (currentPopover_) currentPopover_->dismissPopoverAnimated(/*animated=*/true);
    // Cleared whether or not a popover was open.
    currentPopover_ = nullptr;
}

void MainViewController::popoverControllerDidDismissPopover(platform::ui::PopoverController&) {
    // A popover closed from outside dismissPopover is forgotten here.
    currentPopover_ = nullptr;
}

void MainViewController::settingsViewControllerDone() {
    dismissPopover();
}

void MainViewController::sectionsViewControllerDidSelectSection(int section) {
    if (section == NewsSectionLive) {
        // The magazine behind keeps its section (and the list its check mark).
        showForeground(communityScreens().makeLiveViewController(context_));
        dismissPopover();
        return;
    }
    // Any overlay is removed and the pager goes back to its first page before the section changes
    // and its list is loaded.
    hideForeground();
    sliderViewController_->scrollToBegin();
    currentSection_ = section;
    dismissPopover();
    reloadData();
}

// ---- the screen over the magazine
// -----------------------------------------------------------------

void MainViewController::showForeground(const ViewControllerPtr& controller) {
    // Only one screen lies over the magazine at a time: the earlier one is taken down first. With
    // no controller or no container, nothing is shown after that.
    hideForeground();
    if (!controller || !containerView_) return;
    foregroundViewController_ = controller;
    // A child of this screen: it finds the navigation controller (a link in Live opens its
    // article over the magazine, and Back returns to Live).
    addChildViewController(controller);
    const auto& overlay = controller->view();
    // The overlay is the container's frame grown by kForegroundOutset on each side. A container at
    // (10, 20) sized 300 by 400 gives an overlay at (8, 18) sized 304 by 404.
    const auto frame = containerView_->frame();
    overlay->setFrame(platform::graphics::Rect(
        frame.minX() - kForegroundOutset, frame.minY() - kForegroundOutset,
        frame.width() + 2 * kForegroundOutset, frame.height() + 2 * kForegroundOutset));
    overlay->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                 platform::ui::Autoresizing::FlexibleHeight);
    view()->addSubview(overlay);
    // The magazine is covered: it need not be drawn or read out meanwhile.
    containerView_->setHidden(true);
    // The screen goes through its appearance (the Live screen checks for a broadcast then).
    controller->beginAppearanceTransition(/*appearing=*/true, /*animated=*/false);
    // Shown without animation, so the appearance transition opens and closes at once.
    controller->endAppearanceTransition();
}

void MainViewController::hideForeground() {
    // The field is emptied first, so showForeground's call finds nothing on the next pass and a
    // second hide returns at once.
    auto controller = std::exchange(foregroundViewController_, nullptr);
    if (!controller) return;
    // The magazine is uncovered before the overlay leaves.
    if (containerView_) containerView_->setHidden(false);
    controller->beginAppearanceTransition(/*appearing=*/false, /*animated=*/false);
    // viewIfLoaded avoids loading a view only to remove it.
    if (const auto& overlay = controller->viewIfLoaded()) overlay->removeFromSuperview();
    controller->endAppearanceTransition();
    removeChildViewController(controller);
}

// ---- the article slider's data source
// -------------------------------------------------------------

int MainViewController::sliderViewControllerControllersCount() {
    // The count is the pager's list, blank items included, matching the indexes
    // newsItemViewDidTapAtNews hands out.
    return static_cast<int>(sliderViewController_->news().size());
}

ViewControllerPtr MainViewController::sliderViewControllerControllerAtIndex(SliderViewController&,
                                                                            int index) {
    const auto& list = sliderViewController_->news();
    // An index outside the list gives no controller.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    auto page = ArticleViewController::fromNib(context_);
    page->updateWithNews(list[static_cast<std::size_t>(index)]->copy());
    return page;
}

platform::ui::ViewPtr MainViewController::sliderViewControllerLoadingViewAtIndex(int) {
    // Every index gets a newly made loading view.
    return LoadingPageView::fromNib();
}

std::optional<std::int64_t> MainViewController::sliderViewControllerItemIdAtIndex(int index) {
    const auto& list = sliderViewController_->news();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<std::size_t>(index)]->threadId();
}

void MainViewController::loadNextPage() {
    // The article slider's request for the next page goes the same way as the pager's.
    loadMore();
}

bool MainViewController::isNextPageAvailable() {
    // More is available exactly when reloadData last told the pager it could load more.
    return sliderViewController_->canLoadMore();
}

}  // namespace kalvani
