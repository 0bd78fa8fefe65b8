#include "community/community_screens.h"

#include "community/live/live_interface.h"
#include "community/live/live_view_controller.h"
#include "community/login/login_interface.h"
#include "community/popups/popups_interface.h"
#include "community/settings/settings_interface.h"
#include "community/settings/settings_view_controller.h"
#include "community/sharing/article_sharing_view.h"
#include "community/sharing/sharing_configurator.h"
#include "community/sharing/sharing_interface.h"
#include "platform/services/sharing_kit.h"
#include "reader/ports/community_screens.h"

namespace kalvani {

namespace {

void registerInterfaceFiles() {
    registerLiveInterfaceFiles();
    registerPopupsInterfaceFiles();
    registerLoginInterfaceFiles();
    registerSettingsInterfaceFiles();
    registerSharingInterfaceFiles();
}

}  // namespace

void registerCommunityScreens() {
    registerInterfaceFiles();

    CommunityScreens screens;
    screens.makeLiveViewController = [] { return LiveViewController::fromNib(); };
    screens.makeSettingsViewController =
        [](bool showOnlyLogin, std::weak_ptr<SettingsViewControllerDelegate> delegate) {
            auto settings = SettingsViewController::fromNib();
            settings->setShowOnlyLogin(showOnlyLogin);
            settings->setDelegate(std::move(delegate));
            return std::static_pointer_cast<platform::ui::ViewController>(settings);
        };
    screens.configureSharing = [] {
        platform::services::SharingKit::setConfiguration(std::make_shared<SharingConfigurator>());
    };
    screens.makeSharingView = [](std::shared_ptr<News> news) -> std::shared_ptr<SharingPopup> {
        return ArticleSharingView::sharingViewWithNews(std::move(news));
    };
    setCommunityScreens(std::move(screens));
}

}  // namespace kalvani
