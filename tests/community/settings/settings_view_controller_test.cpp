/*
 * Drives the settings screen as the app's top list presents it, modally over the tabs, with a
 * recording tracker installed at app start. Helpers read the table model as one text line per
 * section and find a row by its title, scrolling it into view before tapping the row or its
 * switch. They also look up the visible alert or a popup among the screen's subviews. The tests
 * cover the sections shown, switches writing their settings and events across a relaunch,
 * dependent rows, push registration, clearing the image folder, logout, login through the popup,
 * the phone and tablet login-only modes, and done().
 */
#include "community/settings/settings_view_controller.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community/login/login_view.h"
#include "community/popups/about_view.h"
#include "community/popups/agreement_view.h"
#include "community/popups/contacts_view.h"
#include "core/post_image_extractor.h"
#include "core/settings.h"
#include "core/user_info.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/file_manager.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/popover_controller.h"
#include "platform/ui/table_view_cell.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::services::RecordingAnalyticsTracker;
using platform::ui::AlertView;
using platform::ui::IndexPath;
using platform::ui::TableModelRow;
using Event = RecordingAnalyticsTracker::Event;
using Lines = std::vector<std::string>;

// Counts settingsViewControllerDone calls.
class RecordingSettingsDelegate : public SettingsViewControllerDelegate {
  public:
    void settingsViewControllerDone() override { ++done; }
    int done = 0;
};

class SettingsScreenTest : public testing::ScreenFixture {
  protected:
    // Installed at app start, so launch page views are recorded too; tests clear the tracker where
    // they count only the screen's own.
    void didStartApp() override {
        tracker = std::make_shared<RecordingAnalyticsTracker>();
        platform::services::AnalyticsTracker::install(tracker);
    }

    // The settings screen as the top-news list opens it: modal over the tabs.
    std::shared_ptr<SettingsViewController> openSettings(
        std::weak_ptr<SettingsViewControllerDelegate> delegate = {}) {
        // Built through the community screens factory in full mode, not login-only, and presented
        // with animation; waitIdle lets the presentation finish before the screen is returned.
        auto screen = std::dynamic_pointer_cast<SettingsViewController>(
            communityScreens().makeSettingsViewController(screenContext(), /*showOnlyLogin=*/false,
                                                          delegate));
        window().rootViewController()->presentModalViewController(screen, /*animated=*/true);
        waitIdle();
        return screen;
    }

