/*
 * Tests Server against the demo site that the fixture runs, covering the URLs it builds, how each
 * load call turns answers into records, how comment pages use and guard the cache, login and reply
 * outcomes, cancelling from another thread, and the live and push calls. Faults set per path on
 * the demo site drop connections or send error pages, bad or oversized bodies, or delays. Each
 * call must then give its empty outcome: an empty list, a null post, an absent value or an error
 * object. lastQuery reads back what the site received, so URL checks need no mock.
 */
#include "core/server.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/pelm_cache.h"
#include "core/post_server_entity.h"
#include "core/user_info.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/http_client.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

// Paths on the demo site; lastQuery, requestCount and the fault switches are keyed by them.
constexpr const char* kNews = "/forum/app/get_news.php";
constexpr const char* kForum = "/forum/app/request.php";

class ServerTest : public testing::SiteAppFixture {
  protected:
    // Server reads the base URL from the main bundle on each call, so even an existing Server goes
    // to the new address afterwards.
    static void pointAt(const std::string& base) {
        platform::Bundle::main().setInfoValue("siteBaseUrl", base);
    }
    // A loopback address where nothing listens.
    static std::string deadAddress() {
        demo::DemoSite dead;
        dead.start();
        std::string url = dead.baseUrl();
        dead.stop();
        return url;
    }
    // A marker text in place of an empty result keeps a failed expectation readable when no
    // request arrived.
    std::string lastQuery(const std::string& path) const {
        auto records = site_.requests(path);
        return records.empty() ? std::string("<none>") : records.back().query;
    }
};

TEST_F(ServerTest, RequestUrlsKeepParameterOrderAndEndInAmpersandOrQuestionMark) {
    // requestUrl puts a question mark after the path, then name=value& per parameter in the given
    // order, so an empty list still ends in a question mark. Values are percent-encoded, including
    // reserved characters and UTF-8 bytes.
    EXPECT_EQ(Server::requestUrl("http://h/p", {}), "http://h/p?");
    EXPECT_EQ(Server::requestUrl("http://h/p", {{"b", "2"}, {"a", "1"}}), "http://h/p?b=2&a=1&");
    EXPECT_EQ(Server::requestUrl("http://h/p", {{"q", "a b&c=d;/?:@+$,é"}}),
              "http://h/p?q=a%20b%26c%3Dd%3B%2F%3F%3A%40%2B%24%2C%C3%A9&");

    Server server;
    // loadPosts writes forumid, perpage, pagenumber, show_on_index, fulltext and preview_size in
    // that fixed order, with its two flags as 1 or 0.
    server.loadPosts(2, 25, 0, true, true, 100);
    EXPECT_EQ(lastQuery(kNews),
              "forumid=2&perpage=25&pagenumber=0&show_on_index=1&fulltext=1&preview_size=100&");
    server.loadPosts(42, 15, 3, false, false, 200);
    EXPECT_EQ(lastQuery(kNews),
              "forumid=42&perpage=15&pagenumber=3&show_on_index=0&fulltext=0&preview_size=200&");
    // A thread id at the top of the unsigned 64-bit range must be written in full, not wrapped or
    // signed.
    server.loadHeadPost(18446744073709551615ull);
    EXPECT_EQ(lastQuery(kNews), "threadid=18446744073709551615&fulltext=1&");
    server.loadComments(317311, 20, 1, false);
    EXPECT_EQ(lastQuery(kForum), "cmd=get_thread&threadid=317311&perpage=20&pagenumber=1&");
    server.readLiveTranslationUrl();
    EXPECT_EQ(lastQuery("/live/"), "json=1?");
}

