/*
 * Registers the community screens for the reader. First, the interface files of each community
 * area are registered. Then a CommunityScreens table of factory functions is filled and handed to
 * setCommunityScreens. Each factory builds its screen from an interface file and passes along the
 * caller's context and the weakly held delegate.
 */
#include "community/community_screens.h"

#include "community/comments/comments_interface.h"
#include "community/comments/comments_view_controller.h"
#include "community/composer/comment_view_controller.h"
#include "community/composer/composer_interface.h"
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

// These run before any factory below is used, since each screen loads from an interface file
// registered here.
void registerInterfaceFiles() {
    registerLiveInterfaceFiles();
    registerPopupsInterfaceFiles();
    registerLoginInterfaceFiles();
    registerSettingsInterfaceFiles();
    registerSharingInterfaceFiles();
    registerCommentsInterfaceFiles();
    registerComposerInterfaceFiles();
}

}  // namespace

void registerCommunityScreens() {
    registerInterfaceFiles();

    CommunityScreens screens;
    screens.makeLiveViewController = [](const ScreenContext& context) {
        return LiveViewController::fromNib(context);
    };
    screens.makeSettingsViewController =
        [](const ScreenContext& context, bool showOnlyLogin,
           std::weak_ptr<SettingsViewControllerDelegate> delegate) {
            auto settings = SettingsViewController::fromNib(context);
            // The login-only mode and the delegate are set right after the screen is made, before
            // the caller gets it.
            settings->setShowOnlyLogin(showOnlyLogin);
            settings->setDelegate(std::move(delegate));
            return std::static_pointer_cast<platform::ui::ViewController>(settings);
        };
    screens.configureSharing = [] {
        // Sharing is configured only when the reader calls this function, not during registration.
        platform::services::SharingKit::setConfiguration(std::make_shared<SharingConfigurator>());
    };
    screens.makeSharingView = [](const ScreenContext& context,
                                 std::shared_ptr<News> news) -> std::shared_ptr<SharingPopup> {
        return ArticleSharingView::sharingViewWithNews(context, std::move(news));
    };
    screens.makeCommentsPanel = [](const ScreenContext& context,
                                   std::weak_ptr<CommentsViewControllerDelegate> delegate) {
        auto panel = CommentsViewController::fromNib(context);
        panel->setDelegate(std::move(delegate));
        // The panel is returned through its CommentsPanel interface, which is how the article page
        // drives it.
        return std::shared_ptr<CommentsPanel>(panel);
    };
    screens.showCommentComposer = [](const ScreenContext& context,
                                     platform::ui::ViewControllerPtr root,
                                     std::weak_ptr<CommentViewControllerDelegate> delegate,
                                     std::int64_t threadId, std::string initialText) {
        // The thread id is cast to unsigned for the composer, as prepareWithThreadId does for the
        // manager.
        CommentViewController::showWithRootViewController(context, root, std::move(delegate),
                                                          static_cast<std::uint64_t>(threadId),
                                                          std::move(initialText));
    };
    // The table is moved into the registry once, after every entry is set.
    setCommunityScreens(std::move(screens));
}

}  // namespace kalvani
