/*
 * Tests the sharing kit end to end on a 320 by 480 window. It covers configuration lookup, account
 * storage, the authorization, form and mail composer screens, and the outbox of JSON lines that
 * each send appends to. Each test runs in a fresh TempContainer and registers the window's root as
 * the kit's root, so screens stack on it and front<>() reads which one is showing. Sends are
 * checked through outboxEntries and the status overlay's shown texts. Some tests damage the
 * accounts or outbox files directly to check how reads and appends cope.
 */
#include "platform/services/sharing_kit.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <any>
#include <csignal>
#include <filesystem>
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

// Overrides only appName; every other key falls through to the kit's defaults.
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
        // Null when the front controller is of another type, so an ASSERT on the result both
        // checks which screen is up and guards the calls after it.
        return std::dynamic_pointer_cast<Screen>(ui::ViewController::frontController(*window));
    }
    // One advance(1) of the fixture lets a pending dismissal finish before the front screen is
    // checked.
    void finishTransitions() { advance(1); }

    kalvani::testing::TempContainer container;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(SharingKitTest, TheApplicationsConfigurationAnswersAndTheRestKeepsTheKitsDefaults) {
    // With no configuration set, the kit answers its own default for appName.
    EXPECT_EQ(SharingKit::configurationValue("appName"), "App");
    SharingKit::setConfiguration(std::make_shared<Configuration>());
    EXPECT_EQ(SharingKit::configurationValue("appName"), "Reader");
    EXPECT_EQ(SharingKit::configurationValue("twitterUseXAuth"), "0");
    // A key that has neither a default nor an override gives nullopt, not an empty string.
    EXPECT_EQ(SharingKit::configurationValue("bitLyKey"), std::nullopt);
    // Resetting the process state drops the installed configuration entirely.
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
    // Each freshly built sharer reads authorization from the stored accounts, so the new
    // TwitterSharer objects below see the account saved by login.
    EXPECT_FALSE(TwitterSharer().isAuthorized());

    Sharer::shareURL(Sharer::classOf<TwitterSharer>(), "http://site/t=1", "Заголовок");
    auto authorization = front<SharingAuthorizationViewController>();
    ASSERT_TRUE(authorization);
    // The padded name is stored trimmed, as accountName shows below.
    authorization->nameField()->setText("  ivan ");
    authorization->login();
    // Login posts exactly one success notification and then moves straight on to the form.
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(TwitterSharer().isAuthorized());
    EXPECT_EQ(TwitterSharer().accountName(), "ivan");

    auto form = front<SharingFormViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titleView()->text(), "Заголовок");
    EXPECT_EQ(form->textView(), nullptr);  // a URL share shows the address, not a text
    form->titleView()->setText("Заголовок и мнение");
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
    // A URL share's entry has no text key, and the title stored is the edited one, not the item's.
    EXPECT_FALSE(entries[0].contains("text"));
    // The overlay shows the success text exactly once for the send.
    EXPECT_EQ(ui::StatusOverlay::currentOverlay()->shownTexts(),
              std::vector<std::string>{"Отправлено!"});
}

TEST_F(SharingKitTest, AConnectedServiceGoesStraightToTheFormAndCancellingSendsNothing) {
    // Storing an account through a throwaway sharer makes every EvernoteSharer authorized, so
    // share skips the authorization screen.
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
    // Cancelling dismisses the form without writing anything to the outbox.
    EXPECT_TRUE(SharingKit::outboxEntries().empty());

    evernote->share();
    // No finishTransitions here: the entry is already in the outbox as soon as send returns.
    front<SharingFormViewController>()->send();
    const auto entries = SharingKit::outboxEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["text"], "Текст заметки");
    EXPECT_EQ(entries[0]["account"], "masha");
}

// The outbox holds what the user shared and with which account: the owner's only, like the rest
// of the container, whatever the umask.
TEST_F(SharingKitTest, TheOutboxIsTheOwnersOnly) {
    // With umask 022 a newly created file would be group and world readable, yet the outbox must
    // still come out as 0600.
    const mode_t previous = ::umask(022);
    EvernoteSharer().setAccountName("masha");
    auto evernote = std::make_shared<EvernoteSharer>();
    evernote->setItem({ShareType::Text, {}, "Текст заметки", "Заголовок"});
    evernote->share();
    front<SharingFormViewController>()->send();
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(SharingKit::outboxPath().c_str(), &info), 0);
    // Masks off the file-type bits of st_mode so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(SharingKit::outboxEntries().size(), 1u);
}

TEST_F(SharingKitTest, BrowserAndCopyNeedNoAccountAndLeaveThroughTheDevice) {
    auto& application = ui::Application::shared();
    // Clears what the application recorded, so openedURLs below lists only what this test opens.
    application.clearRecords();

    Sharer::shareURL(Sharer::classOf<SafariSharer>(), "http://site/t=2", "title");
    Sharer::shareURL(Sharer::classOf<CopyLinkSharer>(), "http://site/t=3", "title");

    // The browser sharer opens the link through the application and the copy sharer puts it on the
    // general pasteboard.
    EXPECT_EQ(application.openedURLs(), (std::vector<std::string>{"http://site/t=2"}));
    EXPECT_EQ(Pasteboard::general().string(), "http://site/t=3");
    EXPECT_EQ(ui::StatusOverlay::currentOverlay()->text(), "Скопировано!");
    EXPECT_EQ(ui::ViewController::frontController(*window), root);  // no screens
    EXPECT_TRUE(SharingKit::outboxEntries().empty());
}