TEST_F(ServerTest, NewsPagesAndHeadPostBecomeRecords) {
    Server server;
    auto top = server.loadPosts(2, 10, 0, true, true, 100);
    ASSERT_FALSE(top.empty());
    for (const auto& post : top) {
        EXPECT_TRUE(post->threadId().has_value());
        EXPECT_EQ(post->showOnIndex(), "1");
    }
    auto cydia = server.loadPosts(42, 10, 0, false, false, 100);
    ASSERT_FALSE(cydia.empty());
    EXPECT_EQ(cydia.front()->prefix(), "Cydia");

    const std::string id = *top.front()->threadId();
    auto head = server.loadHeadPost(std::stoull(id));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->threadId(), id);
    EXPECT_TRUE(head->text().has_value());
    EXPECT_EQ(server.loadHeadPost(1), nullptr);  // no such thread: no posts
}

TEST_F(ServerTest, CommentPagesUseTheCacheAsAsked) {
    Server server;
    // With the cache flag false the network is asked first, and its page is stored; the cached
    // read and the fallback below both serve this copy.
    auto fresh = server.loadComments(317311, 20, 1, false);
    ASSERT_FALSE(fresh.empty());
    EXPECT_FALSE(fresh.front()->commentString().empty());
    EXPECT_EQ(site_.requestCount(kForum), 1u);

    // From the cache: no request at all.
    auto cached = server.loadComments(317311, 20, 1, true);
    EXPECT_EQ(cached.size(), fresh.size());
    EXPECT_EQ(site_.requestCount(kForum), 1u);

    // Without it the network is asked; when it gives nothing the stored page is returned.
    site_.setFault(kForum, demo::Fault(demo::FaultKind::DropConnection));
    auto fallback = server.loadComments(317311, 20, 1, false);
    EXPECT_EQ(site_.requestCount(kForum), 2u);
    EXPECT_EQ(fallback.size(), fresh.size());

    // Seven days later the stored page is gone.
    clock().advance(604800);
    // The fault is still set, so the network read fails too. Neither read returns the expired
    // entry, as a cached answer or as a fallback.
    EXPECT_TRUE(server.loadComments(317311, 20, 1, false).empty());
    EXPECT_TRUE(server.loadComments(317311, 20, 1, true).empty());
}

// Garbage in place of a comment page (an error page, a cut or undecodable body, records without
// a usable id, an answer past its size limit) is no answer: the stored page stays and stands in.
TEST_F(ServerTest, OnlyReadableCommentPagesReplaceTheStoredCopy) {
    Server server;
    const auto good = server.loadComments(318541, 20, 1, false);
    ASSERT_FALSE(good.empty());
    // The cache key is the full request URL built the same way Server builds it, so the stored
    // bytes can be read directly and compared after each fault.
    const std::string url = Server::requestUrl(
        site_.baseUrl() + kForum,
        {{"cmd", "get_thread"}, {"threadid", "318541"}, {"perpage", "20"}, {"pagenumber", "1"}});
    const auto stored = PelmCache::currentCache()->dataForKey(url);
    ASSERT_TRUE(stored.has_value());

    // Each kind hits every later request on the forum path. loadComments must still return the
    // good page's records, and the cache entry must keep identical bytes, so no bad answer
    // overwrites it.
    for (const auto kind : {demo::FaultKind::ServerError, demo::FaultKind::NonJsonBody,
                            demo::FaultKind::TruncatedBody, demo::FaultKind::WrongJsonTypes,
                            demo::FaultKind::NullRecords, demo::FaultKind::HugeBody,
                            demo::FaultKind::InflatingBody}) {
        SCOPED_TRACE(static_cast<int>(kind));
        site_.setFault(kForum, demo::Fault(kind));
        const auto posts = server.loadComments(318541, 20, 1, false);
        ASSERT_EQ(posts.size(), good.size());
        EXPECT_EQ(posts.front()->postId(), good.front()->postId());
        EXPECT_EQ(PelmCache::currentCache()->dataForKey(url), stored);
    }
    // Nothing stored and garbage from the network: no page at all.
    site_.setFault(kForum, demo::Fault(demo::FaultKind::NullRecords));
    // Page 2 has a cache key of its own, so page 1's stored copy cannot answer for it.
    EXPECT_TRUE(server.loadComments(318541, 20, 2, false).empty());
}

