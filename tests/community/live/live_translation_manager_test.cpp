/*
 * Tests LiveTranslationManager against the demo site. A status check reads kStatus. A refresh
 * finds the post address from kIndex once and then fetches the post text from kPost each time,
 * reporting whether that text changed. The ten-second timer refreshes and tells the delegate only
 * about changes. The manager may be destroyed while timers or requests are pending. Static
 * pageHtml rewrites the text into a styled page. The fixture builds the manager on the shared
 * Synchronizer with a recording delegate held only by the test, and TearDown drops the manager
 * before settling so no work outlives it.
 */
#include "community/live/live_translation_manager.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/device.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/simulator/idle.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

constexpr const char* kStatus = "/forum/app/live.txt";
constexpr const char* kIndex = "/live/";
constexpr const char* kPost = "/live/2026/12/14/keynote/";
// The message hasTranslation returns when the status answer is empty or the request fails.
constexpr const char* kNoConnection = "Нет соединения с сервером. Попробуйте позже.";

class RecordingDelegate : public LiveTranslationManagerDelegate {
  public:
    void liveTranslationManagerDidUpdateContent() override { ++updates; }
    int updates = 0;
};

class LiveTranslationManagerTest : public testing::SiteAppFixture {
  protected:
    void SetUp() override {
        SiteAppFixture::SetUp();
        // A unique_ptr lets tests destroy the manager mid-flight with reset() and then watch what
        // still reaches the site.
        manager_ = std::make_unique<LiveTranslationManager>(Synchronizer::shared());
        manager_->setDelegate(delegate_);
    }
    void TearDown() override {
        // The manager goes first and the settle second, so any pending work it left is drained
        // before the site fixture stops.
        manager_.reset();
        settle();
        SiteAppFixture::TearDown();
    }

    // Until no background job, transfer or main-thread work is left.
    static void settle() {
        ASSERT_TRUE(platform::simulator::settle(testing::kPumpSeconds,
                                                platform::simulator::AnimationEnds::AtOnce));
    }
    // Moves the clock past the timer's next firing and lets its refresh finish.
    void tick() {
        // One timer period of simulated time, followed by a settle so the refresh it starts
        // completes before any check.
        advance(LiveTranslationManager::kRefreshInterval);
        settle();
    }

