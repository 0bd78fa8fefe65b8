/*
 * Tests CommentsManager against the demo forum site. They cover paging through a thread's
 * comments, cache versus network reads, requests dropped while one is in flight, cancellation, the
 * answer and quote start texts, and sending replies with a login and a second try. Each helper
 * starts an asynchronous call, pumps the main loop until the manager stops loading or a report
 * arrives, then checks the manager's state and the site's log of requests. Faults set on the site
 * (dropped connections, delays, non-JSON bodies) drive the failure paths. The fixture's manual
 * clock is advanced so the pause before a second try can pass.
 */
#include "community/comments/comments_manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/user_info.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/activity.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/http_client.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

// Every command the client sends (get_thread, login, post_reply) goes to this one path, so helpers
// tell requests apart only by their cmd parameter.
constexpr const char* kForum = "/forum/app/request.php";
// Threads of the demo site: 45 comments (pages of 20 records: the head post and 19 comments,
// then 20, then 6), and one without comments.
constexpr std::uint64_t kBusyThread = 318541;
constexpr std::uint64_t kEmptyThread = 318497;

using Status = CommentSendStatus;

class CommentsManagerTest : public testing::SiteAppFixture {
  protected:
    // Runs a page request and waits for its action; answers whether the action ran.
    bool loadNext(CommentsManager& manager) {
        // If the manager drops the request, loading() is already false and the pump returns at
        // once, so the result is false and the action was never run.
        bool ran = false;
        manager.loadNextPageWithAction([&] { ran = true; });
        testing::pump([&] { return !manager.loading(); });
        return ran;
    }
    // Same wait as loadNext, but for a reload of the last page.
    bool reloadLast(CommentsManager& manager) {
        bool ran = false;
        manager.reloadLastPageWithAction([&] { ran = true; });
        testing::pump([&] { return !manager.loading(); });
        return ran;
    }
    // Lists the pagenumber of each get_thread in the order sent; pages read from the response
    // cache leave no entry, and every get_thread must carry pagenumber since it is dereferenced.
    std::vector<std::string> pagesRequested() const {
        std::vector<std::string> pages;
        for (const auto& record : site_.requests(kForum))
            if (record.param("cmd") == "get_thread") pages.push_back(*record.param("pagenumber"));
        return pages;
    }
    // Counts logged requests whose cmd matches, since the fixture began or the last resetRequests.
    size_t requestsOf(const char* cmd) const {
        size_t count = 0;
        for (const auto& record : site_.requests(kForum))
            if (record.param("cmd") == cmd) ++count;
        return count;
    }

    // reports counts callbacks so tests can prove exactly one report; status and message keep
    // their defaults until a report overwrites them.
    struct Outcome {
        int reports = 0;
        Status status = Status::Sent;
        std::optional<std::string> message;
    };
    // Sends and waits for the report; the manual clock moves on meanwhile, so that the pause
    // before a second try passes.
    Outcome send(CommentsManager& manager, const std::string& text) {
        Outcome outcome;
        manager.sendComment(text, [&](Status status, std::optional<std::string> message) {
            ++outcome.reports;
            outcome.status = status;
            outcome.message = std::move(message);
        });
        // Bounded by real time, not by a count of steps: a slow machine takes more of them.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(testing::kPumpSeconds);
        // Each round pumps for up to 0.05 s of real time, then moves the clock on 0.1 s, so a try
        // scheduled on the clock can fire.
        while (outcome.reports == 0 && std::chrono::steady_clock::now() < deadline) {
            testing::pump([&] { return outcome.reports > 0; }, 0.05);
            advance(0.1);
        }
        // Runs pending work after the first report, so a stray second report would still raise
        // reports.
        testing::drain();
        return outcome;
    }

    // Builds a post with only author, id and text set, enough for the start-text helpers.
    static std::shared_ptr<PostServerEntity> comment(std::string user, std::string postId,
                                                     std::string text) {
        auto post = std::make_shared<PostServerEntity>();
        post->setUsername(std::move(user));
        post->setPostId(std::move(postId));
        post->setText(std::move(text));
        return post;
    }
};

// ---- pages ------------------------------------------------------------------------------------