TEST_F(ServerTest, ACommentPageIsReadableWhenItsListIsEmptyOrHasAUsableRecord) {
    // Readable means posts is an array, at the top or in an object data member, that is empty or
    // holds an object whose post_id reads as a positive number; leading digits suffice. A
    // non-object data member rejects the answer even when a top-level posts exists.
    const struct {
        const char* json;
        bool readable;
    } cases[] = {
        {R"({"data":{"posts":[]}})", true},  // a page without comments is an answer
        {R"({"posts":[{"post_id":"5","text":"a"}]})", true},
        {R"({"data":{"posts":[null,{"post_id":12}]}})", true},
        {R"({"data":{"posts":[{"post_id":"12abc"},7]}})", true},
        {R"({"data":{"posts":[null,null]}})", false},
        {R"({"data":{"posts":[{"post_id":null,"text":null}]}})", false},
        {R"({"data":{"posts":[{"post_id":0},{"post_id":"-3"},{"post_id":[1]}]}})", false},
        {R"({"data":{"posts":{"0":{"post_id":1}}}})", false},
        {R"({"data":7,"posts":[{"post_id":1}]})", false},
        {R"({"message":"Тема не найдена."})", false},
        {R"([{"post_id":1}])", false},
        {R"("posts")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Asserting the parse keeps a malformed case text from passing as merely unreadable.
        const auto answer = platform::parseJson(c.json);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(Server::readableCommentPage(*answer), c.readable);
    }
}

TEST_F(ServerTest, AnswersPastTheirSizeLimitAreNoAnswers) {
    Server server;
    for (const auto& fault :
         {demo::Fault(demo::FaultKind::HugeBody), demo::Fault(demo::FaultKind::InflatingBody)}) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        site_.setFault(kNews, fault);
        EXPECT_TRUE(server.loadPosts(2, 25, 0, true, true, 100).empty());
        EXPECT_EQ(server.loadHeadPost(318544), nullptr);
    }
    site_.clearFaults();
    // The limit is the bundle's setting: a tiny one refuses the ordinary page.
    platform::Bundle::main().setInfoValue("maxNewsAnswerBytes", "1000");
    EXPECT_TRUE(server.loadPosts(2, 25, 0, true, true, 100).empty());
    // Raising the limit again lets the ordinary page through on the same Server, so the setting is
    // read per call rather than once.
    platform::Bundle::main().setInfoValue("maxNewsAnswerBytes", "4194304");
    EXPECT_FALSE(server.loadPosts(2, 25, 0, true, true, 100).empty());
}

TEST_F(ServerTest, LoginOutcomes) {
    Server server;
    UserInfo good("demo", "demo123");
    UserInfo bad("demo", "wrong");
    // A successful login returns no error object. Failures return one whose code separates a
    // refusal by the site (0) from having no usable answer (54).
    EXPECT_FALSE(server.loginWithInfo(good).has_value());

    auto refused = server.loginWithInfo(bad);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->domain, "error");
    EXPECT_EQ(refused->code, 0);
    EXPECT_EQ(refused->message(), "Неверный логин или пароль");

    // A body that is not JSON counts as no answer: code 54, with a fixed connection text under
    // SERVER_ERROR_KEY in userInfo.
    site_.setFault(kForum, demo::Fault(demo::FaultKind::NonJsonBody));
    auto noAnswer = server.loginWithInfo(good);
    ASSERT_TRUE(noAnswer.has_value());
    EXPECT_EQ(noAnswer->code, 54);
    EXPECT_EQ(noAnswer->userInfo.at("SERVER_ERROR_KEY"), "Нет соединения с сервером");

    pointAt(deadAddress());
    EXPECT_EQ(server.loginWithInfo(good)->code, 54);
}

TEST_F(ServerTest, LoginParametersAreEscapedAndNeverCached) {
    // The account's name and password hold characters reserved in queries, so the expected query
    // shows the escaping.
    site_.addUser("Маша & co", "p=ss?word");
    Server server;
    EXPECT_FALSE(server.loginWithInfo(UserInfo("Маша & co", "p=ss?word")).has_value());
    EXPECT_EQ(lastQuery(kForum),
              "cmd=login&username=%D0%9C%D0%B0%D1%88%D0%B0%20%26%20co&password=p%3Dss%3Fword&");
    // No PelmCache table exists in the user defaults afterwards, so the URL holding the
    // credentials was not stored.
    EXPECT_FALSE(platform::UserDefaults::standard().dateTableForKey("PelmCache").has_value());
}