    // "Header: row, row" for each section of the table; switches add "on" or "off".
    static Lines sections(SettingsViewController& screen) {
        Lines lines;
        const auto& model = *screen.model();
        for (int section = 0; section < model.sectionCount(); ++section) {
            std::string line = model.sectionTitle(section).value_or("") + ":";
            for (int row = 0; row < model.rowCount(section); ++row) {
                const auto item = model.rowAtIndexPath(IndexPath::forRow(row, section));
                line += (row ? ", " : " ") + item->text;
                if (item->kind == TableModelRow::Kind::Switch) line += item->value ? " on" : " off";
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The row of the section showing `text`, scrolled into view.
    std::shared_ptr<platform::ui::TableViewCell> cell(SettingsViewController& screen, int section,
                                                      const std::string& text) {
        // Returns the first matching row in the section; scrolling it to the middle and laying the
        // table out makes its cell exist, and a missing row fails the test and returns null.
        const auto& model = *screen.model();
        for (int row = 0; row < model.rowCount(section); ++row) {
            if (model.rowAtIndexPath(IndexPath::forRow(row, section))->text != text) continue;
            const auto path = IndexPath::forRow(row, section);
            screen.tableView()->scrollToRowAtIndexPath(
                path, platform::ui::TableViewScrollPosition::Middle, /*animated=*/false);
            screen.tableView()->layoutIfNeeded();
            return screen.tableView()->cellForRowAtIndexPath(path);
        }
        ADD_FAILURE() << "no row " << text << " in section " << section;
        return nullptr;
    }

    // tapRow and tapSwitch wait for idle after the tap so alerts, popups and model updates are in
    // place for the next check.
    void tapRow(SettingsViewController& screen, int section, const std::string& text) {
        auto row = cell(screen, section, text);
        ASSERT_TRUE(row);
        touch().tap(*row);
        waitIdle();
    }

    void tapSwitch(SettingsViewController& screen, int section, const std::string& text) {
        auto row = std::dynamic_pointer_cast<platform::ui::TableModelSwitchCell>(
            cell(screen, section, text));
        ASSERT_TRUE(row);
        touch().tap(*row->switchView());
        waitIdle();
    }

    // The image row as it reads with what the images folder holds now.
    static std::string clearRow() {
        return "Очистить (" + PostImageExtractor::imagesFolderInfo() + ")";
    }

    // The last of the visible alerts, or null when none is shown.
    static std::shared_ptr<AlertView> alert() {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    template <class Popup>
    static std::shared_ptr<Popup> popupOver(SettingsViewController& screen) {
        for (const auto& subview : screen.view()->subviews())
            if (auto popup = std::dynamic_pointer_cast<Popup>(subview)) return popup;
        return nullptr;
    }

    std::shared_ptr<RecordingAnalyticsTracker> tracker;
};

TEST_F(SettingsScreenTest, TheTableShowsEverySettingTheLoginAndTheInformation) {
    launch();
    tracker->clear();  // the top list reports its own page view at launch
    auto screen = openSettings();
    // Seven sections in table order: every switch is on, every dependent row is shown, and with no
    // stored user the login section offers logging in and registering.
    EXPECT_EQ(sections(*screen),
              (Lines{
                  "Изображения: Загружать on, Только по Wi-Fi on, " + clearRow(),
                  "Статьи для чтения в оффлайне: Загружать on, Только по Wi-Fi on",
                  "Обновление при запуске: Автоматически on",
                  "Выравнивание в статье: По ширине on",
                  "Push-уведомления: Включены on, С 9 до 23 on",
                  "Авторизация: Войти, Регистрация",
                  "Информация: О программе, Контакты, Пользовательское соглашение",
              }));
    EXPECT_EQ(tracker->pageviews(), Lines{"Settings"});
    const std::string text = screenText();
    // The screen text shows the title with its done button, and the first section's header above
    // its first row with the switch on.
    EXPECT_NE(text.find("Настройки   [1] Готово"), std::string::npos) << text;
    EXPECT_NE(text.find("Изображения"), std::string::npos) << text;
    EXPECT_NE(text.find("   Изображения\n   [3] Загружать · [4] switch on\n"), std::string::npos)
        << text;
}

TEST_F(SettingsScreenTest, EachSwitchWritesItsSettingAndTheScreenFindsItAgain) {
    struct Case {
        int section;
        const char* row;
        const char* action;
        std::function<bool(const Settings&)> stored;
    };
    // Dependent switches come before their parents, because turning a parent off removes its
    // dependent rows and tapSwitch could no longer find them.
    const std::vector<Case> cases = {
        {0, "Только по Wi-Fi", "LoadImagesInWifi", &Settings::loadImagesOnlyInWifi},
        {1, "Только по Wi-Fi", "LoadFullTextInWifi", &Settings::loadFullTextOnlyInWifi},
        {2, "Автоматически", "UpdateOnLoad", &Settings::updateOnLoad},
        {3, "По ширине", "Justify", &Settings::justifyAlignment},
        {4, "С 9 до 23", "NightMode", &Settings::silentNightPushModeEnabled},
        {0, "Загружать", "LoadImages", &Settings::loadImages},
        {1, "Загружать", "LoadFullText", &Settings::loadFullText},
        {4, "Включены", "Push", &Settings::pushEnabled},
    };
    launch();
    auto screen = openSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Cleared per case, so each tap is checked to record exactly one ChangeSettings event with
        // its own action name.
        tracker->clear();
        tapSwitch(*screen, c.section, c.row);
        // A fresh Settings reads the stored value, which every case turns off.
        EXPECT_FALSE(c.stored(Settings()));
        EXPECT_EQ(tracker->events(),
                  (std::vector<Event>{{"ChangeSettings", c.action, "ChangeSettings", 0}}));
    }
    // Kept on disk: a relaunched application shows every switch off.
    relaunch();
    screen = openSettings();
    EXPECT_EQ(sections(*screen),
              (Lines{
                  "Изображения: Загружать off, " + clearRow(),
                  "Статьи для чтения в оффлайне: Загружать off",
                  "Обновление при запуске: Автоматически off",
                  "Выравнивание в статье: По ширине off",
                  "Push-уведомления: Включены off",
                  "Авторизация: Войти, Регистрация",
                  "Информация: О программе, Контакты, Пользовательское соглашение",
              }));
}

TEST_F(SettingsScreenTest, ADependentRowFadesOutAndReturnsWithItsStoredValue) {
    launch();
    auto screen = openSettings();
    // Turning image loading off removes the Wi-Fi row with a fade, leaving two rows: the switch
    // and the clear row.
    tapSwitch(*screen, 0, "Загружать");
    ASSERT_TRUE(screen->tableView()->lastRowUpdate());
    EXPECT_EQ(screen->tableView()->lastRowUpdate()->animation,
              platform::ui::TableViewRowAnimation::Fade);
    EXPECT_EQ(sections(*screen)[0], "Изображения: Загружать off, " + clearRow());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);

    // Changing the stored value while the row is hidden shows that the returning row reads the
    // setting rather than what it showed before.
    Settings().setLoadImagesOnlyInWifi(false);
    tapSwitch(*screen, 0, "Загружать");
    EXPECT_EQ(sections(*screen)[0],
              "Изображения: Загружать on, Только по Wi-Fi off, " + clearRow());
    auto returned = std::dynamic_pointer_cast<platform::ui::TableModelSwitchCell>(
        cell(*screen, 0, "Только по Wi-Fi"));
    ASSERT_TRUE(returned);
    EXPECT_FALSE(returned->switchView()->isOn());
}

TEST_F(SettingsScreenTest, ThePushSwitchesSendThePushSettingAgain) {
    launch();
    auto screen = openSettings();
    auto& application = platform::ui::Application::shared();
    application.clearRecords();

    // Turning push off removes the quiet-hours row and sends one enable_push request with
    // enabled=0.
    tapSwitch(*screen, 4, "Включены");
    EXPECT_EQ(sections(*screen)[4], "Push-уведомления: Включены off");
    auto pushes = site_.requests("/forum/app/push/enable_push.php");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_NE(pushes[0].query.find("enabled=0"), std::string::npos) << pushes[0].query;

    // Push back on, then the quiet-hours switch: the application's records must then hold two
    // remote-notification registrations.
    tapSwitch(*screen, 4, "Включены");
    tapSwitch(*screen, 4, "С 9 до 23");
    // Push on: the application registers for alerts and sounds, once per switch.
    int registrations = 0;
    for (const auto& record : application.records())
        if (record.kind == platform::ui::ApplicationRecord::Kind::RegisterForRemoteNotifications)
            ++registrations;
    EXPECT_EQ(registrations, 2);
}

TEST_F(SettingsScreenTest, ClearingTheImagesEmptiesOnlyTheImagesFolder) {
    // With image loading off, the launch's updates leave the images folder to the test.
    Settings().setLoadImages(false);  // the updates leave the folder to the test
    launch();
    const std::string images = PostImageExtractor::cachesPath() + "/images";
    // The folder is emptied first, then two article folders are made holding a 2048-byte and a
    // 1024-byte file.
    PostImageExtractor::deleteImagesFolder();  // what the launch stored (poll scripts)
    ASSERT_TRUE(platform::FileManager::createDirectories(images + "/900001"));
    ASSERT_TRUE(platform::FileManager::createDirectories(images + "/900002"));
    ASSERT_TRUE(platform::FileManager::writeFileAtomically(images + "/900001/a.jpg",
                                                           std::string(2048, 'a')));
    ASSERT_TRUE(platform::FileManager::writeFileAtomically(images + "/900002/b.jpg",
                                                           std::string(1024, 'b')));
    // A stored login and the news request count taken before clearing show what the clear keeps
    // and what it triggers.
    ASSERT_TRUE(UserInfo::userWithLogin("ivan", "secret")->save());
    const auto updatesBefore = site_.requests("/forum/app/get_news.php").size();

    const std::string full = clearRow();  // the folder's size counts its folders too
    // Only the start of the row text, with its two articles, is checked, since the size also
    // counts the folders.
    EXPECT_EQ(full.rfind("Очистить (2 статьи, ", 0), 0u) << full;
    auto screen = openSettings();
    EXPECT_EQ(sections(*screen)[0], "Изображения: Загружать off, " + full);
    tapRow(*screen, 0, full);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(),
              "Удалить все изображения, включая изображения из избранных статей?");
    // Cancelling the confirmation leaves the files in place.
    EXPECT_TRUE(alert()->tapButtonWithTitle("Отмена"));
    waitIdle();
    EXPECT_TRUE(platform::FileManager::fileExists(images + "/900001/a.jpg"));

    tapRow(*screen, 0, full);
    EXPECT_TRUE(alert()->tapButtonWithTitle("Удалить"));
    waitIdle();
    // After deleting, the row is rebuilt from the empty folder, and both article folders are gone.
    EXPECT_EQ(sections(*screen)[0], "Изображения: Загружать off, Очистить (0 статей, 0 б)");
    EXPECT_FALSE(platform::FileManager::fileExists(images + "/900001"));
    EXPECT_FALSE(platform::FileManager::fileExists(images + "/900002"));
    // The store, the login and the rest of the caches stay; the news are fetched again.
    EXPECT_TRUE(platform::FileManager::fileExists(platform::AppContainer::documentsPath() +
                                                  "/Kalvani.sqlite"));
    ASSERT_TRUE(UserInfo::loadUserInfo());
    EXPECT_EQ(UserInfo::loadUserInfo()->password(), "secret");
    EXPECT_GT(site_.requests("/forum/app/get_news.php").size(), updatesBefore);
    const auto events = tracker->events();
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         Event{"ClearCache", "ClearCache", "ClearCache", 0}),
              2);
}

