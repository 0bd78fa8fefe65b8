#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/login/login_view.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_model.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"

namespace kalvani {

class Settings;

// The settings screen: one grouped table of switches and buttons through which the user
// changes every preference of Settings, deletes the offline images, logs in to or out of the
// forum, opens the registration page and the three information popups. The phone shows it
// modally from the top-news list, the tablet in a popover of kPopoverHeight points.
//
// In login-only mode (showOnlyLogin, set before the view loads) the login popup opens over the
// screen at once and the screen is done as soon as that popup closes.
//
// The table reflects the stored settings and login at every rebuild: a switch that controls a
// dependent row inserts or deletes that row with a fade, a login, logout or image deletion
// rebuilds the whole table. Main thread only.
class SettingsViewController : public platform::ui::ViewController,
                               public platform::ui::TableViewDelegate,
                               public LoginViewDelegate {
  public:
    // The tablet's popover height.
    static constexpr float kPopoverHeight = 510.0f;
    // The fade-in of a popup laid over the screen.
    static constexpr double kPopupFadeInDuration = 0.3;
    // The forum's registration page, after the site's base address.
    static constexpr const char* kRegistrationPath = "/forum/register.php?styleid=36";

    // Sections of the table.
    enum Section { Images = 0, OfflineTexts, UpdateOnLaunch, Alignment, Push, Authorization, Info };

    explicit SettingsViewController(
        ScreenContext context,
        std::optional<std::string> nibName = std::string("SettingsViewController"));
    ~SettingsViewController() override;

    static std::shared_ptr<SettingsViewController> fromNib(const ScreenContext& context);

    // ---- properties ----
    const std::shared_ptr<platform::ui::TableModel>& model() const { return model_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<Settings>& settings() const { return settings_; }
    std::shared_ptr<SettingsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SettingsViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool showOnlyLogin() const { return showOnlyLogin_; }
    void setShowOnlyLogin(bool showOnlyLogin) { showOnlyLogin_ = showOnlyLogin; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(
        platform::ui::InterfaceOrientation orientation) override;
    // The width of the screen's view by kPopoverHeight.
    platform::graphics::Size contentSizeForViewInPopover() override;
    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;

    // ---- the table ----
    // The sectioned list of the current settings and login (headers, then rows).
    std::vector<platform::ui::TableModelItem> modelArray();
    // A new model from modelArray as the table's data source; the table reloads.
    void updateModel();
    // The model recompiles its rows from a fresh modelArray (the table is not reloaded).
    void updateModelInternal();
    // updateModelInternal, then the row at index 1 of the section fades in (show) or out.
    void showHideRow(bool show, int section);

    // Runs the tap of a button row; switch rows change by their switches only.
    void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;

    // ---- actions ----
    // Lays a popup over the screen's view and fades it in.
    void addPopupView(const platform::ui::ViewPtr& popup);
    void aboutTapped();
    void contactsTapped();
    void agreementTapped();
    void login();
    void logout();
    void clearCache();
    void registration();
    void done();

    void loadImageChanged(platform::ui::Switch& sender);
    void loadImageOnlyInWifiChanged(platform::ui::Switch& sender);
    void loadFullTextChanged(platform::ui::Switch& sender);
    void loadFullTextOnlyInWifiChanged(platform::ui::Switch& sender);
    void updateOnLoadChanged(platform::ui::Switch& sender);
    void justifyAlignmentChanged(platform::ui::Switch& sender);
    void pushEnabledChanged(platform::ui::Switch& sender);
    void silentNightPushModeEnabledChanged(platform::ui::Switch& sender);

    // In login-only mode the screen is done; otherwise the table shows the new login state.
    void loginViewDidClose() override;

  private:
    std::shared_ptr<SettingsViewController> self();
    static void reportSettingChange(const char* action);
    void sendPushSettings();

    ScreenContext context_;
    std::shared_ptr<platform::ui::TableModel> model_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<Settings> settings_;
    std::weak_ptr<SettingsViewControllerDelegate> delegate_;
    bool showOnlyLogin_ = false;
};

}  // namespace kalvani