TEST_F(ServerTest, ReplyNeedsTheLoginCookieWhichTravelsBetweenServers) {
    {
        Server server;
        auto refused = server.sendMessage("Первый", 317311);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->code, 0);
        EXPECT_FALSE(refused->message().empty());
    }
    {
        // This Server ends with its scope. The reply below comes from a new Server on another
        // thread, so the login cookie must live outside any single instance.
        Server login;
        ASSERT_FALSE(login.loginWithInfo(UserInfo("demo", "demo123")).has_value());
    }
    // The result starts as a present error, so an empty value after join can only come from the
    // other thread's call.
    std::optional<ServerError> result = ServerError{};
    std::thread other([&] {
        Server server;
        result = server.sendMessage("Привет & до свидания", 317311);
    });
    other.join();
    EXPECT_FALSE(result.has_value());
    auto posts = site_.requests(kForum);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().method, "POST");
    EXPECT_EQ(posts.back().param("message"), "Привет & до свидания");
    // The reply is a POST whose form body begins with cmd, threadid and message in that order;
    // param returns the message decoded to the text sent.
    EXPECT_EQ(posts.back().body.rfind("cmd=post_reply&threadid=317311&message=", 0), 0u);
}

TEST_F(ServerTest, ReplyFailures) {
    Server server;
    site_.setFault(kForum, demo::Fault(demo::FaultKind::DropConnection));
    auto dropped = server.sendMessage("x", 317311);
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->code, 54);
    EXPECT_EQ(dropped->message(), "Нет соединения с сервером");
}

TEST_F(ServerTest, CancelFromAnotherThreadEndsTheWaitingCall) {
    // The delay is far longer than the pump waits, so only cancel can end the call in time.
    site_.setFault(kNews, demo::Fault().withDelay(std::chrono::milliseconds(20000)));
    Server server;
    std::atomic<bool> done{false};
    Server::Posts posts;
    std::thread job([&] {
        posts = server.loadPosts(2, 10, 0, true, false, 100);
        done = true;
    });
    // Waiting until the site records the request ensures cancel reaches a call already in flight.
    ASSERT_TRUE(testing::pump([&] { return site_.requestCount(kNews) == 1; }));
    server.cancel();
    EXPECT_TRUE(testing::pump([&] { return done.load(); }));
    job.join();
    EXPECT_TRUE(posts.empty());
}

TEST_F(ServerTest, FaultSwitchesGiveTheEmptyAnswers) {
    // Each kind breaks every path at once, so every call shows its empty outcome under the same
    // failure.
    const demo::FaultKind faults[] = {demo::FaultKind::DropConnection, demo::FaultKind::ServerError,
                                      demo::FaultKind::TruncatedBody, demo::FaultKind::NonJsonBody};
    for (auto fault : faults) {
        // Clearing first leaves only the current kind active.
        site_.clearFaults();
        site_.setFault(kNews, demo::Fault(fault));
        site_.setFault(kForum, demo::Fault(fault));
        site_.setFault("/live/", demo::Fault(fault));
        Server server;
        SCOPED_TRACE(static_cast<int>(fault));
        EXPECT_TRUE(server.loadPosts(2, 10, 0, true, true, 100).empty());
        EXPECT_EQ(server.loadHeadPost(318544), nullptr);
        EXPECT_TRUE(server.loadComments(317311, 20, 9, false).empty());
        EXPECT_FALSE(server.readLiveTranslationUrl().has_value());
        auto login = server.loginWithInfo(UserInfo("demo", "demo123"));
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(login->code, 54);
        auto reply = server.sendMessage("x", 317311);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->code, 54);
    }
}