TEST_F(SettingsScreenTest, LogoutAsksFirstAndThenOffersTheLoginAgain) {
    ASSERT_TRUE(UserInfo::userWithLogin("ivan", "secret")->save());
    launch();
    auto screen = openSettings();
    // A stored user turns the login section into a single logout row showing the user name.
    EXPECT_EQ(sections(*screen)[5], "Авторизация: Выйти (ivan)");

    tapRow(*screen, 5, "Выйти (ivan)");
    ASSERT_TRUE(alert());
    // The confirmation has no title, only the question.
    EXPECT_EQ(alert()->title(), std::nullopt);
    EXPECT_EQ(alert()->message(), "Вы уверены, что хотите выйти?");
    // Declining keeps the stored user and the logout row.
    EXPECT_TRUE(alert()->tapButtonWithTitle("Нет"));
    waitIdle();
    EXPECT_TRUE(UserInfo::loadUserInfo());
    EXPECT_EQ(sections(*screen)[5], "Авторизация: Выйти (ivan)");

    tapRow(*screen, 5, "Выйти (ivan)");
    EXPECT_TRUE(alert()->tapButtonWithTitle("Да"));
    waitIdle();
    EXPECT_FALSE(UserInfo::loadUserInfo());
    EXPECT_EQ(sections(*screen)[5], "Авторизация: Войти, Регистрация");
    const auto events = tracker->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{"Logout", "Logout", "Logout", 0}), 2);
}

