/*
 * Places the tablet composer's panel for portrait and landscape, and offers a way to present the
 * forum login over a given screen on a tablet.
 */
#include "community/composer/ipad_comment_view_controller.h"

#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

// Tablet tops and screen widths: a 540-wide panel gets left 114 in portrait and 242 in landscape.
constexpr float kPortraitTop = 280;
constexpr float kLandscapeTop = 110;
constexpr float kPortraitWidth = 768;
constexpr float kLandscapeWidth = 1024;

}  // namespace

std::shared_ptr<IpadCommentViewController> IpadCommentViewController::fromNib(
    const ScreenContext& context) {
    return std::make_shared<IpadCommentViewController>(
        context, utils::classNameOf<IpadCommentViewController>());
}

IpadCommentViewController::IpadCommentViewController(ScreenContext context,
                                                     std::optional<std::string> nibName)
    : CommentViewController(std::move(context), std::move(nibName)) {}

void IpadCommentViewController::updateToOrientation(bool landscape) {
    placeContentView(landscape ? kLandscapeTop : kPortraitTop,
                     landscape ? kLandscapeWidth : kPortraitWidth);
}

void IpadCommentViewController::showLoginWithRootViewControler(
    const ScreenContext& context, const platform::ui::ViewControllerPtr& root) {
    // Nothing opens without a root. The login is the settings screen limited to its login part,
    // with an empty delegate, presented with animation.
    if (!root) return;
    auto login = communityScreens().makeSettingsViewController(
        context, /*showOnlyLogin=*/true, std::weak_ptr<SettingsViewControllerDelegate>());
    root->presentModalViewController(login, /*animated=*/true);
}

}  // namespace kalvani