TEST_F(CommentsManagerTest, PagesComeInOrderWithoutTheHeadPostUntilAPageIsEmpty) {
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    EXPECT_TRUE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 0);

    // Page 1 returns 20 records; dropping the head post leaves 19 comments.
    ASSERT_TRUE(loadNext(*manager));
    EXPECT_EQ(manager->allComments().size(), 19u);
    EXPECT_EQ(manager->lastPortion().size(), 20u) << "page 1 as returned, head post included";
    ASSERT_TRUE(loadNext(*manager));
    ASSERT_TRUE(loadNext(*manager));
    // 19 + 20 + 6 = 45 after three pages; hasMoreComments stays true until a page comes back
    // empty.
    EXPECT_EQ(manager->currentPage(), 3);
    EXPECT_EQ(manager->allComments().size(), 45u);
    EXPECT_TRUE(manager->hasMoreComments());

    // Page 4 is empty: it ends the thread but does not move the page counter or replace the last
    // portion.
    ASSERT_TRUE(loadNext(*manager)) << "the action runs after an empty page too";
    EXPECT_FALSE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 3) << "the counter names the last page with records";
    EXPECT_EQ(manager->lastPortion().size(), 6u);
    EXPECT_EQ(manager->allComments().size(), 45u);
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2", "3", "4"}));

    // In the order of the site, each comment once, none of them the head post.
    Server server;
    // Page 1 at 20 per page, fetched straight from the server; its first record is the head post.
    auto head = server.loadComments(kBusyThread, 20, 1, false).front();
    const auto all = manager->allComments();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NE(all[i]->postId(), head->postId());
        if (i > 0) {
            // Ids rising strictly as numbers shows both the site's order and that no comment
            // repeats.
            EXPECT_LT(std::stoll(*all[i - 1]->postId()), std::stoll(*all[i]->postId()));
        }
    }
}

TEST_F(CommentsManagerTest, AThreadWithoutCommentsEndsAfterItsSecondPage) {
    auto manager = std::make_shared<CommentsManager>(kEmptyThread);
    // Page 1 holds only the head post: no comments, yet the page had records, so more may follow.
    ASSERT_TRUE(loadNext(*manager));
    EXPECT_TRUE(manager->allComments().empty());
    EXPECT_TRUE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 1);

    ASSERT_TRUE(loadNext(*manager));
    EXPECT_FALSE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 1);

    // Reloading page 1 drops the head post again.
    ASSERT_TRUE(reloadLast(*manager));
    EXPECT_TRUE(manager->allComments().empty());
    EXPECT_TRUE(manager->hasMoreComments());
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2", "1"}));
}

TEST_F(CommentsManagerTest, AFailedFirstPageLeavesNothingAndAReloadAsksForPageOneAgain) {
    // Only get_thread is dropped, so page loads fail while other commands would pass.
    site_.setFault(kForum, demo::Fault(demo::FaultKind::DropConnection).onlyCmd("get_thread"));
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    ASSERT_TRUE(loadNext(*manager));
    EXPECT_TRUE(manager->allComments().empty());
    // A failed page is treated like an empty one: the thread ends and the counter stays at 0.
    EXPECT_FALSE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 0);
    EXPECT_TRUE(manager->lastPortion().empty());

    site_.clearFaults();
    // With the counter at 0, the reload asks for page 1 again.
    ASSERT_TRUE(reloadLast(*manager));
    EXPECT_EQ(manager->currentPage(), 1);
    EXPECT_EQ(manager->allComments().size(), 19u);
    EXPECT_TRUE(manager->hasMoreComments());
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "1"}));
}

TEST_F(CommentsManagerTest, ReloadingTheLastPageSkipsTheCacheAndBringsANewComment) {
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    for (int page = 0; page < 4; ++page) ASSERT_TRUE(loadNext(*manager));
    ASSERT_FALSE(manager->hasMoreComments());
    const auto before = manager->allComments();

    // Someone answers meanwhile.
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    ASSERT_FALSE(Server().sendMessage("Свежий ответ", kBusyThread));

    // The cached page 3 would still hold 6 comments: the reload goes to the site.
    ASSERT_TRUE(reloadLast(*manager));
    // The reload sets forceReloadPage, so later pages skip the response cache.
    EXPECT_TRUE(manager->forceReloadPage());
    EXPECT_EQ(pagesRequested().back(), "3");
    const auto after = manager->allComments();
    // 45 + 1 = 46: the new reply joins page 3.
    ASSERT_EQ(after.size(), 46u);
    // 39 = 19 + 20, the comments of pages 1 and 2, compared by pointer: the same objects are kept,
    // not copies.
    for (size_t i = 0; i < 39; ++i) EXPECT_EQ(after[i], before[i]) << "pages 1 and 2 stay";
    EXPECT_EQ(after.back()->username(), "demo");
    // Page 3 now holds 7 records, and having records again reopens the thread.
    EXPECT_EQ(manager->lastPortion().size(), 7u);
    EXPECT_TRUE(manager->hasMoreComments());
    EXPECT_EQ(manager->currentPage(), 3);
}

