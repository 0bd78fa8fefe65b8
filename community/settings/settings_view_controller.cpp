/*
 * Runs the settings screen. The table is rebuilt from the stored Settings and the saved login:
 * modelArray lists section headers and rows, updateModel installs a fresh model and reloads the
 * table, and showHideRow recompiles the existing model before animating a single row. Rows call
 * back into the controller through pointers to its member functions, so the controller must be
 * owned by a shared_ptr. Popups (about, contacts, agreement, login) are laid over the root view
 * with a fade-in. Logout and image deletion ask for confirmation before rebuilding the table.
 * Every switch handler reports an analytics event and then writes its setting.
 */
#include "community/settings/settings_view_controller.h"

#include "community/deployment_settings.h"
#include "community/popups/about_view.h"
#include "community/popups/agreement_view.h"
#include "community/popups/contacts_view.h"
#include "core/post_image_extractor.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "core/user_info.h"
#include "core/util/analytics.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/application.h"
#include "widgets/block_alert_view.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::IndexPath;
using platform::ui::Switch;
using platform::ui::TableModelItem;
using platform::ui::TableModelRow;
using platform::ui::TableViewRowAnimation;

// Every row of the table has this identifier.
constexpr int kRowIdentifier = 0;
// The row that a switch shows and hides is the second of its section.
constexpr int kDependentRow = 1;

// The analytics category shared by all switch events; the switch's own name is sent as the action.
constexpr const char* kChangeSettings = "ChangeSettings";
// Also read by the interface builder, through title(), for the bar's caption.
constexpr const char* kSettingsTitle = "Настройки";

// Replaces only the first "%@". If there is none, the format comes back unchanged. For example,
// filled("Выйти (%@)", "user1") gives "Выйти (user1)".
std::string filled(std::string format, const std::string& value) {
    const auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

}  // namespace

// The title must be set here because the interface builder reads it when the view loads.
SettingsViewController::SettingsViewController(ScreenContext context,
                                               std::optional<std::string> nibName)
    : ViewController(std::move(nibName)), context_(std::move(context)) {
    setTitle(std::string(kSettingsTitle));
}

SettingsViewController::~SettingsViewController() = default;

std::shared_ptr<SettingsViewController> SettingsViewController::fromNib(
    const ScreenContext& context) {
    // The interface file name is taken from the class name, which must match the name registered
    // in settings_interface.
    return std::make_shared<SettingsViewController>(context,
                                                    utils::classNameOf<SettingsViewController>());
}

// ---- life cycle ---------------------------------------------------------------------------------

void SettingsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // By this point the base class has loaded the view and set the outlets, so updateModel can
    // bind tableView_ to the model.
    settings_ = std::make_shared<Settings>();
    updateModel();
    // showOnlyLogin must be set before the view loads; changing it later has no effect here.
    if (showOnlyLogin_) login();
}

void SettingsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    Analytics::trackPageView("Settings");
}

void SettingsViewController::viewDidUnload() {
    // updateModel and showHideRow check tableView_ for null, so they still work while the view is
    // unloaded.
    tableView_.reset();
    activityIndicator_.reset();
    ViewController::viewDidUnload();
}

bool SettingsViewController::shouldAutorotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation) {
    return utils::isSupportedOrientation(orientation);
}

platform::graphics::Size SettingsViewController::contentSizeForViewInPopover() {
    return {utils::width(*view()), kPopoverHeight};
}

bool SettingsViewController::setOutlet(const std::string& name,
                                       const platform::ui::InterfaceObject& object) {
    // Names this class does not handle, such as "view", go to the base class. Handled names return
    // true.
    if (name == "tableView") {
        tableView_ = object.as<platform::ui::TableView>();
    } else if (name == "activityIndicator") {
        activityIndicator_ = object.as<platform::ui::ActivityIndicatorView>();
    } else {
        return ViewController::setOutlet(name, object);
    }
    return true;
}

// ---- the table ----------------------------------------------------------------------------------