TEST_F(SettingsScreenTest, ALoginFromTheScreenKeepsItOpenAndShowsTheUser) {
    launch();
    auto screen = openSettings();
    tapRow(*screen, 5, "Войти");
    // Tapping the login row puts the login popup over the screen, covering its view and fully
    // shown.
    auto login = popupOver<LoginView>(*screen);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->frame(), screen->view()->bounds());
    EXPECT_EQ(login->alpha(), 1);

    login->loginField->setText("demo");
    login->passwordField->setText("demo123");
    login->updateButton();
    touch().tap(*login->loginButton);
    waitIdle();
    // After the login answer the popup fades out; the settings screen stays presented, and the
    // login section shows the logout row for the new user.
    wait(LoginView::kFadeOutDuration);
    EXPECT_FALSE(popupOver<LoginView>(*screen));
    EXPECT_EQ(window().rootViewController()->modalViewController(), screen);
    EXPECT_EQ(sections(*screen)[5], "Авторизация: Выйти (demo)");
}

TEST_F(SettingsScreenTest, PhoneLoginOnlyModeClosesWithItsPopup) {
    launch();
    // The app delegate's showLogin presents the screen in login-only mode with the popup already
    // open and the forum login title on screen.
    appDelegate()->showLogin();
    waitIdle();
    auto screen = std::dynamic_pointer_cast<SettingsViewController>(
        window().rootViewController()->modalViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->showOnlyLogin());
    auto login = popupOver<LoginView>(*screen);
    ASSERT_TRUE(login);
    const std::string text = screenText();
    EXPECT_NE(text.find("Вход на форум"), std::string::npos) << text;

    // In this mode, closing the popup closes the whole screen; wait(1) covers the dismissal, and
    // no user is stored.
    login->back();
    wait(1);
    EXPECT_FALSE(window().rootViewController()->modalViewController());
    EXPECT_FALSE(UserInfo::loadUserInfo());
}