TEST_F(CommentsManagerTest, NextPagesReadTheCacheFirstUntilTheFirstReload) {
    // A first manager fills the response cache with page 1; resetRequests then clears the log, so
    // only the second manager's requests count.
    auto warm = std::make_shared<CommentsManager>(kBusyThread);
    ASSERT_TRUE(loadNext(*warm));
    site_.resetRequests();

    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    ASSERT_TRUE(loadNext(*manager));
    EXPECT_EQ(manager->allComments().size(), 19u);
    EXPECT_TRUE(pagesRequested().empty()) << "page 1 came from the response cache";
    ASSERT_TRUE(reloadLast(*manager));
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1"}));
    ASSERT_TRUE(loadNext(*manager));
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2"}))
        << "after a reload every page goes to the network";
}

TEST_F(CommentsManagerTest, RequestsWhileAPageLoadsAreDroppedWithTheirActions) {
    // A 300 ms delay keeps the first page request in flight while the next calls arrive.
    site_.setFault(kForum, demo::Fault().withDelay(std::chrono::milliseconds(300)));
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    int first = 0, second = 0, reload = 0;
    manager->loadNextPageWithAction([&] { ++first; });
    EXPECT_TRUE(manager->loading());
    // Both this load and the reload below arrive while loading() is true, so they are dropped with
    // their actions.
    manager->loadNextPageWithAction([&] { ++second; });
    manager->reloadLastPageWithAction([&] { ++reload; });
    EXPECT_FALSE(manager->forceReloadPage()) << "a dropped reload changes nothing";
    ASSERT_TRUE(testing::pump([&] { return !manager->loading(); }));
    testing::drain();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(reload, 0);
    // Only the first request ever reached the site.
    EXPECT_EQ(pagesRequested().size(), 1u);
    EXPECT_EQ(manager->currentPage(), 1);
}

TEST_F(CommentsManagerTest, CancelDropsThePendingActionAndStopsTheRequest) {
    // An answer that only the stop of the site (or the client's own 30 s limit on a silent
    // answer) would end.
    site_.setFault(kForum, demo::Fault().withDelay(std::chrono::minutes(10)));
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    bool ran = false;
    manager->loadNextPageWithAction([&] { ran = true; });
    // Waits until the request has reached the site, so cancel stops a request in flight, not one
    // still queued.
    ASSERT_TRUE(testing::pump([&] { return !pagesRequested().empty(); }));
    const auto started = std::chrono::steady_clock::now();
    manager->cancel();
    ASSERT_TRUE(testing::pump([&] { return !manager->loading(); }));
    // 20 s is well below both the 10-minute delay and the client's 30 s limit, so only the cancel
    // can explain the early end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
        << "the request in flight was stopped";
    testing::drain();
    EXPECT_FALSE(ran);
    // A cancelled page leaves the manager as an empty page would: no more comments and page 0.
    EXPECT_FALSE(manager->hasMoreComments()) << "a stopped page counts as an empty one";
    EXPECT_EQ(manager->currentPage(), 0);

    // The manager still serves later requests.
    site_.clearFaults();
    // After a cancel a reload still works and, from page 0, brings page 1's 19 comments.
    EXPECT_TRUE(reloadLast(*manager));
    EXPECT_EQ(manager->allComments().size(), 19u);
}

// ---- start texts ------------------------------------------------------------------------------

TEST_F(CommentsManagerTest, AnswerNamesTheAuthorInBoldWhateverTheText) {
    // The text is ignored: only the author's name goes into bold BBCode, followed by a newline.
    EXPECT_EQ(CommentsManager::answerTextForComment(*comment("iMaxim", "4816492", "<b>Дорого</b>")),
              "[B]iMaxim[/B]\n");
    EXPECT_EQ(CommentsManager::answerTextForComment(*comment("Маша", "1", "")), "[B]Маша[/B]\n");
}

