#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view_controller.h"

namespace kalvani {

// Told when the settings screen is done (the top-news list closes it).
class SettingsViewControllerDelegate {
  public:
    virtual ~SettingsViewControllerDelegate() = default;
    virtual void settingsViewControllerDone() = 0;
};

// The screens and services of the community layer that the reading screens open. The reading
// layer cannot name the community classes (the layers depend one way), so the community layer
// hands in how to make them, once, before the application starts (registerCommunityScreens()
// in community/, called by the program and the screen tests). Until then each maker gives a
// plain stand-in screen, so that the reading layer runs on its own.
struct CommunityScreens {
    // The Live screen, root of the phone's fourth tab.
    std::function<platform::ui::ViewControllerPtr()> makeLiveViewController;
    // The settings screen; with showOnlyLogin only its login part (the forum login).
    std::function<platform::ui::ViewControllerPtr(
        bool showOnlyLogin, std::weak_ptr<SettingsViewControllerDelegate> delegate)>
        makeSettingsViewController;
    // Hands the sharing kit the application's sharing configuration.
    std::function<void()> configureSharing;
};

// The makers in use (stand-ins for those not handed in).
const CommunityScreens& communityScreens();
// Replaces the makers that `screens` holds; empty ones keep what was there.
void setCommunityScreens(CommunityScreens screens);

}  // namespace kalvani