// A mail needs no account: the composer shows the subject and the body as a reader sees it,
// and sends, to the recipients typed, the HTML body as it came.
TEST_F(SharingKitTest, MailGoesThroughTheComposerToTheOutboxWithItsHtmlBody) {
    auto& application = ui::Application::shared();
    application.clearRecords();
    const std::string html =
        "<html><head><style>p { color: red; }</style></head><body><p>a &amp; b</p>"
        "<p><a href=\"http://site/t=1\">http://site/t=1</a></p></body></html>";
    auto mail = std::make_shared<MailSharer>();
    // Mail counts as authorized without any stored account.
    EXPECT_TRUE(mail->isAuthorized());
    mail->setItem({ShareType::Text, {}, html, "A&B?"});
    mail->share();

    auto composer = front<SharingMailComposeViewController>();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subjectField()->text(), "A&B?");
    EXPECT_EQ(composer->recipientsField()->text(), "");
    // The body shows only the HTML's text: the style block is dropped, &amp; becomes &, and each
    // paragraph becomes its own line.
    EXPECT_EQ(composer->bodyView()->text(), "a & b\nhttp://site/t=1") << "no markup shows";
    EXPECT_FALSE(composer->bodyView()->isEditable());

    composer->send();  // no recipient yet: the composer stays
    EXPECT_EQ(front<SharingMailComposeViewController>(), composer);
    EXPECT_TRUE(SharingKit::outboxEntries().empty());

    // The padding and the trailing separator are dropped, and the two addresses become a JSON
    // array in the entry.
    composer->recipientsField()->setText(" ivan@example.com, masha@example.com;");
    composer->subjectField()->setText("Почитай");
    composer->send();
    finishTransitions();
    EXPECT_EQ(ui::ViewController::frontController(*window), root);
    const auto entries = SharingKit::outboxEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["service"], "mail");
    EXPECT_EQ(entries[0]["subject"], "Почитай");
    EXPECT_EQ(entries[0]["recipients"], Json::array({"ivan@example.com", "masha@example.com"}));
    // The entry keeps the HTML exactly as given and flags it as HTML, while the subject is the
    // edited one.
    EXPECT_EQ(entries[0]["body"], html);
    EXPECT_EQ(entries[0]["html"], true);
    EXPECT_TRUE(entries[0]["time"].is_number());
    EXPECT_TRUE(application.openedURLs().empty()) << "nothing leaves the machine";

    // A link shared by mail is a plain-text body; cancelling sends nothing.
    Sharer::shareURL(Sharer::classOf<MailSharer>(), "http://site/t=4", "title");
    auto second = front<SharingMailComposeViewController>();
    ASSERT_TRUE(second);
    // A URL share puts the bare address in the body, and cancelling leaves the outbox at its one
    // earlier entry.
    EXPECT_EQ(second->bodyView()->text(), "http://site/t=4");
    second->cancel();
    finishTransitions();
    EXPECT_EQ(SharingKit::outboxEntries().size(), 1u);
}

TEST_F(SharingKitTest, RecipientsAreSeparatedByCommasSemicolonsAndSpaces) {
    const struct {
        const char* line;
        std::vector<std::string> addresses;
    } cases[] = {
        {"", {}},
        {" ,; ", {}},
        {"a@b.ru", {"a@b.ru"}},
        {"a@b.ru,c@d.ru", {"a@b.ru", "c@d.ru"}},
        {" a@b.ru ;  c@d.ru\te@f.ru ", {"a@b.ru", "c@d.ru", "e@f.ru"}},
    };
    // recipientsIn splits on commas, semicolons, spaces and tabs and drops empty pieces, so a line
    // of separators alone gives no address.
    for (const auto& c : cases)
        EXPECT_EQ(SharingMailComposeViewController::recipientsIn(c.line), c.addresses) << c.line;
}

TEST_F(SharingKitTest, AccountsAreKeptInTheContainerAndDamagedFilesReadAsEmpty) {
    FacebookSharer().setAccountName("ivan");
    EXPECT_TRUE(FacebookSharer().isAuthorized());
    EXPECT_FALSE(VkontakteSharer().isAuthorized());
    const auto accounts = FileManager::readFile(SharingKit::accountsPath());
    ASSERT_TRUE(accounts);
    // The accounts file is one JSON object keyed by service name; clearing the account below makes
    // Facebook unauthorized again.
    EXPECT_EQ(*parseJson(*accounts), Json({{"facebook", "ivan"}}));
    FacebookSharer().setAccountName(std::nullopt);
    EXPECT_FALSE(FacebookSharer().isAuthorized());

    // An accounts file that does not parse reads as having no accounts at all.
    ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::accountsPath(), "{not json"));
    EXPECT_FALSE(FacebookSharer().isAuthorized());
    // Only the first line is a JSON object; the line that fails to parse and the array line are
    // both skipped, leaving one entry.
    ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::outboxPath(),
                                                 "{\"service\":\"vkontakte\"}\nbroken\n[1]\n"));
    EXPECT_EQ(SharingKit::outboxEntries().size(), 1u);
}