TEST_F(CommentsManagerTest, QuoteKeepsLinesAndDropsMarkupPaddingAndTheSignature) {
    // The signature case embeds the site's store URL, so the case list is built at run time.
    const std::string store = site_.storePageUrl();
    struct Case {
        const char* name;
        std::string html;
        std::string quoted;
    } cases[] = {
        {"two lines", "Первая строка<br/>Вторая строка", "Первая строка\nВторая строка"},
        {"markup and references", "<b>Жирный</b> и <a href=\"http://x\">ссылка</a> &amp; всё",
         "Жирный и ссылка & всё"},
        {"other break forms are spaces", "a<br />b<br>c", "a b c"},
        {"quote padding", "<div style=\"margin:0px $QUOTE_PADDING$px;\">Цитата</div>Ответ",
         "Цитата Ответ"},
        {"own signature",
         "Текст<br/><br/>Сообщение отправлено из мобильного приложения <a href=\"" + store +
             "\">Kalvani</a>",
         "Текст"},
        {"white space at the ends", "<br/>  Текст  <br/>", "Текст"},
    };
    // Each expected value wraps the quoted text in QUOTE with author and post id; only the exact
    // <br/> form becomes a newline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommentsManager::quoteTextForComment(*comment("iMaxim", "4816492", c.html)),
                  "[QUOTE=iMaxim;4816492]" + c.quoted + "[/QUOTE]\n");
    }
}

// ---- replies ----------------------------------------------------------------------------------

TEST_F(CommentsManagerTest, WithoutAStoredLoginNothingIsSent) {
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    // With no stored account the report comes at once as NeedsLogin, with no network request.
    const auto outcome = send(*manager, "Привет");
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.status, Status::NeedsLogin);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_EQ(requestsOf("post_reply"), 0u);
    EXPECT_EQ(requestsOf("login"), 0u);
}

TEST_F(CommentsManagerTest, AReplyCarriesTheSignatureAndJoinsTheThread) {
    // Saves the account and logs in, so the reply goes out on an existing session.
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    auto manager = std::make_shared<CommentsManager>(kEmptyThread);
    const auto outcome = send(*manager, "Согласен :)");
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.status, Status::Sent);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_EQ(requestsOf("post_reply"), 1u);
    // The single login is the test's own, so the manager sent no login of its own.
    EXPECT_EQ(requestsOf("login"), 1u) << "only the test's own login";

    const auto posts = site_.requests(kForum);
    // The sent message is the text, a blank line, then the signature in BBCode with the store URL.
    EXPECT_EQ(posts.back().param("message"),
              "Согласен :)\n\n[SIZE=\"1\"]Сообщение отправлено из мобильного приложения [URL=\"" +
                  site_.storePageUrl() + "\"]Kalvani[/URL][/SIZE]");

    // The reply shows without the signature at the end of the thread.
    ASSERT_TRUE(loadNext(*manager));
    const auto all = manager->allComments();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.back()->username(), "demo");
    // The signature sent with the reply is gone from the text shown in the thread.
    EXPECT_EQ(all.back()->commentString().plainText().find("мобильного приложения"),
              std::string::npos);
}

TEST_F(CommentsManagerTest, ARefusedReplyLogsInOnceAndIsSentOnceMoreHalfASecondLater) {
    // Without a session the first post_reply is refused, which makes the manager log in.
    ASSERT_TRUE(UserInfo("demo", "demo123").save());  // stored, but no session yet
    auto manager = std::make_shared<CommentsManager>(kEmptyThread);
    Outcome outcome;
    // Calls sendComment directly instead of send(), because this test steps the clock itself.
    manager->sendComment("Ещё раз", [&](Status status, std::optional<std::string> message) {
        ++outcome.reports;
        outcome.status = status;
        outcome.message = std::move(message);
    });
    // The login's session cookie has come back: the pause begins about now.
    ASSERT_TRUE(testing::pump([] {
        const auto names = platform::net::HttpClient::cookieNames();
        return std::find(names.begin(), names.end(), "bb_sessionhash") != names.end();
    }));
    // The job has returned: the second try is scheduled.
    ASSERT_TRUE(testing::pump([] { return platform::Activity::total() == 0; }));
    // 0.4 s of clock is short of the 0.5 s pause; 0.3 s of real pumping gives an early second try
    // time to show.
    advance(0.4);
    testing::pump([] { return false; }, 0.3);
    EXPECT_EQ(requestsOf("post_reply"), 1u) << "the second try waits for half a second";
    // The clock now reaches 0.5 s, and the second try goes out.
    advance(0.1);
    ASSERT_TRUE(testing::pump([&] { return outcome.reports > 0; }));
    EXPECT_EQ(outcome.status, Status::Sent);
    EXPECT_EQ(requestsOf("post_reply"), 2u);
    EXPECT_EQ(requestsOf("login"), 1u);
    // The login went with the stored account.
    for (const auto& record : site_.requests(kForum))
        if (record.param("cmd") == "login") {
            EXPECT_EQ(record.param("username"), "demo");
        }
}

