/*
 * Specializes the news list for top posts: its rows come from the local model's top posts and
 * paging uses the top thread source. Each time the screen appears, and after every rotation, the
 * navigation bar's title view and right button are rebuilt, so the logo matches the current
 * orientation. The settings button is loaded from its interface file with this controller as
 * owner. showSettings presents the settings screen made by communityScreens() with this controller
 * as its delegate, and settingsViewControllerDone dismisses it.
 */
#include "reader/news_list/top_news_view_controller.h"

#include "core/local_model.h"
#include "core/util/analytics.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

// The portrait and landscape logos, chosen through utils::landscape() in updateLogo.
constexpr const char* kLogo = "navbar_logo";
constexpr const char* kLogoLandscape = "navbar_logo_landscape";
constexpr const char* kSettingsButtonFile = "SettingsButton";
// The logo stands for the site's name where the screen is read out.
constexpr const char* kLogoLabel = "Kalvani";

}  // namespace

TopNewsViewController::TopNewsViewController(ScreenContext context,
                                             std::optional<std::string> nibName)
    : NewsViewController(std::move(context), std::move(nibName)) {}

std::shared_ptr<TopNewsViewController> TopNewsViewController::fromNib(
    const ScreenContext& context) {
    // The interface file is named after the class, so this is "TopNewsViewController".
    return std::make_shared<TopNewsViewController>(context,
                                                   utils::classNameOf<TopNewsViewController>());
}

void TopNewsViewController::viewWillAppear(bool animated) {
    NewsViewController::viewWillAppear(animated);
    // Each appearance is counted as a "Top" page view.
    Analytics::trackPageView("Top");
    updateLogo();
}

void TopNewsViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation fromOrientation) {
    NewsViewController::didRotateFromInterfaceOrientation(fromOrientation);
    updateLogo();
}

std::vector<std::shared_ptr<Post>> TopNewsViewController::postsArray() {
    auto model = context().localModel();
    // Without a local model the list is empty, and because it cannot be empty, reloadData shows
    // the spinner until the warning has been shown.
    return model ? model->topPosts() : std::vector<std::shared_ptr<Post>>{};
}

std::optional<ThreadSource> TopNewsViewController::currentSource() {
    return ThreadSource::topSource();
}

void TopNewsViewController::updateLogo() {
    auto logo = std::make_shared<platform::ui::ImageView>(
        platform::graphics::Bitmap::imageNamed(utils::landscape() ? kLogoLandscape : kLogo));
    logo->setAccessibilityLabel(std::string(kLogoLabel));
    navigationItem()->setTitleView(logo);
    // A new button view is loaded on every call, with this controller as the interface file's
    // owner.
    auto button = utils::fromNib<platform::ui::View>(kSettingsButtonFile, shared_from_this());
    navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(button));
}

void TopNewsViewController::showSettings() {
    auto navigation = navigationController();
    if (!navigation) return;
    // showOnlyLogin=false asks for the full settings screen; its delegate is this controller,
    // whose settingsViewControllerDone closes it.
    auto settings = communityScreens().makeSettingsViewController(
        context(), /*showOnlyLogin=*/false,
        std::dynamic_pointer_cast<SettingsViewControllerDelegate>(shared_from_this()));
    navigation->presentModalViewController(settings, /*animated=*/true);
}

void TopNewsViewController::settingsViewControllerDone() {
    // The settings screen is dismissed from the same navigation controller that presented it.
    if (auto navigation = navigationController())
        navigation->dismissModalViewControllerAnimated(/*animated=*/true);
}

}  // namespace kalvani
