/*
 * Checks ArticleSharer's fixed service table, how it splits services into main and additional ones
 * by connection state, and the text it builds for each service. It also checks that sharing to
 * every service reaches the right destination and is reported. Pure table and text checks need no
 * running app. The last test launches the app, sets an account name on each account service, and
 * drives the kit's form or mail composer for each share. It then reads the browser, pasteboard and
 * kit outbox, plus the recording tracker's "Share" events.
 */
#include "community/sharing/article_sharer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/news.h"
#include "platform/foundation/json.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/pasteboard.h"
#include "platform/services/sharing_kit.h"
#include "platform/services/sharing_kit_screens.h"
#include "platform/ui/application.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::services::RecordingAnalyticsTracker;
using platform::services::SharingKit;
using Services = std::vector<int>;

// A sharer whose kit answers "authorised" for the services given.
class AnsweringSharer : public ArticleSharer {
  public:
    // Takes the connected set by value and moves it in, so each test case owns its own set.
    explicit AnsweringSharer(std::set<int> connected) : connected_(std::move(connected)) {}
    // Replaces the kit's authorisation query, so the main/additional split can be checked for any
    // connected set without touching real accounts.
    bool isServiceConnected(int service) const override { return connected_.count(service) > 0; }

  private:
    std::set<int> connected_;
};

// Builds a news item with only the fields the sharer reads: thread id for the URL, title, author
// name and HTML text.
std::shared_ptr<News> newsItem(std::int64_t threadId, std::string title, std::string text) {
    auto news = News::create();
    news->setThreadId(threadId);
    news->setTitle(std::move(title));
    news->setUsername(std::string("Редакция"));
    news->setText(std::move(text));
    return news;
}

class ArticleSharerTest : public testing::ScreenFixture {
  protected:
    // Installs a fresh recording tracker whenever the fixture's app starts; the last test reads
    // its "Share" events.
    void didStartApp() override {
        tracker = std::make_shared<RecordingAnalyticsTracker>();
        platform::services::AnalyticsTracker::install(tracker);
    }

    // Expected shared address, built the same way as ArticleSharer::urlForNews so tests compare
    // against it; e.g. id 7 gives baseUrl + "/forum/showthread.php?t=7".
    std::string threadUrl(std::int64_t id) const {
        return site_.baseUrl() + "/forum/showthread.php?t=" + std::to_string(id);
    }

    std::shared_ptr<RecordingAnalyticsTracker> tracker;
};

TEST_F(ArticleSharerTest, TheServiceTableAndItsOrder) {
    // The table order is the display order: 5, 4, 6 (browser, mail, copy link) lead and are
    // offered even without an account, then 0 to 3 follow.
    EXPECT_EQ(ArticleSharer::allServices(), (Services{5, 4, 6, 0, 1, 2, 3}));
    EXPECT_EQ(ArticleSharer::mainServicesEvenIfNotConnected(), (Services{5, 4, 6}));
    const char* const names[] = {"Vkontakte", "Facebook",   "Twitter", "Evernote",
                                 "Mail",      "OpenSafari", "CopyLink"};
    const char* const sharers[] = {"vkontakte", "facebook", "twitter", "evernote",
                                   "mail",      "safari",   "link"};
    // Services 0 to 6 index names[] and sharers[] directly, so both arrays must follow the service
    // numbers, not the table order.
    for (int service = 0; service <= 6; ++service) {
        EXPECT_EQ(ArticleSharer::sharingNameForType(service), names[service]);
        ASSERT_TRUE(ArticleSharer::sharerForType(service));
        // sharerForType returns a factory; calling it yields a sharer whose id must match the
        // lower-case key.
        EXPECT_EQ(ArticleSharer::sharerForType(service)()->sharerId(), sharers[service]);
    }
    // Out-of-range numbers on both sides yield an empty factory and no name, rather than an
    // exception.
    for (int outside : {-1, 7, 1000}) {
        EXPECT_FALSE(ArticleSharer::sharerForType(outside));
        EXPECT_EQ(ArticleSharer::sharingNameForType(outside), std::nullopt);
    }
}