std::vector<TableModelItem> SettingsViewController::modelArray() {
    // modelArray can run before viewDidLoad, so Settings is created on demand here.
    if (!settings_) settings_ = std::make_shared<Settings>();
    // self() uses shared_from_this, which throws if the controller is not owned by a shared_ptr.
    const auto target = self();
    const Settings& s = *settings_;
    const auto toggle = [&](const char* text, bool value,
                            void (SettingsViewController::*action)(Switch&)) {
        return TableModelRow::switchRow(kRowIdentifier, text, value, target, action);
    };
    const auto button = [&](std::string text, void (SettingsViewController::*action)()) {
        return TableModelRow::buttonRow(kRowIdentifier, std::move(text), target, action);
    };

    // A plain string starts a new section with that header, and rows follow it. The sections
    // appear in the order of the Section enum, 0 to 6. The dependent rows of Images, OfflineTexts
    // and Push sit at index 1, which is what kDependentRow relies on.
    std::vector<TableModelItem> items;
    items.emplace_back(std::string("Изображения"));
    items.emplace_back(
        toggle("Загружать", s.loadImages(), &SettingsViewController::loadImageChanged));
    if (s.loadImages())
        items.emplace_back(toggle("Только по Wi-Fi", s.loadImagesOnlyInWifi(),
                                  &SettingsViewController::loadImageOnlyInWifiChanged));
    // The folder info is read once per rebuild. After a deletion, the label updates only because
    // clearCache calls updateModel.
    items.emplace_back(button(filled("Очистить (%@)", PostImageExtractor::imagesFolderInfo()),
                              &SettingsViewController::clearCache));

    items.emplace_back(std::string("Статьи для чтения в оффлайне"));
    items.emplace_back(
        toggle("Загружать", s.loadFullText(), &SettingsViewController::loadFullTextChanged));
    if (s.loadFullText())
        items.emplace_back(toggle("Только по Wi-Fi", s.loadFullTextOnlyInWifi(),
                                  &SettingsViewController::loadFullTextOnlyInWifiChanged));

    items.emplace_back(std::string("Обновление при запуске"));
    items.emplace_back(
        toggle("Автоматически", s.updateOnLoad(), &SettingsViewController::updateOnLoadChanged));

    items.emplace_back(std::string("Выравнивание в статье"));
    items.emplace_back(toggle("По ширине", s.justifyAlignment(),
                              &SettingsViewController::justifyAlignmentChanged));

    items.emplace_back(std::string("Push-уведомления"));
    items.emplace_back(
        toggle("Включены", s.pushEnabled(), &SettingsViewController::pushEnabledChanged));
    if (s.pushEnabled())
        items.emplace_back(toggle("С 9 до 23", s.silentNightPushModeEnabled(),
                                  &SettingsViewController::silentNightPushModeEnabledChanged));

    items.emplace_back(std::string("Авторизация"));
    // A logged-in user gets one row with the login in it. Otherwise the section has two rows,
    // Войти and Регистрация.
    if (auto user = UserInfo::loadUserInfo()) {
        items.emplace_back(
            button(filled("Выйти (%@)", user->login()), &SettingsViewController::logout));
    } else {
        items.emplace_back(button("Войти", &SettingsViewController::login));
        items.emplace_back(button("Регистрация", &SettingsViewController::registration));
    }

    items.emplace_back(std::string("Информация"));
    items.emplace_back(button("О программе", &SettingsViewController::aboutTapped));
    items.emplace_back(button("Контакты", &SettingsViewController::contactsTapped));
    items.emplace_back(
        button("Пользовательское соглашение", &SettingsViewController::agreementTapped));
    return items;
}

void SettingsViewController::updateModel() {
    // Each call builds a new model. If the table is not loaded yet, the model is kept and bound on
    // a later call.
    model_ = platform::ui::TableModel::sectionedModel(modelArray());
    if (!tableView_) return;
    tableView_->setDataSource(model_);
    tableView_->reloadData();
}