    std::unique_ptr<LiveTranslationManager> manager_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// ---- the broadcast check --------------------------------------------------------------------

TEST_F(LiveTranslationManagerTest, OnlyAStatusOfExactlyOneMeansABroadcastRuns) {
    // The message is an out-parameter. When a broadcast runs it is left untouched. Otherwise it
    // receives the status body verbatim, so "1\n" with its line break counts as not running, or
    // the no-connection text when the body is empty.
    struct Case {
        const char* what;
        bool active;
        std::string idle;
        bool runs;
        std::string message;
    } cases[] = {
        {"one", true, "", true, "untouched"},
        {"one and a line break", false, "1\n", false, "1\n"},
        {"the site's own message", false, "Трансляция начнётся в 21:00", false,
         "Трансляция начнётся в 21:00"},
        {"an empty body", false, "", false, kNoConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site_.setLiveActive(c.active);
        site_.setLiveIdleMessage(c.idle);
        std::string message = "untouched";
        EXPECT_EQ(manager_->hasTranslation(message), c.runs);
        EXPECT_EQ(message, c.message);
    }
    // Checking the status neither starts the timer nor sets the post address.
    EXPECT_FALSE(manager_->timer()) << "the check changes nothing of the manager";
    EXPECT_FALSE(manager_->translationUrl());
}

TEST_F(LiveTranslationManagerTest, NoAnswerFromTheSiteIsTheNoConnectionMessage) {
    site_.setFault(kStatus, demo::Fault(demo::FaultKind::DropConnection));
    std::string message;
    EXPECT_FALSE(manager_->hasTranslation(message));
    EXPECT_EQ(message, kNoConnection);
}

// ---- fetching and change detection -----------------------------------------------------------

TEST_F(LiveTranslationManagerTest, AFetchReportsAChangeOnlyWhenTheTextChanged) {
    // refresh answers true whenever the new text differs from the last one, and the very first
    // text counts as a change. The post address is the live-blog base plus the post's path.
    EXPECT_TRUE(manager_->refresh()) << "nothing before: the first text is a change";
    ASSERT_TRUE(manager_->lastContent());
    EXPECT_NE(manager_->lastContent()->find("Начали! На сцене Тим Кук"), std::string::npos);
    EXPECT_EQ(manager_->translationUrl(), site_.liveBlogBaseUrl() + "/2026/12/14/keynote/");

    EXPECT_FALSE(manager_->refresh()) << "the same text again";
    site_.appendLiveMessage();
    EXPECT_TRUE(manager_->refresh());
    EXPECT_NE(manager_->lastContent()->find("Apple Watch Series 12"), std::string::npos);
    EXPECT_FALSE(manager_->refresh());

    // Four refreshes make one index request, because the address is kept once found, and four post
    // requests, one per refresh.
    EXPECT_EQ(site_.requestCount(kIndex), 1u) << "the post's address is found once";
    EXPECT_EQ(site_.requestCount(kPost), 4u);
}

TEST_F(LiveTranslationManagerTest, WithoutThePostsAddressNothingChangesAndItIsAskedAgain) {
    // With unusable JSON on the index, no address is found. Each refresh then answers false, asks
    // the index again (two requests in total) and never fetches the post, yet the timer is started
    // anyway.
    site_.setFault(kIndex, demo::Fault(demo::FaultKind::WrongJsonTypes));
    EXPECT_FALSE(manager_->refresh());
    EXPECT_FALSE(manager_->refresh());
    EXPECT_EQ(site_.requestCount(kIndex), 2u);
    EXPECT_EQ(site_.requestCount(kPost), 0u);
    EXPECT_TRUE(manager_->timer()) << "polling starts whatever the fetch brings";

    site_.clearFaults();
    EXPECT_TRUE(manager_->refresh());
    EXPECT_TRUE(manager_->content());
}

TEST_F(LiveTranslationManagerTest, ATextThatStopsComingIsAChangeToNothing) {
    ASSERT_TRUE(manager_->refresh());
    // A server error on the post leaves no last text and no page. Going from some text to none is
    // a change, going from none to none is not, and text coming back is a change again.
    site_.setFault(kPost, demo::Fault(demo::FaultKind::ServerError));
    EXPECT_TRUE(manager_->refresh());
    EXPECT_FALSE(manager_->lastContent());
    EXPECT_FALSE(manager_->content()) << "the screen then loads an empty page";
    EXPECT_FALSE(manager_->refresh()) << "nothing again is no change";
    site_.clearFaults();
    EXPECT_TRUE(manager_->refresh());
}

TEST_F(LiveTranslationManagerTest, TheActivityIndicatorShowsWhileAFetchRuns) {
    bool seenOn = false;
    manager_->refreshInBackground([](bool) {});
    // The polling keeps the flag once it is seen, so a short-lived indicator still counts; after
    // settling, the indicator must be off.
    ASSERT_TRUE(testing::pump([&] {
        seenOn = seenOn || platform::NetworkActivityIndicator::isVisible();
        return seenOn;
    }));
    settle();
    EXPECT_FALSE(platform::NetworkActivityIndicator::isVisible());
}

// ---- the timer ---------------------------------------------------------------------------------

TEST_F(LiveTranslationManagerTest, TheTimerRefreshesEveryTenSecondsAndTellsOnlyChanges) {
    ASSERT_TRUE(manager_->refresh());
    auto timer = manager_->timer();
    ASSERT_TRUE(timer);
    EXPECT_DOUBLE_EQ(timer->interval(), 10.0);
    // This is the baseline of post fetches after the first refresh. Nine seconds bring no fetch,
    // the tenth brings one, and the unchanged text brings no delegate call.
    const size_t fetches = site_.requestCount(kPost);

    advance(9);
    settle();
    EXPECT_EQ(site_.requestCount(kPost), fetches) << "not before ten seconds";
    advance(1);
    settle();
    EXPECT_EQ(site_.requestCount(kPost), fetches + 1);
    EXPECT_EQ(delegate_->updates, 0) << "the same text";

    site_.appendLiveMessage();
    tick();
    EXPECT_EQ(delegate_->updates, 1);
    tick();
    EXPECT_EQ(delegate_->updates, 1);
    // Two more ticks add two fetches, but only the tick that saw new text told the delegate.
    EXPECT_EQ(site_.requestCount(kPost), fetches + 3);

    // A direct refresh now sees the same text and answers false, and the manager keeps the very
    // same timer object throughout.
    EXPECT_FALSE(manager_->refresh());
    EXPECT_EQ(manager_->timer(), timer) << "one timer for the manager's life";
}

TEST_F(LiveTranslationManagerTest, ADelegateThatIsGoneIsNotTold) {
    ASSERT_TRUE(manager_->refresh());
    // The manager holds the delegate weakly: once the test's shared_ptr is reset, delegate() is
    // empty and the changed text is reported to nobody.
    delegate_.reset();
    site_.appendLiveMessage();
    tick();  // nobody to tell, and nothing breaks
    EXPECT_FALSE(manager_->delegate());
}

TEST_F(LiveTranslationManagerTest, AManagerLetGoStopsItsTimerAndMakesNoFurtherRequest) {
    ASSERT_TRUE(manager_->refresh());
    auto timer = manager_->timer();
    // Destroying the manager invalidates its timer at once, and later ticks bring no request of
    // any kind to the site.
    manager_.reset();
    EXPECT_FALSE(timer->isValid()) << "invalidated at the moment it is let go";

    const size_t requests = site_.requests().size();
    site_.appendLiveMessage();
    tick();
    tick();
    EXPECT_EQ(site_.requests().size(), requests);
    EXPECT_EQ(delegate_->updates, 0);
}

TEST_F(LiveTranslationManagerTest, AManagerLetGoWhileARequestRunsMakesNoFurtherRequest) {
    // The post's address is slow to come (only the stop of the site, or the client's own 30 s
    // limit on a silent answer, ends the wait); the manager goes while that request waits.
    site_.setFault(kIndex, demo::Fault().withDelay(std::chrono::minutes(10)));
    bool completed = false;
    // The callback must never run once the manager is gone.
    manager_->refreshInBackground([&](bool) { completed = true; });
    ASSERT_TRUE(testing::pump([&] { return site_.requestCount(kIndex) == 1; }));
    const auto started = std::chrono::steady_clock::now();
    manager_.reset();
    settle();
    // Settling must finish well under the 20 s limit, which shows the slow index request was
    // cancelled rather than left to run into the client's 30 s limit or the ten-minute delay.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
        << "the request in flight is cancelled, not waited for";
    EXPECT_EQ(site_.requestCount(kPost), 0u) << "no fetch of the post after the address";
    EXPECT_FALSE(completed);
    EXPECT_EQ(delegate_->updates, 0);
    tick();
    EXPECT_EQ(site_.requestCount(kIndex), 1u) << "and no timer refresh";
}

TEST_F(LiveTranslationManagerTest, ACheckThatOutlivesItsManagerHandsNothingOver) {
    // The 300 ms delay on the status lets the manager be destroyed before the answer arrives, and
    // the callback must then never be called. A second manager without the delay maps a running
    // broadcast to "1", which shows the callback path itself works.
    site_.setFault(kStatus, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    bool answered = false;
    manager_->checkTranslationInBackground([&](bool, const std::string&) { answered = true; });
    manager_.reset();
    settle();
    EXPECT_FALSE(answered);

    LiveTranslationManager other(Synchronizer::shared());
    std::optional<std::string> message;
    other.checkTranslationInBackground(
        [&](bool running, const std::string& text) { message = running ? "1" : text; });
    settle();
    EXPECT_EQ(message, "1");
}

// ---- the page HTML ---------------------------------------------------------------------------

// The body of a page built from `text` (what the rewrites made of it).
std::string body(const std::string& text) {
    const std::string page = LiveTranslationManager::pageHtml(text, /*tablet=*/false);
    // The offset 6 is the length of "<body>", and the cut ends at the last "</body>". For
    // "<p>x</p>" this gives back "<p>x</p>" unless a rewrite applied.
    const size_t start = page.find("<body>") + 6;
    return page.substr(start, page.rfind("</body>") - start);
}

TEST(LiveTranslationManagerPageTest, ImageTagsAreCentredWithoutTheirLeadingSizePair) {
    // Only lowercase "<img" is rewritten. A width-and-height pair right after "<img" is removed,
    // and the removal runs to the value of the next height attribute, taking any attributes in
    // between with it. The tag is wrapped in center tags up to the next "/>" on the same line; a
    // tag without one on its line or before the end is left alone.
    struct Case {
        const char* what;
        std::string text, expected;
    } cases[] = {
        {"a size pair first: dropped, its blank kept",
         R"(<img width="300" height="200" src="a.jpg" alt="" />)",
         R"(<center><img  src="a.jpg" alt="" /></center>)"},
        {"no size pair: only centred", R"(<p><img src="a.jpg" /></p>)",
         R"(<p><center><img src="a.jpg" /></center></p>)"},
        {"a size pair later: kept", R"(<img src="a.jpg" width="300" height="200" />)",
         R"(<center><img src="a.jpg" width="300" height="200" /></center>)"},
        {"up to the value of the next height",
         R"(<img width="3" src="a.jpg" height="2" alt="x" />)",
         R"(<center><img  alt="x" /></center>)"},
        {"not closed: taken up to the next \"/>\" of its line",
         R"(<img src="a.jpg"> и подпись<br/>)",
         R"(<center><img src="a.jpg"> и подпись<br/></center>)"},
        {"not closed on its line: left alone", "<img src=\"a.jpg\">\n<br/>",
         "<img src=\"a.jpg\">\n<br/>"},
        {"not closed at the very end: left alone", R"(текст <img src="a.jpg)",
         R"(текст <img src="a.jpg)"},
        {"two on a line", R"(<img src="a" /><img width="1" height="1" src="b" />)",
         R"(<center><img src="a" /></center><center><img  src="b" /></center>)"},
        {"upper case is not an image tag here", R"(<IMG src="a.jpg" />)", R"(<IMG src="a.jpg" />)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body(c.text), c.expected);
    }
}

TEST(LiveTranslationManagerPageTest, InformationLinesKeepTheTimeAndScriptsGetSeparators) {
    // In an info line, everything in the strong text after the first " - " becomes a centred time
    // div. A line without " - " is left exactly as it was.
    EXPECT_EQ(body(R"(<div class="livebloginfo"><strong>Анна - Ковалёва - 21:41</strong></div>)"),
              R"(<center><div class="time">Ковалёва - 21:41</div></center>)")
        << "everything after the first \" - \"";
    EXPECT_EQ(body(R"(<div class="livebloginfo"><strong>Без времени</strong></div>)"),
              R"(<div class="livebloginfo"><strong>Без времени</strong></div>)");

    // A separator goes in front of each script whose type is text/javascript; a bare script tag
    // gets none.
    const std::string twoScripts = body(
        "<p>Шапка</p><script type=\"text/javascript\">a();</script><p>x</p>"
        "<script type=\"text/javascript\">b();</script><script>c();</script>");
    EXPECT_EQ(twoScripts,
              "<p>Шапка</p><hr id=\"separator\" /><script type=\"text/javascript\">a();</script>"
              "<p>x</p><hr id=\"separator\" /><script type=\"text/javascript\">b();</script>"
              "<script>c();</script>");
}

TEST(LiveTranslationManagerPageTest, TheStyleSheetFollowsTheDevice) {
    const std::string phone = LiveTranslationManager::pageHtml("<p>x</p>", /*tablet=*/false);
    // This is the full phone page. The tablet page differs in its 17px font, its wider padding and
    // the 500px image limit.
    EXPECT_EQ(phone,
              "<html><head><style type=\"text/css\">html {-webkit-text-size-adjust: none; }body "
              "{ font-size:15px; font-family:Georgia; padding:5px 5px 5px 5px; "
              "word-wrap:break-word; overflow:hidden;} img {max-width:280px;}.time "
              "{font-size:13px;color:gray;}.close{ float:right; }</style></head><body><p>x</p>"
              "</body></html>");
    const std::string tablet = LiveTranslationManager::pageHtml("<p>x</p>", /*tablet=*/true);
    EXPECT_NE(tablet.find("font-size:17px; font-family:Georgia; padding:20px 110px 20px 110px;"),
              std::string::npos);
    EXPECT_NE(tablet.find("img {max-width:500px;}"), std::string::npos);
}

TEST_F(LiveTranslationManagerTest, ContentIsThePageOfTheLastTextWithImagesHiddenWhenNotAllowed) {
    EXPECT_FALSE(manager_->content()) << "nothing before the first fetch";
    ASSERT_TRUE(manager_->refresh());
    const std::string shown = *manager_->content();
    // The content is rebuilt from the last text with the phone flag each time it is read.
    EXPECT_EQ(shown, LiveTranslationManager::pageHtml(*manager_->lastContent(), false));
    // The phone (scale 2) gets the large images; every one is centred.
    EXPECT_NE(shown.find("<center><img  src=\"" + site_.baseUrl() +
                         "/live/wp-content/uploads/2026/12/stage-600x400.jpg\""),
              std::string::npos);
    EXPECT_NE(shown.find("<center><div class=\"time\">21:48</div></center>"), std::string::npos);
    EXPECT_NE(shown.find("<hr id=\"separator\" /><script type="), std::string::npos);

    // With image loading off, the same last text now gives every img tag an inserted
    // style="display:none", so neither "<img src" nor "<img  src" remains. This shows the setting
    // is read when content() is called, not when the text was fetched.
    Settings().setLoadImages(false);
    const std::string hidden = *manager_->content();
    EXPECT_EQ(hidden.find("<img src"), std::string::npos);
    EXPECT_EQ(hidden.find("<img  src"), std::string::npos);
    EXPECT_NE(hidden.find("<center><img style=\"display:none\"  src="), std::string::npos);
}

TEST_F(LiveTranslationManagerTest, ATabletGetsItsOwnStyleSheet) {
    // A new manager built after the restart as a tablet produces content with the tablet
    // stylesheet, so the device is consulted when the page is built.
    restartAs(platform::DeviceFacts::tablet());
    LiveTranslationManager manager(Synchronizer::shared());
    ASSERT_TRUE(manager.refresh());
    EXPECT_NE(manager.content()->find("padding:20px 110px 20px 110px;"), std::string::npos);
}

}  // namespace
}  // namespace kalvani
