#include "reader/ports/community_screens.h"

#include <mutex>

#include "reader/chrome/custom_view_controller.h"

namespace kalvani {

namespace {

// A plain screen with a title, standing in for one the community layer has not handed in.
platform::ui::ViewControllerPtr standIn(const char* title) {
    auto controller = std::make_shared<CustomViewController>();
    controller->setTitle(std::string(title));
    return controller;
}

CommunityScreens& installed() {
    static CommunityScreens screens{
        [] { return standIn("Live"); },
        [](bool, std::weak_ptr<SettingsViewControllerDelegate>) { return standIn("Настройки"); },
        [] {},
    };
    return screens;
}

}  // namespace

const CommunityScreens& communityScreens() {
    return installed();
}

void setCommunityScreens(CommunityScreens screens) {
    CommunityScreens& current = installed();
    if (screens.makeLiveViewController)
        current.makeLiveViewController = std::move(screens.makeLiveViewController);
    if (screens.makeSettingsViewController)
        current.makeSettingsViewController = std::move(screens.makeSettingsViewController);
    if (screens.configureSharing) current.configureSharing = std::move(screens.configureSharing);
}

}  // namespace kalvani