void SettingsViewController::updateModelInternal() {
    // The model object the table already uses recompiles in place. If there is no model yet,
    // nothing happens.
    if (model_) model_->compileSectionedList(modelArray());
}

void SettingsViewController::showHideRow(bool show, int section) {
    // The model must hold the new row count before the table inserts or deletes a row. Otherwise
    // the table's counts and the model's would disagree. For example, turning loadImages on takes
    // Images from 2 rows to 3, and row 1 is inserted.
    updateModelInternal();
    if (!tableView_) return;
    const std::vector<IndexPath> rows = {IndexPath::forRow(kDependentRow, section)};
    if (show) {
        tableView_->insertRowsAtIndexPaths(rows, TableViewRowAnimation::Fade);
    } else {
        tableView_->deleteRowsAtIndexPaths(rows, TableViewRowAnimation::Fade);
    }
}

void SettingsViewController::didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                     const IndexPath& indexPath) {
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // An off-screen cell is built by the model so its tap can still run. Only button cells act;
    // switch cells do nothing on selection.
    if (!cell && model_) cell = model_->cellForRowAtIndexPath(tableView, indexPath);
    if (auto buttonCell = std::dynamic_pointer_cast<platform::ui::TableModelButtonCell>(cell))
        buttonCell->performTap();
    // The row is deselected in every case, including switch rows.
    tableView.deselectRowAtIndexPath(indexPath, /*animated=*/true);
}

// ---- popups -------------------------------------------------------------------------------------

void SettingsViewController::addPopupView(const platform::ui::ViewPtr& popup) {
    // A null popup, such as a failed nib load, is ignored.
    if (!popup) return;
    const auto& root = view();
    // The popup covers the whole root view and starts transparent so it can fade in.
    popup->setFrame(root->bounds());
    popup->setAlpha(0);
    root->addSubview(popup);
    // The animation holds only a weak reference to the popup.
    std::weak_ptr<platform::ui::View> weak = popup;
    platform::ui::View::animate(kPopupFadeInDuration, [weak] {
        if (auto shown = weak.lock()) shown->setAlpha(1);
    });
}

void SettingsViewController::aboutTapped() {
    addPopupView(utils::fromNib<AboutView>());
}

void SettingsViewController::contactsTapped() {
    addPopupView(utils::fromNib<ContactsView>());
}

void SettingsViewController::agreementTapped() {
    addPopupView(utils::fromNib<AgreementView>());
}

void SettingsViewController::login() {
    auto popup = utils::fromNib<LoginView>();
    if (!popup) return;
    // The delegate is set before the popup is shown, so its close reaches loginViewDidClose.
    popup->setDelegate(std::static_pointer_cast<LoginViewDelegate>(self()));
    addPopupView(popup);
}

void SettingsViewController::loginViewDidClose() {
    if (showOnlyLogin_) {
        // In login-only mode, closing the popup ends the whole screen, whether or not the login
        // succeeded.
        done();
    } else {
        updateModel();
    }
}

// ---- buttons ------------------------------------------------------------------------------------

void SettingsViewController::logout() {
    // The event is reported before confirmation, so it counts a cancelled logout too.
    Analytics::trackEvent("Logout");
    // A weak reference means an alert outliving the screen does not keep it alive. The stored user
    // is cleared even if the screen is gone.
    std::weak_ptr<SettingsViewController> weak = self();
    BlockAlertView::showTitle(std::nullopt, std::string("Вы уверены, что хотите выйти?"),
                              std::string("Нет"), std::string("Да"), [weak] {
                                  UserInfo::clear();
                                  if (auto screen = weak.lock()) screen->updateModel();
                              });
}