// Records that do come back have no thread id or title. Login and reply give code 0 with their own
// failure texts, not the 54 used for a missing answer.
TEST_F(ServerTest, WrongJsonTypesNeverFillFieldsWithNonsense) {
    const std::string paths[] = {kNews, kForum, "/live/"};
    for (const auto& path : paths)
        site_.setFault(path, demo::Fault(demo::FaultKind::WrongJsonTypes));
    Server server;
    for (const auto& post : server.loadPosts(2, 10, 0, true, true, 100)) {
        EXPECT_FALSE(post->threadId().has_value());
        EXPECT_FALSE(post->title().has_value());
    }
    EXPECT_TRUE(server.loadComments(317311, 20, 1, false).empty());
    EXPECT_FALSE(server.readLiveTranslationUrl().has_value());

    auto login = server.loginWithInfo(UserInfo("demo", "demo123"));
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->code, 0);
    EXPECT_EQ(login->message(), "Ошибка. Не удалось войти");
    auto reply = server.sendMessage("x", 317311);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, 0);
    EXPECT_EQ(reply->message(), "Не удалось отправить сообщение");
}

TEST_F(ServerTest, LiveCalls) {
    Server server;
    site_.setLiveActive(true);
    EXPECT_EQ(server.loadLiveMessage(), "1");
    site_.setLiveActive(false);
    EXPECT_NE(server.loadLiveMessage(), "1");

    auto url = server.readLiveTranslationUrl();
    ASSERT_TRUE(url.has_value());
    site_.setLivePostContent("<p><img src=\"{{BASE}}/live/files/a.jpg\"></p>");
    auto text = server.readLiveTranslationText(*url);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(site_.requests().back().query, "json=1?");

    // An error page is no message: it reads as no answer, as a dead address does.
    site_.setFault("/forum/app/live.txt", demo::Fault(demo::FaultKind::ServerError));
    EXPECT_FALSE(server.loadLiveMessage().has_value());
    site_.clearFaults();
    pointAt(deadAddress());
    EXPECT_FALSE(server.loadLiveMessage().has_value());
}

TEST_F(ServerTest, LiveImagesFollowTheDevice) {
    struct Case {
        platform::DeviceFacts facts;
        const char* size;
    };
    // A phone at scale 1 gets the smallest attachment, while the default phone and a tablet at
    // scale 1 get the same larger one.
    platform::DeviceFacts phone1x = platform::DeviceFacts::phone();
    phone1x.screenScale = 1;
    platform::DeviceFacts tablet1x = platform::DeviceFacts::tablet();
    tablet1x.screenScale = 1;
    // The fixture's attachments name their sizes in the file name.
    const Case cases[] = {{phone1x, "stage-300x200.jpg"},
                          {platform::DeviceFacts::phone(), "stage-600x400.jpg"},
                          {tablet1x, "stage-600x400.jpg"}};
    for (const auto& c : cases) {
        // restartAs starts the application again with these facts, so the new Server sees them.
        restartAs(c.facts);
        Server server;
        auto url = server.readLiveTranslationUrl();
        ASSERT_TRUE(url.has_value());
        auto text = server.readLiveTranslationText(*url);
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find(c.size), std::string::npos) << c.size;
        EXPECT_EQ(text->find("stage.jpg"), std::string::npos);
    }
}

TEST_F(ServerTest, PushSettingsGoIntoTheAddressAsTheyAre) {
    Server server;
    // Time zone and key go in unescaped, an absent key is written empty, and unlike requestUrl the
    // query has no trailing ampersand.
    server.sendPushEnabled(true, false, "Europe/Moscow", std::string("0a1b2c"));
    EXPECT_EQ(lastQuery("/forum/app/push/enable_push.php"),
              "enabled=1&silent_night_mode_enabled=0&key=0a1b2c&time_zone=Europe/Moscow");
    server.sendPushEnabled(false, true, "UTC", std::nullopt);
    EXPECT_EQ(lastQuery("/forum/app/push/enable_push.php"),
              "enabled=0&silent_night_mode_enabled=1&key=&time_zone=UTC");
}

}  // namespace
}  // namespace kalvani