// The outbox as a crash, a full disk or something else may have left it: the share is
// either readable in it afterwards or reported as not sent, never lost behind "Отправлено!".
TEST_F(SharingKitTest, AShareIsReadableAfterACutOrDamagedOutboxAndAFailureIsReported) {
    EvernoteSharer().setAccountName("masha");
    const std::string entry = "{\"service\":\"vkontakte\",\"title\":\"Ранее\"}\n";
    struct Case {
        const char* name;
        std::string before;  // the outbox's bytes; empty: a folder in its place
        bool sent;
        std::string kept;  // what stays of the earlier bytes, in front of the new line
    };
    // A cut last line gets a newline added before the new entry, so the new entry starts a line of
    // its own; a folder at the outbox path makes the send fail and show the failure text.
    const Case cases[] = {
        {"whole lines", entry, true, entry},
        {"last line cut", entry + "{\"service\":\"twi", true, entry + "{\"service\":\"twi\n"},
        {"garbage", std::string("\0\xff\x1b garbage", 11), true,
         std::string("\0\xff\x1b garbage\n", 12)},
        {"a folder", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the overlay so shownTexts holds only this round's message.
        ui::StatusOverlay::resetForTesting();
        // Each case starts with no outbox at all, whether an earlier case left a file or a folder
        // there.
        std::filesystem::remove_all(SharingKit::outboxPath());
        if (c.before.empty()) {
            std::filesystem::create_directories(SharingKit::outboxPath());
        } else {
            ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::outboxPath(), c.before));
        }
        auto evernote = std::make_shared<EvernoteSharer>();
        evernote->setItem({ShareType::Text, {}, "Заметка", "Заголовок"});
        evernote->share();
        front<SharingFormViewController>()->send();
        finishTransitions();

        const auto overlay = ui::StatusOverlay::currentOverlay();
        EXPECT_EQ(overlay->shownTexts(),
                  std::vector<std::string>{c.sent ? "Отправлено!" : "Не отправлено!"});
        EXPECT_EQ(overlay->isFailed(), !c.sent);
        if (!c.sent) continue;
        const auto bytes = FileManager::readFile(SharingKit::outboxPath());
        ASSERT_TRUE(bytes);
        // The earlier bytes survive unchanged as a prefix, and what follows them must be the new
        // entry as a single JSON object line.
        ASSERT_EQ(bytes->substr(0, c.kept.size()), c.kept);
        const std::string added = bytes->substr(c.kept.size());
        EXPECT_TRUE(added.starts_with("{") && added.ends_with("}\n")) << added;  // one line
        const auto line = parseJson(added);
        ASSERT_TRUE(line);
        EXPECT_EQ((*line)["text"], "Заметка");
        // outboxEntries still reads the new entry last, even after a cut line or garbage.
        EXPECT_EQ(SharingKit::outboxEntries().back()["text"], "Заметка");
    }
}

// A disk that fills in the middle of the line (here: the file size limit of a child process):
// the append answers false and takes its part of the line back.
TEST_F(SharingKitTest, AnAppendThatCannotBeWrittenWhollyAnswersFalseAndLeavesTheOutboxAsItWas) {
    const std::string before = "{\"service\":\"vkontakte\"}\n";
    std::filesystem::create_directories(
        std::filesystem::path(SharingKit::outboxPath()).parent_path());
    ASSERT_TRUE(FileManager::writeFileAtomically(SharingKit::outboxPath(), before));
    // The 4096-byte text makes the line far larger than the 100 bytes of room the child process
    // gets beyond the existing file.
    const Json entry = {{"service", "evernote"}, {"text", std::string(4096, 'x')}};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; with the signal
        // ignored, the write instead fails with an error that the append can see.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both the current file size plus 100 bytes, so part of the line
        // can be written before the write fails.
        const rlimit limit{static_cast<rlim_t>(before.size() + 100),
                           static_cast<rlim_t>(before.size() + 100)};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit keeps the forked copy from running the parent's atexit handlers and static
        // destructors; the exit code carries the append's result, and 1 means false.
        _exit(SharingKit::appendToOutbox(entry) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The parent sees the file exactly as it was before, with no partial line left by the child.
    EXPECT_EQ(FileManager::readFile(SharingKit::outboxPath()), before);

    ASSERT_TRUE(SharingKit::appendToOutbox(entry));  // room again: the same entry goes in
    EXPECT_EQ(SharingKit::outboxEntries().size(), 2u);
}

TEST_F(SharingKitTest, AnItemWithoutATypeSharesNothing) {
    // A default-constructed sharer has no item type, so share presents nothing.
    auto twitter = std::make_shared<TwitterSharer>();
    twitter->share();
    EXPECT_EQ(ui::ViewController::frontController(*window), root);
}

}  // namespace
}  // namespace platform::services