void SettingsViewController::clearCache() {
    Analytics::trackEvent("ClearCache");
    std::weak_ptr<SettingsViewController> weak = self();
    // The same weak capture as logout. The synchronizer reference held in context_ is captured too
    // and locked before use.
    BlockAlertView::showTitle(
        std::nullopt,
        std::string("Удалить все изображения, включая изображения из избранных статей?"),
        std::string("Отмена"), std::string("Удалить"), [weak, cycle = context_.synchronizer] {
            // The folder is deleted on a global queue. The table rebuild, which refreshes the size
            // label, and the synchronizer update run back on the main queue.
            platform::GlobalQueue::async([weak, cycle] {
                PostImageExtractor::deleteImagesFolder();
                platform::dispatchMainAsync([weak, cycle] {
                    if (auto screen = weak.lock()) screen->updateModel();
                    if (auto synchronizer = cycle.lock()) synchronizer->update();
                });
            });
        });
}

void SettingsViewController::registration() {
    // The result of openURL is ignored; nothing is shown if the page fails to open.
    Analytics::trackEvent("Register");
    (void)platform::ui::Application::shared().openURL(DeploymentSettings::siteBaseUrl() +
                                                      kRegistrationPath);
}

void SettingsViewController::done() {
    // A live delegate decides how the screen closes. Without one, the screen dismisses itself as a
    // modal.
    if (auto delegate = delegate_.lock()) {
        delegate->settingsViewControllerDone();
    } else {
        dismissModalViewControllerAnimated(/*animated=*/true);
    }
}

// ---- switches -----------------------------------------------------------------------------------

void SettingsViewController::loadImageChanged(Switch& sender) {
    // The three switches that have a dependent row read the value back from settings_, not from
    // the switch, before showing or hiding it.
    reportSettingChange("LoadImages");
    settings_->setLoadImages(sender.isOn());
    showHideRow(settings_->loadImages(), Images);
}

void SettingsViewController::loadImageOnlyInWifiChanged(Switch& sender) {
    reportSettingChange("LoadImagesInWifi");
    settings_->setLoadImagesOnlyInWifi(sender.isOn());
}

void SettingsViewController::loadFullTextChanged(Switch& sender) {
    reportSettingChange("LoadFullText");
    settings_->setLoadFullText(sender.isOn());
    showHideRow(settings_->loadFullText(), OfflineTexts);
}

void SettingsViewController::loadFullTextOnlyInWifiChanged(Switch& sender) {
    reportSettingChange("LoadFullTextInWifi");
    settings_->setLoadFullTextOnlyInWifi(sender.isOn());
}

void SettingsViewController::updateOnLoadChanged(Switch& sender) {
    reportSettingChange("UpdateOnLoad");
    settings_->setUpdateOnLoad(sender.isOn());
}

void SettingsViewController::justifyAlignmentChanged(Switch& sender) {
    reportSettingChange("Justify");
    settings_->setJustifyAlignment(sender.isOn());
}

void SettingsViewController::pushEnabledChanged(Switch& sender) {
    reportSettingChange("Push");
    settings_->setPushEnabled(sender.isOn());
    // The row is shown or hidden first, and then the navigator sends the new push preferences.
    showHideRow(settings_->pushEnabled(), Push);
    sendPushSettings();
}

void SettingsViewController::silentNightPushModeEnabledChanged(Switch& sender) {
    reportSettingChange("NightMode");
    settings_->setSilentNightPushModeEnabled(sender.isOn());
    // This needs no row change because it is itself the dependent row of Push.
    sendPushSettings();
}

// ---- helpers ------------------------------------------------------------------------------------

std::shared_ptr<SettingsViewController> SettingsViewController::self() {
    // shared_from_this returns the base type, so the cast recovers this class. It requires shared
    // ownership.
    return std::static_pointer_cast<SettingsViewController>(shared_from_this());
}

void SettingsViewController::reportSettingChange(const char* action) {
    Analytics::trackEvent(kChangeSettings, action);
}

void SettingsViewController::sendPushSettings() {
    // If the root navigator is gone, the push settings are not sent.
    if (auto navigator = context_.root()) navigator->sendPushSettings();
}

}  // namespace kalvani
