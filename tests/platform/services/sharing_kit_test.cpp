#include "platform/services/sharing_kit.h"

#include <sys/stat.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_observation.h"
#include "platform/foundation/process_reset.h"
#include "platform/services/pasteboard.h"
#include "platform/services/sharing_kit_screens.h"
#include "platform/ui/application.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"

namespace platform::services {
namespace {

class Configuration : public DefaultSharingConfiguration {
  public:
    std::optional<std::string> valueForKey(const std::string& key) const override {
        if (key == "appName") return std::string("Reader");
        return DefaultSharingConfiguration::valueForKey(key);
    }
};

// A device with a window and a root screen that the kit presents its screens on.
class SharingKitTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<ui::Window>(graphics::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        SharingKit::setRootViewController(root);
    }

    template <class Screen>
    std::shared_ptr<Screen> front() {
        return std::dynamic_pointer_cast<Screen>(ui::ViewController::frontController(*window));
    }
    void finishTransitions() { advance(1); }

    kalvani::testing::TempContainer container;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(SharingKitTest, TheApplicationsConfigurationAnswersAndTheRestKeepsTheKitsDefaults) {
    EXPECT_EQ(SharingKit::configurationValue("appName"), "App");
    SharingKit::setConfiguration(std::make_shared<Configuration>());
    EXPECT_EQ(SharingKit::configurationValue("appName"), "Reader");
    EXPECT_EQ(SharingKit::configurationValue("twitterUseXAuth"), "0");
    EXPECT_EQ(SharingKit::configurationValue("bitLyKey"), std::nullopt);
    resetProcessState();
    EXPECT_EQ(SharingKit::configuration(), nullptr);
}

TEST_F(SharingKitTest, ASocialShareConnectsTheAccountThenSendsTheFormToTheOutbox) {
    std::vector<bool> finished;
    NotificationObservation observation;
    observation.observe(
        SharingKit::kAuthorizationDidFinishNotification, [&](const Notification& notification) {
            finished.push_back(std::any_cast<bool>(notification.userInfo.at("success")));
        });
    EXPECT_FALSE(TwitterSharer().isAuthorized());

    Sharer::shareURL(Sharer::classOf<TwitterSharer>(), "http://site/t=1", "Заголовок");
    auto authorization = front<SharingAuthorizationViewController>();
    ASSERT_TRUE(authorization);
    authorization->nameField()->setText("  ivan ");
    authorization->login();
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(TwitterSharer().isAuthorized());
    EXPECT_EQ(TwitterSharer().accountName(), "ivan");

    auto form = front<SharingFormViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titleField()->text(), "Заголовок");
    EXPECT_EQ(form->textView(), nullptr);  // a URL share shows the address, not a text
    form->titleField()->setText("Заголовок и мнение");
    form->send();
    finishTransitions();
    EXPECT_EQ(ui::ViewController::frontController(*window), root);

    const auto entries = SharingKit::outboxEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["service"], "twitter");
    EXPECT_EQ(entries[0]["account"], "ivan");
    EXPECT_EQ(entries[0]["title"], "Заголовок и мнение");
    EXPECT_EQ(entries[0]["url"], "http://site/t=1");
    EXPECT_TRUE(entries[0]["time"].is_number());
    EXPECT_FALSE(entries[0].contains("text"));
    EXPECT_EQ(ui::StatusOverlay::currentOverlay()->shownTexts(),
              std::vector<std::string>{"Отправлено!"});
}

TEST_F(SharingKitTest, AConnectedServiceGoesStraightToTheFormAndCancellingSendsNothing) {
    EvernoteSharer().setAccountName("masha");
    auto evernote = std::make_shared<EvernoteSharer>();
    evernote->setItem({ShareType::Text, {}, "Текст заметки", "Заголовок"});
    evernote->share();
    auto form = front<SharingFormViewController>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->textView());
    EXPECT_EQ(form->textView()->text(), "Текст заметки");
    form->cancel();
    finishTransitions();
    EXPECT_TRUE(SharingKit::outboxEntries().empty());

    evernote->share();
    front<SharingFormViewController>()->send();
    const auto entries = SharingKit::outboxEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["text"], "Текст заметки");
    EXPECT_EQ(entries[0]["account"], "masha");
}

// The outbox holds what the user shared and with which account: the owner's only, like the rest
// of the container, whatever the umask.
TEST_F(SharingKitTest, TheOutboxIsTheOwnersOnly) {
    const mode_t previous = ::umask(022);
    EvernoteSharer().setAccountName("masha");
    auto evernote = std::make_shared<EvernoteSharer>();
    evernote->setItem({ShareType::Text, {}, "Текст заметки", "Заголовок"});
    evernote->share();
    front<SharingFormViewController>()->send();
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(SharingKit::outboxPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(SharingKit::outboxEntries().size(), 1u);
}

TEST_F(SharingKitTest, MailBrowserAndCopyNeedNoAccountAndLeaveThroughTheDevice) {
    auto& application = ui::Application::shared();
    application.clearRecords();

    auto mail = std::make_shared<MailSharer>();
    EXPECT_TRUE(mail->isAuthorized());
    mail->setItem({ShareType::Text, {}, "<p>a & b</p>\n", "A&B?"});
    mail->share();
    Sharer::shareURL(Sharer::classOf<SafariSharer>(), "http://site/t=2", "title");
    Sharer::shareURL(Sharer::classOf<CopyLinkSharer>(), "http://site/t=3", "title");

    // Markup, "&", "?" and line breaks cannot change the draft's address.
    EXPECT_EQ(
        application.openedURLs(),
        (std::vector<std::string>{"mailto:?subject=A%26B%3F&body=%3Cp%3Ea%20%26%20b%3C%2Fp%3E%0A",
                                  "http://site/t=2"}));
    EXPECT_EQ(Pasteboard::general().string(), "http://site/t=3");
    EXPECT_EQ(ui::StatusOverlay::currentOverlay()->text(), "Скопировано!");
    EXPECT_EQ(ui::ViewController::frontController(*window), root);  // no screens
    EXPECT_TRUE(SharingKit::outboxEntries().empty());
}

TEST_F(SharingKitTest, AccountsAreKeptInTheContainerAndDamagedFilesReadAsEmpty) {
    FacebookSharer().setAccountName("ivan");
    EXPECT_TRUE(FacebookSharer().isAuthorized());
    EXPECT_FALSE(VkontakteSharer().isAuthorized());
    const auto accounts = FileManager::readFile(SharingKit::accountsPath());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(*parseJson(*accounts), Json({{"facebook", "ivan"}}));
    FacebookSharer().setAccountName(std::nullopt);
    EXPECT_FALSE(FacebookSharer().isAuthorized());

    ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::accountsPath(), "{not json"));
    EXPECT_FALSE(FacebookSharer().isAuthorized());
    ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::outboxPath(),
                                                 "{\"service\":\"vkontakte\"}\nbroken\n[1]\n"));
    EXPECT_EQ(SharingKit::outboxEntries().size(), 1u);
}

TEST_F(SharingKitTest, AnItemWithoutATypeSharesNothing) {
    auto twitter = std::make_shared<TwitterSharer>();
    twitter->share();
    EXPECT_EQ(ui::ViewController::frontController(*window), root);
}

}  // namespace
}  // namespace platform::services
