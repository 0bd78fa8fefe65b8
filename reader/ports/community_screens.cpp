#include "reader/ports/community_screens.h"

#include <mutex>

#include "platform/ui/table_view.h"
#include "reader/chrome/custom_view_controller.h"

namespace kalvani {

namespace {

// The settings screen's height in a popover, and the width of the stand-in's.
constexpr float kSettingsPopoverHeight = 510;
constexpr float kStandInPopoverWidth = 320;

// A plain screen with a title, standing in for one the community layer has not handed in.
platform::ui::ViewControllerPtr standIn(const char* title) {
    auto controller = std::make_shared<CustomViewController>();
    controller->setTitle(std::string(title));
    return controller;
}

// The Live screen's stand-in: a plain screen whose refresh does nothing.
class StandInLiveScreen : public CustomViewController, public LiveScreen {
  public:
    StandInLiveScreen() { setTitle(std::string("Live")); }
    platform::ui::ViewControllerPtr viewController() override { return shared_from_this(); }
    void refresh() override {}
};

// The settings screen's stand-in, as tall in a popover as the settings screen.
platform::ui::ViewControllerPtr standInSettings() {
    auto controller = standIn("Настройки");
    controller->setContentSizeForViewInPopover({kStandInPopoverWidth, kSettingsPopoverHeight});
    return controller;
}

// An empty comments panel: a view whose first subview is an empty table.
class StandInCommentsPanel : public CommentsPanel {
  public:
    StandInCommentsPanel() : controller_(std::make_shared<platform::ui::ViewController>()) {
        const auto& view = controller_->view();
        auto table = std::make_shared<platform::ui::TableView>(view->bounds());
        table->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                   platform::ui::Autoresizing::FlexibleHeight);
        view->addSubview(table);
    }
    platform::ui::ViewControllerPtr viewController() override { return controller_; }
    void prepareWithThreadId(std::int64_t) override {}
    void reloadLastPage() override {}
    void cancel() override {}
    void reportScrollPosition() override {}

  private:
    platform::ui::ViewControllerPtr controller_;
};

class StandInSharingPopup : public SharingPopup {
  public:
    void show() override {}
    void close() override {}
};

CommunityScreens& installed() {
    static CommunityScreens screens{
        [](const ScreenContext&) { return std::make_shared<StandInLiveScreen>(); },
        [](const ScreenContext&, bool, std::weak_ptr<SettingsViewControllerDelegate>) {
            return standInSettings();
        },
        [] {},
        [](const ScreenContext&, std::weak_ptr<CommentsViewControllerDelegate>) {
            return std::make_shared<StandInCommentsPanel>();
        },
        [](const ScreenContext&, platform::ui::ViewControllerPtr,
           std::weak_ptr<CommentViewControllerDelegate>, std::int64_t, std::string) {},
        [](const ScreenContext&, std::shared_ptr<News>) {
            return std::make_shared<StandInSharingPopup>();
        },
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
    if (screens.makeCommentsPanel) current.makeCommentsPanel = std::move(screens.makeCommentsPanel);
    if (screens.showCommentComposer)
        current.showCommentComposer = std::move(screens.showCommentComposer);
    if (screens.makeSharingView) current.makeSharingView = std::move(screens.makeSharingView);
}

}  // namespace kalvani