TEST_F(ArticleSharerTest, ConnectedServicesMoveUpAmongTheMainServices) {
    struct Case {
        const char* name;
        std::set<int> connected;
        Services main;
        Services additional;
    };
    // Expected splits: with only 1 and 2 connected, they come before 5, 4, 6. Once 4, 5 and 6 also
    // report connected, the table order 5, 4, 6 leads and 1, 2 follow. Anything left unconnected
    // stays in additional, in table order.
    const Case cases[] = {
        {"nothing connected", {}, {5, 4, 6}, {0, 1, 2, 3}},
        {"Facebook and Twitter only", {1, 2}, {1, 2, 5, 4, 6}, {0, 3}},
        {"those and the three always offered", {1, 2, 4, 5, 6}, {5, 4, 6, 1, 2}, {0, 3}},
        {"everything", {0, 1, 2, 3, 4, 5, 6}, {5, 4, 6, 0, 1, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringSharer sharer(c.connected);
        EXPECT_EQ(sharer.mainServices(), c.main);
        EXPECT_EQ(sharer.additionalServices(), c.additional);
    }
    // The kit's own answers: mail, the browser and copying need no account.
    platform::services::TwitterSharer().setAccountName("ivan");
    // A plain ArticleSharer asks the kit itself. With only a Twitter account set, 2 joins the main
    // row after 5, 4, 6, while 0, 1 and 3 remain additional.
    ArticleSharer sharer;
    EXPECT_EQ(sharer.mainServices(), (Services{5, 4, 6, 2}));
    EXPECT_EQ(sharer.additionalServices(), (Services{0, 1, 3}));
}

TEST_F(ArticleSharerTest, TheSharedAddressAndTitles) {
    // 4294967296 is 2^32, so a cut to 32 bits would print t=0 instead of the full id.
    const auto news = newsItem(4294967296, "Новость дня", "<p>x</p>");
    EXPECT_EQ(ArticleSharer::urlForNews(*news),
              site_.baseUrl() + "/forum/showthread.php?t=4294967296");  // no 32-bit cut
    EXPECT_EQ(ArticleSharer::twitterTitle(*news), "Новость дня (via @Kalvani_ru)");
}

TEST_F(ArticleSharerTest, TheNoteIsThePlainTextAfterTheDateBlockWithTheLink) {
    const std::string url = threadUrl(42);
    // The br between a and b becomes a space and all tags are dropped. The link then follows after
    // two br tags, with the URL as both href and text.
    EXPECT_EQ(ArticleSharer::evernoteFullText(*newsItem(42, "T", "<p>a<br/>b</p>")),
              "a b<br /><br /><a href=\"" + url + "\">" + url + "</a>");
    // Text that reads as markup once decoded stays text in the note.
    EXPECT_EQ(ArticleSharer::evernoteFullText(
                  *newsItem(42, "T", "<div>1 &lt;b&gt; 2 &amp; 3<br />\n4</div>")),
              "1 &lt;b&gt; 2 &amp; 3 4<br /><br /><a href=\"" + url + "\">" + url + "</a>");
    // A news item with no text yields no note at all, not an empty one.
    auto withoutText = News::create();
    withoutText->setThreadId(42);
    EXPECT_EQ(ArticleSharer::evernoteFullText(*withoutText), std::nullopt);
}

TEST_F(ArticleSharerTest, TheMailKeepsTheLinksHidesTheImagesAndSigns) {
    // An image inside a link, then text, so both link keeping and image hiding can be seen in one
    // body.
    const auto news = newsItem(
        7, "T", "<p><a href=\"http://x/\"><img src=\"images/1/a.jpg\" /></a><br/><br/>Текст</p>");
    const std::string mail = ArticleSharer::mailFullText(*news);
    EXPECT_NE(mail.find("<a href=\"http://x/\">"), std::string::npos);
    // Every image is hidden.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = mail.find(what); at != std::string::npos; at = mail.find(what, at + 1)) ++n;
        return n;
    };
    // "<img style=\"display:none\" " also contains "<img ", so both counts being 1 means the only
    // image tag is the hidden one.
    EXPECT_EQ(count("<img "), 1u);
    EXPECT_EQ(count("<img style=\"display:none\" "), 1u);
    const std::string url = threadUrl(7);
    const std::string signature = "<br/><a href=\"" + url + "\">" + url +
                                  "</a><br/><font size=\"-2\">Отправлено из мобильного приложения "
                                  "<a href=\"" +
                                  site_.storePageUrl() + "\">Kalvani</a></font>";
    // Guards the substr below, which would throw if the mail were shorter than the signature.
    ASSERT_GE(mail.size(), signature.size());
    EXPECT_EQ(mail.substr(mail.size() - signature.size()), signature);
}

TEST_F(ArticleSharerTest, EachServiceReceivesItsShareAndTheShareIsReported) {
    // Launches the app because this test drives real share screens and reads the opened URLs.
    launch();
    auto& application = platform::ui::Application::shared();
    application.clearRecords();
    // Account names for the four account services (0 to 3), so each opens its share form instead
    // of an authorisation step.
    platform::services::VkontakteSharer().setAccountName("ivan");
    platform::services::FacebookSharer().setAccountName("ivan");
    platform::services::TwitterSharer().setAccountName("ivan");
    platform::services::EvernoteSharer().setAccountName("ivan");

    const auto news = newsItem(318541, "Заголовок & <b>", "<p>a & b</p>");
    const std::string url = threadUrl(318541);
    ArticleSharer sharer;
    // An ASSERT inside the lambda returns only from the lambda, so a missing form fails the test
    // while the loop still moves on to the next service.
    const auto sendForm = [&] {
        auto form = std::dynamic_pointer_cast<platform::services::SharingFormViewController>(
            platform::ui::ViewController::frontController(window()));
        ASSERT_TRUE(form);
        form->send();
        wait(1);
    };
    // Shares in table order 5, 4, 6, 0, 1, 2, 3, which fixes the order of the outbox entries and
    // the reported actions below.
    for (int service : ArticleSharer::allServices()) {
        sharer.shareNews(*news, service);
        waitIdle();
        // Services 0 to 3 open the kit's share form, which must be sent to produce an outbox
        // entry.
        if (service <= 3) sendForm();
        if (service == SharingServiceMail) {
            auto composer =
                std::dynamic_pointer_cast<platform::services::SharingMailComposeViewController>(
                    platform::ui::ViewController::frontController(window()));
            ASSERT_TRUE(composer);
            composer->recipientsField()->setText("friend@example.com");
            composer->send();
            wait(1);
        }
    }
    // Service 9 is outside the table, so nothing is opened, copied or queued, yet an event is
    // still expected.
    sharer.shareNews(*news, 9);  // no such service: reported, nothing shared

    // Only the browser share opens a URL, and only the copy-link share fills the pasteboard.
    EXPECT_EQ(application.openedURLs(), (std::vector<std::string>{url}));
    EXPECT_EQ(platform::services::Pasteboard::general().string(), url);
    const auto outbox = SharingKit::outboxEntries();
    // Five entries: mail (4) first by table order, then 0 to 3. Browser and copy-link shares add
    // no outbox entry.
    ASSERT_EQ(outbox.size(), 5u);
    EXPECT_EQ(outbox[0]["service"], "mail");
    // The title goes out unescaped, so "&" and "<b>" stay literal in the subject and titles.
    EXPECT_EQ(outbox[0]["subject"], "Заголовок & <b>");
    EXPECT_EQ(outbox[0]["body"], ArticleSharer::mailFullText(*news));
    EXPECT_EQ(outbox[0]["html"], true);
    EXPECT_EQ(outbox[1]["service"], "vkontakte");
    EXPECT_EQ(outbox[1]["url"], url);
    EXPECT_EQ(outbox[1]["title"], "Заголовок & <b>");
    EXPECT_EQ(outbox[2]["service"], "facebook");
    EXPECT_EQ(outbox[3]["service"], "twitter");
    EXPECT_EQ(outbox[3]["title"], "Заголовок & <b> (via @Kalvani_ru)");
    EXPECT_EQ(outbox[3]["url"], url);
    EXPECT_EQ(outbox[4]["service"], "evernote");
    EXPECT_EQ(outbox[4]["text"], *ArticleSharer::evernoteFullText(*news));

    std::vector<std::string> actions;
    for (const auto& event : tracker->events())
        if (event.category == "Share") actions.push_back(event.action);
    // One "Share" event per shareNews call in call order; the unknown service 9 is reported with
    // an empty action because it has no name.
    EXPECT_EQ(actions, (std::vector<std::string>{"OpenSafari", "Mail", "CopyLink", "Vkontakte",
                                                 "Facebook", "Twitter", "Evernote", ""}));
}

}  // namespace
}  // namespace kalvani