TEST_F(CommentsManagerTest, FailuresReportTheSitesMessageOrAskForTheLogin) {
    struct Case {
        const char* name;
        std::string password;
        std::uint64_t thread;
        std::optional<demo::Fault> replyFault;
        Status status;
        std::optional<std::string> message;
        // The expected numbers of post_reply and login requests in each case.
        size_t replies, logins;
    } cases[] = {
        {"no answer: no new login", "demo123", kEmptyThread,
         demo::Fault(demo::FaultKind::DropConnection).onlyCmd("post_reply"), Status::Failed,
         "Нет соединения с сервером", 1, 0},
        {"not JSON counts as no answer", "demo123", kEmptyThread,
         demo::Fault(demo::FaultKind::NonJsonBody).onlyCmd("post_reply"), Status::Failed,
         "Нет соединения с сервером", 1, 0},
        {"refused again after the login", "demo123", 12345, std::nullopt, Status::Failed,
         "Тема не найдена.", 2, 1},
        {"stored login refused", "wrong", kEmptyThread, std::nullopt, Status::NeedsLogin,
         std::nullopt, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no faults, an empty log and no live session, so counts and logins
        // do not carry over.
        site_.clearFaults();
        site_.resetRequests();
        site_.expireSessions();
        ASSERT_TRUE(UserInfo("demo", c.password).save());
        if (c.replyFault) site_.setFault(kForum, *c.replyFault);
        auto manager = std::make_shared<CommentsManager>(c.thread);
        // Dropped or non-JSON replies fail without a login; the unknown thread 12345 is refused
        // again after the login and reports the site's message; a wrong stored password makes the
        // login fail and asks for a login.
        const auto outcome = send(*manager, "Текст");
        EXPECT_EQ(outcome.reports, 1);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(requestsOf("post_reply"), c.replies);
        EXPECT_EQ(requestsOf("login"), c.logins);
    }
}

TEST_F(CommentsManagerTest, ThePasswordAndTheSessionNeverReachTheResponseCacheOrTheDefaults) {
    ASSERT_TRUE(UserInfo("demo", "demo123").save());
    auto manager = std::make_shared<CommentsManager>(kBusyThread);
    // The send logs in with the stored password, so the password and a session both exist to look
    // for.
    ASSERT_EQ(send(*manager, "Текст").status, Status::Sent);
    for (int page = 0; page < 4; ++page) ASSERT_TRUE(loadNext(*manager));
    std::string session;
    for (const auto& record : site_.requests(kForum))
        if (record.param("cmd") == "post_reply" && !record.cookie.empty()) session = record.cookie;
    ASSERT_FALSE(session.empty());
    // Keeps the value after the first '=', so the search below looks for the session itself, not
    // the cookie's name.
    session = session.substr(session.find('=') + 1);
    // Flushes the defaults to disk so that the scan below reads what they would store.
    platform::UserDefaults::standard().synchronize();

    namespace fs = std::filesystem;
    const fs::path home = container_.path();
    for (const fs::path& folder :
         {home / "Documents" / "PelmCache", home / "Library" / "Preferences"}) {
        // Both folders must exist, or the scan would pass without reading anything.
        ASSERT_TRUE(fs::exists(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // Every stored file is read as bytes and must hold neither the password nor the
            // session.
            EXPECT_EQ(bytes.str().find("demo123"), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.str().find(session), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
}  // namespace kalvani