TEST_F(SettingsScreenTest, TabletLoginOnlyPopoverIs510PointsHighAndTellsItsDelegate) {
    // With tablet device facts, the login-only screen is shown in a popover; its content height is
    // kPopoverHeight and its width is the screen view's width.
    restartAs(platform::DeviceFacts::tablet());
    launch();
    auto delegate = std::make_shared<RecordingSettingsDelegate>();
    auto screen = std::dynamic_pointer_cast<SettingsViewController>(
        communityScreens().makeSettingsViewController(screenContext(), /*showOnlyLogin=*/true,
                                                      delegate));
    auto popover = std::make_shared<platform::ui::PopoverController>(screen);
    const auto anchor = window().rootViewController()->view();
    popover->presentPopoverFromRect(platform::graphics::Rect(600, 950, 100, 40), anchor,
                                    platform::ui::PopoverArrowDirection::Any, /*animated=*/true);
    waitIdle();
    EXPECT_EQ(popover->popoverContentSize().height, SettingsViewController::kPopoverHeight);
    EXPECT_EQ(popover->popoverContentSize().width, screen->view()->bounds().width());
    auto login = popupOver<LoginView>(*screen);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->frame(), screen->view()->bounds());

    // Closing the popup reports done to the delegate once.
    login->back();
    EXPECT_EQ(delegate->done, 1);
}

TEST_F(SettingsScreenTest, DoneTellsTheDelegateOrClosesTheScreenItself) {
    launch();
    auto delegate = std::make_shared<RecordingSettingsDelegate>();
    auto screen = openSettings(delegate);
    // With a living delegate, done() only tells it, and the screen stays presented.
    screen->done();
    EXPECT_EQ(delegate->done, 1);
    EXPECT_EQ(window().rootViewController()->modalViewController(), screen);
    // Once released, the weak reference is empty, and done() dismisses the screen itself.
    delegate.reset();
    screen->done();
    wait(1);
    EXPECT_FALSE(window().rootViewController()->modalViewController());
}

TEST_F(SettingsScreenTest, TheRegistrationPageAndTheInformationPopupsOpenFromTheirRows) {
    launch();
    auto screen = openSettings();
    auto& application = platform::ui::Application::shared();
    application.clearRecords();
    tapRow(*screen, 5, "Регистрация");
    // Registration opens the site's register page under its base URL and records a Register event
    // as the latest one.
    EXPECT_EQ(application.openedURLs(), Lines{site_.baseUrl() + "/forum/register.php?styleid=36"});
    EXPECT_EQ(tracker->events().back(), (Event{"Register", "Register", "Register", 0}));

    // Each popup lies over the screen until its back button; the next row is then in reach.
    tapRow(*screen, 6, "О программе");
    auto about = popupOver<AboutView>(*screen);
    ASSERT_TRUE(about);
    about->back();
    // Waiting out the fade-out removes each popup before the next row is tapped.
    wait(SettingsPopupView::kFadeOutDuration);
    EXPECT_FALSE(popupOver<AboutView>(*screen));
    tapRow(*screen, 6, "Контакты");
    auto contacts = popupOver<ContactsView>(*screen);
    ASSERT_TRUE(contacts);
    contacts->back();
    wait(SettingsPopupView::kFadeOutDuration);
    tapRow(*screen, 6, "Пользовательское соглашение");
    auto agreement = popupOver<AgreementView>(*screen);
    ASSERT_TRUE(agreement);
    // The agreement popup is fully shown and covers the screen's view.
    EXPECT_EQ(agreement->alpha(), 1);
    EXPECT_EQ(agreement->frame(), screen->view()->bounds());
}

}  // namespace
}  // namespace kalvani
