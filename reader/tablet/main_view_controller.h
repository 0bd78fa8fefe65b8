#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_observation.h"
#include "platform/ui/popover_controller.h"
#include "platform/ui/view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"
#include "reader/ports/shows_login.h"
#include "reader/slider/slider_protocols.h"
#include "reader/tablet/ipad_slider_view_controller.h"
#include "reader/tablet/sections_view_controller.h"

namespace kalvani {

class BottomPanelView;
class Post;

// The tablet's one screen, root of its navigation controller: the news of the current section
// as a magazine (the pager in the container view), a top bar, and a bottom panel with the
// section list, refresh and settings buttons and the loading indicator. The section list and
// the settings screen open in popovers, which a rotation closes; "Live!" lays the Live screen
// over the magazine. A tapped item opens the article slider, whose data source this screen is.
// Made from the interface file "MainViewController". Main thread only.
class MainViewController : public platform::ui::ViewController,
                           public platform::ui::PopoverControllerDelegate,
                           public SettingsViewControllerDelegate,
                           public SectionsViewControllerDelegate,
                           public IpadSliderViewContorllerDelegate,
                           public SliderWithLoadingViewControllerDataSource,
                           public ShowsLogin {
  public:
    // Space between the container and the screen laid over it, on every side.
    static constexpr float kForegroundOutset = 2;

    // Prefer fromNib(), which also makes the pager and starts observing the update cycle.
    explicit MainViewController(ScreenContext context,
                                std::optional<std::string> nibName = std::nullopt);
    static std::shared_ptr<MainViewController> fromNib(const ScreenContext& context);

    // What the screen was handed when it was made (the screens it opens get it too).
    const ScreenContext& context() const { return context_; }

    const std::shared_ptr<platform::ui::View>& topBarView() const { return topBarView_; }
    const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<BottomPanelView>& bottomPanel() const { return bottomPanel_; }
    const std::shared_ptr<IpadSliderViewController>& sliderViewController() const {
        return sliderViewController_;
    }
    const platform::ui::ViewControllerPtr& foregroundViewController() const {
        return foregroundViewController_;
    }
    const platform::ui::PopoverControllerPtr& currentPopover() const { return currentPopover_; }
    int currentSection() const { return currentSection_; }

    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override;

    // ---- the news ----
    // The stored posts of the current section.
    std::vector<std::shared_ptr<Post>> posts();
    // The pager shows posts() (whether more can load first); the loading indicator stops.
    void reloadData();
    void synchronizerLoaded();
    void synchronizerStarted();
    // The refresh button: the Live screen's refresh while it is in front, else an update.
    void refresh();
    // The next page of the current section's source (nothing for favourites).
    void loadMore();
    void ipadSliderViewControllerLoadMore() override;
    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override;

    // ---- popovers ----
    void sections(platform::ui::View& sender);
    void settings(platform::ui::View& sender);
    // The login-only settings screen in a popover from the settings button.
    void showLogin() override;
    // Shows the controller in a popover pointing down at the sender; answers the controller.
    platform::ui::ViewControllerPtr showPopover(const platform::ui::ViewControllerPtr& controller,
                                                platform::ui::View& sender);
    void dismissPopover();
    void popoverControllerDidDismissPopover(platform::ui::PopoverController&) override;
    void settingsViewControllerDone() override;
    void sectionsViewControllerDidSelectSection(int section) override;

    // ---- the screen over the magazine ----
    void showForeground(const platform::ui::ViewControllerPtr& controller);
    void hideForeground();

    // ---- the article slider's data source ----
    int sliderViewControllerControllersCount() override;
    platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(
        SliderViewController& slider, int index) override;
    platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int index) override;
    // The thread id of the pager's item at `index` (none for a blank item).
    std::optional<std::int64_t> sliderViewControllerItemIdAtIndex(int index) override;
    void loadNextPage() override;
    bool isNextPageAvailable() override;
    std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

  private:
    void setUp();
    std::shared_ptr<MainViewController> self();

    ScreenContext context_;
    std::shared_ptr<platform::ui::View> topBarView_;
    std::shared_ptr<platform::ui::View> containerView_;
    std::shared_ptr<BottomPanelView> bottomPanel_;
    std::shared_ptr<IpadSliderViewController> sliderViewController_;
    platform::ui::ViewControllerPtr foregroundViewController_;
    platform::ui::PopoverControllerPtr currentPopover_;
    int currentSection_ = 0;
    std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate_;
    platform::NotificationObservation updates_;
};

}  // namespace kalvani
