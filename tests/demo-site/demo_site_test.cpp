/*
 * Exercises demo::DemoSite, a local HTTP server built from fixture files that answers the forum,
 * news, live blog, push and analytics addresses the client uses. DemoSiteTest starts a site in
 * SetUp and talks to it through an httplib client with URL encoding off. Its helpers build news
 * and comment queries, log in and post replies. The tests then read the site's recorded requests,
 * change live state and file contents, and set faults per path, per command or for a number of
 * requests. They also stop and restart the server. FixtureFolderTest writes small fixture folders
 * to a temporary directory to check loading errors and a minimal site.
 */
#include "demo_site/demo_site.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "tests/support/character_locale.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kNews = "/forum/app/get_news.php";
constexpr const char* kForum = "/forum/app/request.php";

// Numbers arrive either as JSON numbers or as texts of digits.
long long wireNumber(const json& v) {
    // On a value that is neither, this records a non-fatal failure and returns -1, which matches
    // no fixture id, so the calling test goes on and fails on its own checks.
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_string()) return std::stoll(v.get<std::string>());
    ADD_FAILURE() << "not a number or a text of digits: " << v.dump();
    return -1;
}

// Waits until `condition` holds; false only when it has not after a minute (a broken test).
bool waitFor(const std::function<bool()>& condition) {
    // Polls every 2 ms against the steady clock, so a change of the wall clock cannot stretch or
    // cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The list "posts" of a news answer, as a value (a range loop over a member of a temporary
// would outlive it).
json postsOf(const json& answer) {
    // Without "posts" the result is an empty array, so the loops run zero times.
    return answer.value("posts", json::array());
}

class DemoSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The site must be running before the client is made, because baseUrl carries the port,
        // which reads 0 until start.
        site.start();
        client = std::make_unique<httplib::Client>(site.baseUrl());
        client->set_url_encode(false);  // send every address exactly as written here
    }

    json getJson(const std::string& target, const httplib::Headers& headers = {}) {
        // A missing answer gives a null value after a failure. A status other than 200 is
        // reported, but its body is still parsed; with exceptions off, a bad body becomes a
        // discarded value.
        auto res = client->Get(target.c_str(), headers);
        if (!res) {
            ADD_FAILURE() << "no answer for " << target;
            return json();
        }
        EXPECT_EQ(res->status, 200) << target;
        json value = json::parse(res->body, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << target << ": " << res->body.substr(0, 200);
        return value;
    }

    json newsPage(int forum, int top, int perPage, int page, int fullText = 0,
                  int previewSize = 140) {
        // News pages count from 0, and every parameter is sent, with a trailing "&".
        return getJson(
            std::string(kNews) + "?forumid=" + std::to_string(forum) +
            "&perpage=" + std::to_string(perPage) + "&pagenumber=" + std::to_string(page) +
            "&show_on_index=" + std::to_string(top) + "&fulltext=" + std::to_string(fullText) +
            "&preview_size=" + std::to_string(previewSize) + "&");
    }

    json commentPage(long long thread, int page, int perPage = 20) {
        // Comment pages count from 1. A missing data or posts member is reported and gives an
        // empty array.
        json answer = getJson(
            std::string(kForum) + "?cmd=get_thread&threadid=" + std::to_string(thread) +
            "&perpage=" + std::to_string(perPage) + "&pagenumber=" + std::to_string(page) + "&");
        EXPECT_TRUE(answer.contains("data") && answer["data"].contains("posts"))
            << answer.dump().substr(0, 200);
        return answer.value("data", json::object()).value("posts", json::array());
    }

    // Logs in and returns the Cookie header to send with later requests ("" when refused).
    std::string login(const std::string& user, const std::string& password) {
        // The name and password go into the query unencoded.
        auto res = client->Get(
            (std::string(kForum) + "?cmd=login&username=" + user + "&password=" + password + "&")
                .c_str());
        if (!res || !res->has_header("Set-Cookie")) return {};
        std::string cookie = res->get_header_value("Set-Cookie");
        // Keeps only the name=value part before the first ';', dropping the cookie attributes, so
        // the text can be sent back as a Cookie header.
        return cookie.substr(0, cookie.find(';'));
    }

    json reply(const std::string& cookie, long long thread, const std::string& message) {
        httplib::Headers headers;
        // An empty cookie sends no Cookie header, which gives an anonymous reply.
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        httplib::Params form{
            {"cmd", "post_reply"}, {"threadid", std::to_string(thread)}, {"message", message}};
        auto res = client->Post(kForum, headers, form);
        if (!res) {
            ADD_FAILURE() << "no answer to the reply";
            return json();
        }
        // The body is parsed without a status check; a bad body gives a discarded value.
        return json::parse(res->body, nullptr, false);
    }

    // A fresh site for each test, as gtest builds a new fixture per test, so faults, sessions,
    // replies and records never carry over.
    demo::DemoSite site;
    // Created in SetUp once the port is known.
    std::unique_ptr<httplib::Client> client;
};

// ---------------------------------------------------------------------------------------------
// News pages

struct PageCase {
    int forum, top, perPage, page;
    // Number of posts the page must hold.
    size_t expected;
};

TEST_F(DemoSiteTest, NewsPagesSelectForumAndTopAndCutPageWindows) {
    // The bundled fixtures hold 12 top and 166 other threads in forum 2 and 66 threads in forum 42.
    const PageCase cases[] = {
        {2, 1, 25, 0, 12}, {2, 1, 25, 1, 0},   {2, 0, 25, 0, 25}, {2, 0, 25, 6, 16},
        {2, 0, 25, 7, 0},  {42, 0, 10, 0, 10}, {42, 0, 10, 6, 6}, {42, 0, 10, 7, 0},
        {42, 1, 10, 0, 0}, {2, 0, 25, -1, 0},  {7, 0, 25, 0, 0},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "forum " << c.forum << " top " << c.top << " page " << c.page);
        json answer = newsPage(c.forum, c.top, c.perPage, c.page);
        ASSERT_TRUE(answer.contains("posts"));
        ASSERT_EQ(answer["posts"].size(), c.expected);
        // Starting at LLONG_MAX lets the first post pass; equal datelines are allowed.
        long long previous = LLONG_MAX;
        for (const json& post : answer["posts"]) {
            EXPECT_EQ(wireNumber(post["forum_id"]), c.forum);
            EXPECT_EQ(wireNumber(post["show_on_index"]), c.top);
            long long dateline = wireNumber(post["dateline"]);
            EXPECT_LE(dateline, previous) << "pages list the newest first";
            previous = dateline;
        }
    }
}

TEST_F(DemoSiteTest, ConsecutivePagesDoNotOverlapAndSourcesOutlastTheClientsSixPages) {
    std::set<long long> seen;
    size_t total = 0;
    for (int page = 0; page <= 6; ++page) {
        for (const json& post : postsOf(newsPage(2, 0, 25, page))) {
            seen.insert(wireNumber(post["thread_id"]));
            ++total;
        }
    }
    // Equal counts mean that no thread appears on two pages.
    EXPECT_EQ(seen.size(), total);
    EXPECT_GT(total, 150u) << "the client stops after pages 0 to 5 of 25 news";
    EXPECT_FALSE(newsPage(42, 0, 10, 6)["posts"].empty())
        << "the client stops after pages 0 to 5 of 10";
}

TEST_F(DemoSiteTest, FullTextFlagDecidesTheTextAndPlaceholdersAreFilled) {
    const std::string base = site.baseUrl();
    // Without the full-text flag, no post carries "text".
    for (const json& post : postsOf(newsPage(2, 1, 25, 0, /*fullText=*/0, /*previewSize=*/140)))
        EXPECT_FALSE(post.contains("text")) << post["thread_id"];

    json full = newsPage(2, 1, 25, 0, /*fullText=*/1, /*previewSize=*/680);
    ASSERT_FALSE(full["posts"].empty());
    for (const json& post : full["posts"]) {
        ASSERT_TRUE(post.contains("text") && post["text"].is_string());
        const std::string text = post["text"];
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("{{"), std::string::npos);
        for (const char* key : {"thread_id", "forum_id", "post_id", "username", "title", "dateline",
                                "prefix", "preview"})
            EXPECT_TRUE(post.contains(key)) << key;
        if (post.contains("preview_image")) {
            // rfind at position 0 is a prefix test: the preview address must use the requested
            // size, 680.
            EXPECT_EQ(post["preview_image"].get<std::string>().rfind(base + "/previews/680/", 0),
                      0u)
                << post["preview_image"];
        }
    }
}

TEST_F(DemoSiteTest, TheFeedCarriesTheFirstPagesOfTheRefreshedSourcesWithTheirFullTexts) {
    auto res = client->Get("/rss.xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/rss+xml; charset=utf-8");
    const std::string& feed = res->body;
    EXPECT_EQ(feed.find("{{"), std::string::npos);
    // The threads an update stores: the first pages of top news, news and Cydia, in that order.
    std::vector<json> threads;
    // 12 top threads, 25 news and 10 of forum 42 make the 47 items.
    for (const auto& [forum, top, perPage] : {std::tuple{2, 1, 25}, {2, 0, 25}, {42, 0, 10}})
        for (const json& post : postsOf(newsPage(forum, top, perPage, 0, /*fullText=*/1, 70)))
            threads.push_back(post);
    ASSERT_EQ(threads.size(), 47u);
    size_t items = 0;
    // Counts every occurrence by resuming one byte after each match.
    for (size_t at = feed.find("<item>"); at != std::string::npos; at = feed.find("<item>", at + 1))
        ++items;
    EXPECT_EQ(items, threads.size());
    size_t previous = 0;
    for (const json& post : threads) {
        const std::string id = post["thread_id"].is_string() ? post["thread_id"].get<std::string>()
                                                             : post["thread_id"].dump();
        const size_t link =
            feed.find("<link>" + site.baseUrl() + "/forum/showthread.php?t=" + id + "</link>");
        ASSERT_NE(link, std::string::npos) << id;
        // The links must come in the order of the three lists.
        EXPECT_GT(link, previous) << id;
        previous = link;
        // The full text, as the application receives it, inside the item.
        const size_t text = feed.find("<![CDATA[" + post["text"].get<std::string>() + "]]>");
        EXPECT_NE(text, std::string::npos) << id;
        // The first closing tag after the link ends that item, so the text must lie inside it.
        EXPECT_LT(text, feed.find("</item>", link)) << id;
    }
}

TEST_F(DemoSiteTest, ConnectionsAreKeptAliveAndStopDoesNotWaitForIdleOnes) {
    httplib::Client kept(site.baseUrl());
    kept.set_keep_alive(true);
    // One keep-alive client sends three requests; none may be answered with Connection: close.
    for (int i = 0; i < 3; ++i) {
        auto res = kept.Get("/forum/app/live.txt");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->get_header_value("Connection"), "close") << i;
    }
    // The kept connection now idles in a worker of the site.
    const auto start = std::chrono::steady_clock::now();
    site.stop();
    // stop must return within two seconds even though that connection is still open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(DemoSiteTest, WireNumbersComeBothAsTextsAndAsNumbers) {
    size_t texts = 0, numbers = 0;
    // Across thread_id and dateline of the first page of forum 2, both forms must appear.
    for (const json& post : postsOf(newsPage(2, 0, 25, 0))) {
        for (const char* key : {"thread_id", "dateline"}) {
            if (post[key].is_string()) ++texts;
            if (post[key].is_number()) ++numbers;
        }
    }
    EXPECT_GT(texts, 0u);
    EXPECT_GT(numbers, 0u);
}

TEST_F(DemoSiteTest, HeadPostByThreadIdCarriesTheFullTextWithItsPollScript) {
    // A threadid query returns just that thread's head post, whose poll script is addressed under
    // the site's base.
    json answer = getJson(std::string(kNews) + "?threadid=318537&fulltext=1&");
    ASSERT_EQ(answer["posts"].size(), 1u);
    const json& post = answer["posts"][0];
    EXPECT_EQ(wireNumber(post["thread_id"]), 318537);
    EXPECT_NE(post["text"].get<std::string>().find("src=\"" + site.baseUrl() + "/polls/8841.js\""),
              std::string::npos);

    // An unknown or non-numeric id gives an empty list, not an error status.
    EXPECT_TRUE(getJson(std::string(kNews) + "?threadid=999&fulltext=1&")["posts"].empty());
    EXPECT_TRUE(getJson(std::string(kNews) + "?threadid=abc&fulltext=1&")["posts"].empty());
}

TEST_F(DemoSiteTest, EveryImageScriptAndPreviewTheTextsNameIsServed) {
    std::set<std::string> addresses;
    // Captures the src of img and script tags. The required whitespace before src keeps out
    // attributes that only end in src, such as data-src.
    const std::regex source(R"re(<(?:img|script)[^>]*?\ssrc="([^"]+)")re");
    auto collect = [&](const json& posts) {
        for (const json& post : posts) {
            if (post.contains("preview_image")) addresses.insert(post["preview_image"]);
            if (!post.contains("text") || !post["text"].is_string()) continue;
            const std::string text = post["text"];
            for (std::sregex_iterator it(text.begin(), text.end(), source), end; it != end; ++it)
                addresses.insert((*it)[1]);
        }
    };
    // Covers pages 0 to 6 of all three lists in full text, then the three comment pages of thread
    // 318541.
    for (int page = 0; page <= 6; ++page) {
        collect(newsPage(2, 1, 25, page, 1)["posts"]);
        collect(newsPage(2, 0, 25, page, 1)["posts"]);
        collect(newsPage(42, 0, 10, page, 1)["posts"]);
    }
    collect(commentPage(318541, 1));
    collect(commentPage(318541, 2));
    collect(commentPage(318541, 3));
    ASSERT_GT(addresses.size(), 10u);

    const std::string base = site.baseUrl();
    for (const std::string& address : addresses) {
        // Every address must be absolute under the base; the client requests only the path after
        // it.
        ASSERT_EQ(address.rfind(base, 0), 0u) << address;
        auto res = client->Get(address.substr(base.size()).c_str());
        ASSERT_TRUE(res) << address;
        EXPECT_EQ(res->status, 200) << address;
        const std::string type = res->get_header_value("Content-Type");
        EXPECT_TRUE(type.rfind("image/", 0) == 0 || type.rfind("application/javascript", 0) == 0)
            << address << " " << type;
        EXPECT_LT(res->body.size(), 16u * 1024) << "fixture files stay small: " << address;
    }
}

TEST_F(DemoSiteTest, PollScriptHoldsTheFixedWidthsTheClientNarrows) {
    auto res = client->Get("/polls/8841.js");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    for (const char* width : {"630px", "570px", "250px"})
        EXPECT_NE(res->body.find(width), std::string::npos) << width;
}

TEST_F(DemoSiteTest, StaticFilesStayInsideTheDataFolder) {
    // Parent-directory segments, direct names of the data files and a missing image must all give
    // 404.
    for (const char* path :
         {"/previews/../threads.json", "/forum/images/2026/12/../../../../threads.json",
          "/previews/140/../../users.json", "/threads.json", "/forum/images/none.png"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

// ---------------------------------------------------------------------------------------------
// Comments, login and replies

TEST_F(DemoSiteTest, CommentPagesStartWithTheHeadPostAndAreNumberedFromOne) {
    // The news endpoint's head post must equal the first entry of comment page 1, in id and text.
    // Page 0 lies before the first page, so it is empty.
    json head = getJson(std::string(kNews) + "?threadid=318541&fulltext=1&")["posts"][0];
    json first = commentPage(318541, 1);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(wireNumber(first[0]["post_id"]), wireNumber(head["post_id"]));
    EXPECT_EQ(first[0]["text"], head["text"]);
    EXPECT_EQ(commentPage(318541, 2).size(), 20u);
    EXPECT_EQ(commentPage(318541, 3).size(), 6u);  // 45 comments and the head post
    EXPECT_TRUE(commentPage(318541, 4).empty());
    EXPECT_TRUE(commentPage(318541, 0).empty());

    std::set<long long> ids;
    for (int page = 1; page <= 3; ++page)
        for (const json& post : commentPage(318541, page)) ids.insert(wireNumber(post["post_id"]));
    // 20 + 20 + 6 = 46 distinct ids across the three pages, none repeated.
    EXPECT_EQ(ids.size(), 46u);

    json lonely = commentPage(318497, 1);
    ASSERT_EQ(lonely.size(), 1u) << "a thread without comments has only its head post";
    EXPECT_TRUE(commentPage(318497, 2).empty());
    // Thread 1 is not in the fixtures and gives no posts.
    EXPECT_TRUE(commentPage(1, 1).empty());
}

TEST_F(DemoSiteTest, CommentFixturesCarryTheForumsTextForms) {
    std::string all;
    bool removedMessage = false;
    for (int page = 1; page <= 3; ++page) {
        for (const json& post : commentPage(318541, page)) {
            // A post with no text member, or a null one, counts as the removed message.
            if (!post.contains("text") || post["text"].is_null())
                removedMessage = true;
            else
                all += post["text"].get<std::string>() + "\n";
        }
    }
    EXPECT_TRUE(removedMessage) << "one message comes without text";
    // These are forms the client has to handle itself. They are a quote padding placeholder,
    // smiley codes, an HTML entity, forum links under the site's base, and the mobile signature
    // linking to the store page.
    EXPECT_NE(all.find("$QUOTE_PADDING$"), std::string::npos);
    EXPECT_NE(all.find(":icon_lol:"), std::string::npos);
    EXPECT_NE(all.find(":)"), std::string::npos);
    EXPECT_NE(all.find("&mdash;"), std::string::npos);
    EXPECT_NE(all.find(site.baseUrl() + "/forum/showthread.php?t="), std::string::npos);
    EXPECT_NE(all.find("<br/><br/>Сообщение отправлено из мобильного приложения <a href=\"" +
                       site.storePageUrl() + "\">Kalvani</a>"),
              std::string::npos);
    // The grey signature block exactly as the comment cleaner's expression finds it.
    const std::regex grey(
        R"(<color color="#bebebe"><br/><br/>\-\-\-\-\-\-\-\-\-\-.*?\-\-\-\-\-\-\-\-\-\-.*?\-\-\-\-\-\-\-\-\-\-<br/><br/></color>)");
    EXPECT_TRUE(std::regex_search(all, grey));
}

TEST_F(DemoSiteTest, LoginChecksTheAccountAndSetsTheSessionCookie) {
    auto refused =
        client->Get((std::string(kForum) + "?cmd=login&username=demo&password=wrong&").c_str());
    ASSERT_TRUE(refused);
    // A refused login answers with exactly this object and sets no cookie.
    EXPECT_EQ(json::parse(refused->body), json({{"message", "Incorrect login."}}));
    EXPECT_FALSE(refused->has_header("Set-Cookie"));

    auto accepted =
        client->Get((std::string(kForum) + "?cmd=login&username=demo&password=demo123&").c_str());
    ASSERT_TRUE(accepted);
    json answer = json::parse(accepted->body);
    EXPECT_EQ(answer["data"]["authenticated"], 1);
    // The session cookie is named bb_sessionhash.
    EXPECT_EQ(accepted->get_header_value("Set-Cookie").rfind("bb_sessionhash=", 0), 0u);

    // Accounts added at run time log in like fixture ones; an empty name and password are refused.
    site.addUser("tester", "s3cret");
    EXPECT_FALSE(login("tester", "s3cret").empty());
    EXPECT_TRUE(login("tester", "wrong").empty());
    EXPECT_TRUE(login("", "").empty());
}

TEST_F(DemoSiteTest, ReplyNeedsTheSessionCookieAndJoinsTheThread) {
    const long long thread = 318497;
    // Without a session the reply is refused, with a non-empty message.
    json anonymous = reply("", thread, "Привет");
    EXPECT_EQ(anonymous["success"], false);
    EXPECT_TRUE(anonymous["message"].is_string() &&
                !anonymous["message"].get<std::string>().empty());

    const std::string cookie = login("demo", "demo123");
    ASSERT_FALSE(cookie.empty());
    EXPECT_EQ(reply(cookie, thread, "Привет")["success"], true);
    EXPECT_EQ(reply(cookie, thread, " \n ")["success"], false) << "an empty message is refused";
    EXPECT_EQ(reply(cookie, 12345, "Привет")["success"], false) << "an unknown thread is refused";

    // Only the first signed-in reply was accepted, so the page holds the head post and that one
    // reply.
    json page = commentPage(thread, 1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[1]["username"], "demo");
    EXPECT_EQ(page[1]["text"], "Привет");
    EXPECT_GT(wireNumber(page[1]["post_id"]), wireNumber(page[0]["post_id"]));

    // The same parameters sent as a GET query are refused, even with a valid cookie.
    auto viaGet =
        client->Get((std::string(kForum) + "?cmd=post_reply&threadid=318497&message=x&").c_str(),
                    httplib::Headers{{"Cookie", cookie}});
    ASSERT_TRUE(viaGet);
    EXPECT_EQ(json::parse(viaGet->body)["success"], false)
        << "a reply is only taken from a POST form";

    // After expireSessions, the earlier cookie no longer lets a reply through.
    site.expireSessions();
    EXPECT_EQ(reply(cookie, thread, "Ещё раз")["success"], false);
}

TEST_F(DemoSiteTest, RepliesAreRenderedFromForumMarkupLikeTheSitesPosts) {
    const std::string cookie = login("demo", "demo123");
    ASSERT_FALSE(cookie.empty());
    const std::string store = site.storePageUrl();
    // The rows fix the rendering: tags become HTML, newlines become <br/> and quotes become a
    // styled block that keeps the padding placeholder. HTML-special characters are escaped, and a
    // javascript link keeps only its text. An unclosed tag stays literal, and so does a stray
    // closing tag inside another pair.
    struct Case {
        std::string message, html;
    } cases[] = {
        {"[B]iMaxim[/B]\nСогласен", "<b>iMaxim</b><br/>Согласен"},
        {"Ответ\n\n[SIZE=\"1\"]Сообщение отправлено из мобильного приложения [URL=\"" + store +
             "\"]Kalvani[/URL][/SIZE]",
         "Ответ<br/><br/>Сообщение отправлено из мобильного приложения <a href=\"" + store +
             "\">Kalvani</a>"},
        {"[QUOTE=iMaxim;4816492]Дорого[/QUOTE]\nНе согласен",
         "<div style=\"margin:0px $QUOTE_PADDING$px 6px $QUOTE_PADDING$px;\"><div "
         "style=\"font-size:11px;color:#626262;\">"
         "Цитата от <b>iMaxim</b>:</div><div style=\"border:1px solid "
         "#d0d0d0;background-color:#f4f4f4;padding:6px;\">"
         "Дорого</div></div>Не согласен"},
        {"a < b & \"c\"", "a &lt; b &amp; &quot;c&quot;"},
        {"[URL=\"javascript:alert(1)\"]жми[/URL]", "жми"},
        {"[URL]https://example.org/a?b=1&c=2[/URL]",
         "<a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a>"},
        {"[B]не закрыт :)", "[B]не закрыт :)"},
        {"[b]x[/i][/b]", "<b>x[/i]</b>"},
    };
    const long long thread = 318539;  // no comments in the fixtures
    // Replies go in order to one thread, so case i comes back as post i + 1 after the head post;
    // the nine posts fit on one page of 20.
    for (const Case& c : cases)
        ASSERT_EQ(reply(cookie, thread, c.message)["success"], true) << c.message;
    json page = commentPage(thread, 1);
    ASSERT_EQ(page.size(), 1 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(page[i + 1]["text"], cases[i].html) << cases[i].message;
}

// Tag names read the same whatever the process's character locale: in a Turkish one the C
// library does not make "I" of "i".
TEST_F(DemoSiteTest, MarkupReadsTheSameInATurkishCharacterLocale) {
    const kalvani::testing::ScopedCharacterLocale turkish("tr_TR.UTF-8");
    if (!turkish.active()) GTEST_SKIP() << "the system has no tr_TR.UTF-8 locale";
    const std::string cookie = login("demo", "demo123");
    ASSERT_FALSE(cookie.empty());
    const long long thread = 318497;  // no comments in the fixtures
    // Lower-case tag names must be recognised: [i] becomes <i>, and [img] an image tag with border
    // 0 and an empty alt.
    ASSERT_EQ(reply(cookie, thread, "[i]наклонный[/i] [img]/files/a.png[/img]")["success"], true);
    json page = commentPage(thread, 1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[1]["text"],
              "<i>наклонный</i> <img src=\"/files/a.png\" border=\"0\" alt=\"\" />");
}

TEST_F(DemoSiteTest, UnknownForumCommandIsRefused) {
    // An unknown command still answers with status 200 (getJson checks it) and success false.
    json answer = getJson(std::string(kForum) + "?cmd=delete_everything&");
    EXPECT_EQ(answer["success"], false);
}

// ---------------------------------------------------------------------------------------------
// Push, Live and analytics

TEST_F(DemoSiteTest, PushRegistrationIsRecordedWithItsRawQuery) {
    const std::string query =
        "enabled=1&silent_night_mode_enabled=0&key=(null)&time_zone=Europe/Moscow";
    auto res = client->Get(("/forum/app/push/enable_push.php?" + query).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "OK");
    auto records = site.requests("/forum/app/push/enable_push.php");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].query, query);
    EXPECT_EQ(records[0].param("time_zone"), "Europe/Moscow");
}

TEST_F(DemoSiteTest, LiveStatusFollowsTheLiveSwitch) {
    // live.txt answers "1" while live, and otherwise the idle message, which may be empty.
    site.setLiveActive(true);
    EXPECT_EQ(client->Get("/forum/app/live.txt")->body, "1");
    site.setLiveActive(false);
    site.setLiveIdleMessage("Трансляция начнётся в 21:00");
    EXPECT_EQ(client->Get("/forum/app/live.txt")->body, "Трансляция начнётся в 21:00");
    site.setLiveIdleMessage("");
    EXPECT_EQ(client->Get("/forum/app/live.txt")->body, "");
}

TEST_F(DemoSiteTest, LiveBlogGivesThePostUrlAndThePostWithItsAttachments) {
    const std::string base = site.liveBlogBaseUrl();
    EXPECT_EQ(base, site.baseUrl() + "/live");
    // The extra "?" after json=1 must still select the JSON form.
    json index = getJson("/live/?json=1?");  // the client's extra "?" still asks for JSON
    ASSERT_FALSE(index["posts"].empty());
    const std::string url = index["posts"][0]["url"];
    EXPECT_EQ(url, base + "/2026/12/14/keynote/");

    // Cutting the base turns the site's absolute address into a path for the client.
    json answer = getJson(url.substr(site.baseUrl().size()) + "?json=1?");
    const json& post = answer["post"];
    const std::string content = post["content"];
    EXPECT_NE(content.find("<div class=\"livebloginfo\"><strong>"), std::string::npos);
    EXPECT_NE(content.find("<script type="), std::string::npos);
    ASSERT_FALSE(post["attachments"].empty());
    for (const json& attachment : post["attachments"]) {
        EXPECT_NE(content.find(attachment["url"].get<std::string>()), std::string::npos)
            << "the content names each attachment by its own address";
        for (const char* size : {"medium", "large"}) {
            const std::string image = attachment["images"][size]["url"];
            auto res = client->Get(image.substr(site.baseUrl().size()).c_str());
            ASSERT_TRUE(res) << image;
            EXPECT_EQ(res->status, 200) << image;
        }
    }

    // The stored content keeps its {{BASE}} placeholder; only the served copy has it replaced with
    // the base URL.
    site.setLivePostContent("<p>Новое сообщение</p><img src=\"{{BASE}}/x.png\" />");
    EXPECT_EQ(site.livePostContent(), "<p>Новое сообщение</p><img src=\"{{BASE}}/x.png\" />");
    EXPECT_EQ(getJson(url.substr(site.baseUrl().size()) + "?json=1?")["post"]["content"],
              "<p>Новое сообщение</p><img src=\"" + site.baseUrl() + "/x.png\" />");

    // The page without json=1 and an unknown post both give 404.
    EXPECT_EQ(client->Get("/live/2026/12/14/keynote/")->status, 404)
        << "only the JSON form is served";
    EXPECT_EQ(client->Get("/live/2020/01/01/none/?json=1?")->status, 404);
}

TEST_F(DemoSiteTest, AnAppendedLiveMessageGoesAboveTheEntriesWithTheNextTime) {
    const std::string before = site.livePostContent();
    // Offset where the original first entry starts; new entries must go exactly here.
    const size_t firstEntry = before.find("<div class=\"liveblog-entry\">");
    ASSERT_NE(firstEntry, std::string::npos);

    site.appendLiveMessage();
    site.appendLiveMessage();
    const std::string after = site.livePostContent();
    EXPECT_EQ(site.liveMessagesAdded(), 2);
    // Newest first: the second message, then the first, then what was there.
    const size_t second = after.find("Сергей Миронов - 21:54");
    const size_t first = after.find("Анна Ковалёва - 21:51");
    ASSERT_NE(second, std::string::npos) << after;
    ASSERT_NE(first, std::string::npos) << after;
    // The newer message's entry begins where the old first entry began, and its header text
    // follows right after the opening entry and info tags.
    EXPECT_EQ(second, firstEntry + std::string("<div class=\"liveblog-entry\">").size() +
                          std::string("<div class=\"livebloginfo\"><strong>").size());
    EXPECT_LT(second, first);
    // Everything before the entries, and every old entry, must stay byte for byte.
    EXPECT_EQ(after.substr(0, firstEntry), before.substr(0, firstEntry));
    EXPECT_TRUE(after.ends_with(before.substr(firstEntry)));
    EXPECT_NE(after.find("<p>Новый Mac mini на M6"), std::string::npos);

    json answer = getJson("/live/2026/12/14/keynote/?json=1?");
    EXPECT_NE(answer["post"]["content"].get<std::string>().find("Сергей Миронов - 21:54"),
              std::string::npos);
}

TEST_F(DemoSiteTest, AMessageGoesAtTheEndOfAPostWithoutEntries) {
    // With no entry to go above, the message follows the existing content after a newline.
    site.setLivePostContent("<p>Скоро начнём</p>");
    site.appendLiveMessage();
    const std::string content = site.livePostContent();
    EXPECT_TRUE(content.starts_with("<p>Скоро начнём</p>\n<div class=\"liveblog-entry\">"))
        << content;
}

TEST_F(DemoSiteTest, ThePaceAddsOneMessagePerIntervalOfTheSiteClockWhileActive) {
    // The clock lambda keeps its own copy of this pointer, so stores here move the site's time.
    // The value is atomic because the site may read it while the test changes it.
    auto now = std::make_shared<std::atomic<double>>(1000.0);
    site.setClock([now] { return now->load(); });
    site.setLiveActive(true);
    site.setLivePace(std::chrono::seconds(20));

    // Each check requests the live status first, then reads how many messages were added.
    const auto added = [&] {
        (void)client->Get("/forum/app/live.txt");
        return site.liveMessagesAdded();
    };
    // The count runs from 1000, when the broadcast was switched on. At 1019.5 one 20 s interval is
    // not complete, at 1020 it is, and at 1065, 65 / 20 gives 3 whole intervals.
    now->store(1019.5);
    EXPECT_EQ(added(), 0);
    now->store(1020.0);
    EXPECT_EQ(added(), 1);
    EXPECT_EQ(added(), 1) << "asking again adds nothing";
    now->store(1065.0);
    EXPECT_EQ(added(), 3) << "two more intervals passed";

    site.setLiveActive(false);
    now->store(1200.0);
    EXPECT_EQ(added(), 3) << "a broadcast that does not run stands still";
    site.setLiveActive(true);  // counted afresh from now
    // From 1200, 19 s adds nothing and 20 s adds the fourth message.
    now->store(1219.0);
    EXPECT_EQ(added(), 3);
    now->store(1220.0);
    EXPECT_EQ(added(), 4);

    // A zero pace turns off timed messages; appendLiveMessage still adds one.
    site.setLivePace(std::chrono::milliseconds(0));
    now->store(5000.0);
    EXPECT_EQ(added(), 4) << "no pace: messages only on request";
    site.appendLiveMessage();
    EXPECT_EQ(site.liveMessagesAdded(), 5);
}

TEST_F(DemoSiteTest, UpcomingMessagesRepeatWithTimesGoingOnPastMidnight) {
    // Sixty messages come from a list of six, so each text appears 60 / 6 = 10 times. Times
    // advance three minutes per message: 59 × 3 = 177 minutes for the last.
    for (int i = 0; i < 60; ++i) site.appendLiveMessage();
    const std::string content = site.livePostContent();
    // The 60th message (n = 59) is at 21:51 + 177 minutes = 00:48; the list of six repeats.
    EXPECT_NE(content.find("Сергей Миронов - 00:48"), std::string::npos);
    size_t count = 0;
    for (size_t at = content.find("Новый Mac mini на M6"); at != std::string::npos;
         at = content.find("Новый Mac mini на M6", at + 1))
        ++count;
    EXPECT_EQ(count, 10u);
}

TEST_F(DemoSiteTest, AnalyticsCollectorAnswersAndRecordsHits) {
    // Both methods answer 200 and are recorded in order: the GET with its query parameters, the
    // POST with its raw form body.
    auto get = client->Get("/collect?v=1&t=pageview&dp=Main");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    auto post =
        client->Post("/collect", "v=1&t=event&ec=Update", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    auto hits = site.requests("/collect");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].method, "GET");
    EXPECT_EQ(hits[0].param("dp"), "Main");
    EXPECT_EQ(hits[1].method, "POST");
    EXPECT_EQ(hits[1].body, "v=1&t=event&ec=Update");
}

// ---------------------------------------------------------------------------------------------
// Records and faults

TEST_F(DemoSiteTest, RequestsAreRecordedWithMethodQueryFormAndCookie) {
    const std::string cookie = login("demo", "demo123");
    // One login and one reply on the forum path and one news page make two records there, one on
    // news and three in all, in the order sent.
    reply(cookie, 318497, "Текст & ещё");
    newsPage(2, 1, 25, 0);

    EXPECT_EQ(site.requestCount(kForum), 2u);
    EXPECT_EQ(site.requestCount(kNews), 1u);
    auto forum = site.requests(kForum);
    ASSERT_EQ(forum.size(), 2u);
    EXPECT_EQ(forum[0].method, "GET");
    EXPECT_EQ(forum[0].query, "cmd=login&username=demo&password=demo123&");
    EXPECT_EQ(forum[1].method, "POST");
    EXPECT_EQ(forum[1].cookie, cookie);
    // param decodes the form body, giving back the ampersand and the Cyrillic text as sent.
    EXPECT_EQ(forum[1].param("message"), "Текст & ещё");
    EXPECT_NE(forum[1].body.find("cmd=post_reply"), std::string::npos);
    EXPECT_EQ(site.requests().size(), 3u);

    // resetRequests clears both the records and the counts.
    site.resetRequests();
    EXPECT_TRUE(site.requests().empty());
    EXPECT_EQ(site.requestCount(kNews), 0u);
}

struct Outcome {
    // Set by the response handler, so it shows whether headers arrived even when the body did not.
    bool headersArrived = false;
    int status = 0;
    // Content-Length as announced, to compare with the bytes that actually came.
    size_t announcedLength = 0;
    std::string body;
    // Whether Get returned a response at all; false when the connection broke.
    bool complete = false;
};

Outcome fetch(httplib::Client& client, const std::string& target) {
    Outcome out;
    // Streams through callbacks, so headers and a partial body are kept even when the transfer
    // fails. Returning true lets the transfer continue.
    auto res = client.Get(
        target.c_str(),
        [&](const httplib::Response& r) {
            out.headersArrived = true;
            out.status = r.status;
            if (r.has_header("Content-Length"))
                out.announcedLength = std::stoul(r.get_header_value("Content-Length"));
            return true;
        },
        [&](const char* data, size_t length) {
            out.body.append(data, length);
            return true;
        });
    out.complete = static_cast<bool>(res);
    return out;
}

TEST_F(DemoSiteTest, EachFaultSwitchProducesItsFault) {
    const std::string target =
        std::string(kNews) + "?forumid=2&perpage=25&pagenumber=0&show_on_index=1&fulltext=1&";
    // The answer without a fault, used as the reference for the faults below.
    const Outcome normal = fetch(*client, target);
    ASSERT_TRUE(normal.complete);

    // Each setFault on the same path replaces the previous fault.
    site.setFault(kNews, demo::Fault(demo::FaultKind::DropConnection));
    Outcome dropped = fetch(*client, target);
    EXPECT_FALSE(dropped.complete);
    EXPECT_FALSE(dropped.headersArrived);

    site.setFault(kNews, demo::Fault(demo::FaultKind::ServerError));
    Outcome error = fetch(*client, target);
    EXPECT_TRUE(error.complete);
    EXPECT_EQ(error.status, 500);
    EXPECT_NE(error.body.find("<html>"), std::string::npos);

    site.setFault(kNews, demo::Fault(demo::FaultKind::TruncatedBody));
    Outcome truncated = fetch(*client, target);
    EXPECT_FALSE(truncated.complete);
    EXPECT_TRUE(truncated.headersArrived);
    // The full length is announced, but only half the body, by integer division, arrives before
    // the connection closes.
    EXPECT_EQ(truncated.announcedLength, normal.body.size());
    EXPECT_EQ(truncated.body, normal.body.substr(0, normal.body.size() / 2));

    site.setFault(kNews, demo::Fault(demo::FaultKind::NonJsonBody));
    Outcome html = fetch(*client, target);
    EXPECT_EQ(html.status, 200);
    EXPECT_TRUE(json::parse(html.body, nullptr, false).is_discarded());

    site.setFault(kNews, demo::Fault(demo::FaultKind::WrongJsonTypes));
    Outcome wrong = fetch(*client, target);
    EXPECT_EQ(wrong.status, 200);
    json value = json::parse(wrong.body, nullptr, false);
    ASSERT_TRUE(value.is_object());
    ASSERT_TRUE(value["posts"].is_array());
    // The first post's thread_id is neither text nor a number, and the second post is not an
    // object.
    EXPECT_FALSE(value["posts"][0]["thread_id"].is_string() ||
                 value["posts"][0]["thread_id"].is_number());
    EXPECT_FALSE(value["posts"][1].is_object());

    // The normal answer with bytes that are not UTF-8 before the first title, and only there.
    site.setFault(kNews, demo::Fault(demo::FaultKind::IllFormedText));
    std::string illFormed = fetch(*client, target).body;
    EXPECT_TRUE(json::parse(illFormed, nullptr, false).is_discarded());
    const std::string bytes = "\xC0\xAF \xED\xA0\x80 \xFF \xE2\x82 \xCF\xF0\xE8\xE2\xE5\xF2 ";
    const auto at = illFormed.find("\"title\":\"" + bytes);
    ASSERT_NE(at, std::string::npos) << illFormed;
    // Offset 9 skips "title": and its opening quote. Erasing the inserted bytes there must give
    // the normal body exactly.
    EXPECT_EQ(illFormed.erase(at + 9, bytes.size()), normal.body);

    site.clearFault(kNews);
    EXPECT_EQ(fetch(*client, target).body, normal.body);
    // Eight news requests: the normal one, six faulted ones, and this last one.
    EXPECT_EQ(site.requestCount(kNews), 8u) << "faulted requests are recorded too";
}

TEST_F(DemoSiteTest, WrongTypesKeepTheShapeOfEachAnswer) {
    struct Case {
        std::string path, target, member;
    } cases[] = {
        {kForum, std::string(kForum) + "?cmd=get_thread&threadid=318541&perpage=20&pagenumber=1&",
         "data"},
        {kForum, std::string(kForum) + "?cmd=login&username=demo&password=demo123&", "message"},
        {"/live/", "/live/?json=1?", "posts"},
        {"/live/2026/12/14/keynote/", "/live/2026/12/14/keynote/?json=1?", "post"},
    };
    for (const Case& c : cases) {
        // The fault is cleared after each row, so each answer is checked alone.
        site.setFault(c.path, demo::Fault(demo::FaultKind::WrongJsonTypes));
        json value = json::parse(fetch(*client, c.target).body, nullptr, false);
        EXPECT_TRUE(value.is_object() && value.contains(c.member))
            << c.target << ": " << value.dump();
        site.clearFaults();
    }
}

TEST_F(DemoSiteTest, FaultsCanBeLimitedToOneCommandAndToACount) {
    // onlyCmd limits the fault to requests whose cmd is login; other commands on the same path
    // answer normally.
    site.setFault(kForum, demo::Fault(demo::FaultKind::ServerError).onlyCmd("login"));
    EXPECT_EQ(
        fetch(*client, std::string(kForum) + "?cmd=login&username=demo&password=demo123&").status,
        500);
    EXPECT_EQ(fetch(*client, std::string(kForum) +
                                 "?cmd=get_thread&threadid=318541&perpage=20&pagenumber=1&")
                  .status,
              200);

    site.setFault(kForum, demo::Fault(demo::FaultKind::NonJsonBody));  // the whole path
    // With a whole-path fault also set, login still gets its own 500, while other commands get the
    // path's fault.
    EXPECT_EQ(
        fetch(*client, std::string(kForum) + "?cmd=login&username=demo&password=demo123&").status,
        500)
        << "the command's own switch wins";
    EXPECT_TRUE(
        json::parse(fetch(*client, std::string(kForum) + "?cmd=get_thread&threadid=1&").body,
                    nullptr, false)
            .is_discarded());
    site.clearFault(kForum);

    // With onlyTimes(2), two requests fail and the third is answered.
    site.setFault(kNews, demo::Fault(demo::FaultKind::DropConnection).onlyTimes(2));
    const std::string target = std::string(kNews) + "?threadid=318541&fulltext=1&";
    EXPECT_FALSE(fetch(*client, target).complete);
    EXPECT_FALSE(fetch(*client, target).complete);
    EXPECT_TRUE(fetch(*client, target).complete);
}

TEST_F(DemoSiteTest, DelayedRequestWaitsAndStopCutsItShort) {
    // A fault with no kind only delays the answer.
    site.setFault(kNews, demo::Fault().withDelay(std::chrono::minutes(1)));
    // A client of its own, since it is used from another thread while the test keeps the shared
    // one.
    httplib::Client slowClient(site.baseUrl());
    auto pending = std::async(std::launch::async, [&] {
        return static_cast<bool>(
            slowClient.Get((std::string(kNews) + "?threadid=318541&fulltext=1&").c_str()));
    });
    // Waits until the site has recorded the request, so stop is called while the answer is held.
    ASSERT_TRUE(waitFor([&] { return site.requestCount(kNews) != 0; }));
    ASSERT_EQ(site.requestCount(kNews), 1u);
    // A zero wait only checks that the answer has not come yet.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the answer waits";
    site.stop();
    EXPECT_FALSE(pending.get()) << "a request waiting in a delay is dropped when the site stops";
}

// The number of bytes a gzip stream inflates to, with the first and last few of them.
struct Inflated {
    uint64_t size = 0;
    std::string head, tail;
    bool ok = false;
};

// Inflates the whole stream in fixed memory. One 1 MiB buffer is reused, only the first and last
// 64 bytes are kept, and the output size is summed.
Inflated inflate(const std::string& gzip) {
    Inflated out;
    z_stream stream{};
    // 16 + MAX_WBITS tells zlib to expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string buffer(1 << 20, '\0');
    int result = Z_OK;
    // Stops at the end of the stream or at any other result.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const size_t made = buffer.size() - stream.avail_out;
        if (out.head.size() < 64) out.head += buffer.substr(0, 64 - out.head.size());
        out.tail = (out.tail + buffer.substr(0, made));
        if (out.tail.size() > 64) out.tail = out.tail.substr(out.tail.size() - 64);
        out.size += made;
    }
    // Only a complete stream with no input left over counts as ok.
    out.ok = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

TEST_F(DemoSiteTest, HostileSwitchesSendTheirAnswers) {
    const std::string news = std::string(kNews) + "?forumid=2&perpage=25&pagenumber=0&";
    const std::string comments =
        std::string(kForum) + "?cmd=get_thread&threadid=318541&perpage=20&pagenumber=1&";

    // A small gzip stream that inflates to the whole size, as JSON of the answer's shape.
    client->set_decompress(false);
    // Decompression is off, so the body keeps its gzip bytes. 16 << 20 is 16777216. The compressed
    // body must be under a 500th of that (33554 bytes) and inflate to within 200 bytes above it.
    site.setFault(kNews, demo::Fault(demo::FaultKind::InflatingBody).withSize(16u << 20));
    auto bomb = client->Get(news.c_str(), {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(bomb);
    EXPECT_EQ(bomb->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(bomb->body.size(), (16u << 20) / 500);
    const Inflated inflated = inflate(bomb->body);
    EXPECT_TRUE(inflated.ok);
    EXPECT_GT(inflated.size, 16u << 20);
    EXPECT_LT(inflated.size, (16u << 20) + 200);
    EXPECT_EQ(inflated.head.rfind(R"({"posts":[{"thread_id":"318541")", 0), 0u) << inflated.head;
    EXPECT_TRUE(inflated.tail.ends_with(R"( "}]})")) << inflated.tail;
    client->set_decompress(true);

    // A huge answer of exactly the size asked for, made of the same record over and over.
    site.setFault(kNews, demo::Fault(demo::FaultKind::HugeBody).withSize(3'000'000));
    // Exactly 3000000 bytes that still parse as one object, with more than 2500 records.
    Outcome huge = fetch(*client, news);
    EXPECT_TRUE(huge.complete);
    EXPECT_EQ(huge.body.size(), 3'000'000u);
    json hugeValue = json::parse(huge.body, nullptr, false);
    ASSERT_TRUE(hugeValue.is_object());
    EXPECT_GT(hugeValue["posts"].size(), 2500u);
    EXPECT_EQ(hugeValue["posts"][7]["thread_id"], "9000000001");

    // Records that are null or hold only nulls, in the list where the answer keeps its records.
    site.setFault(kForum, demo::Fault(demo::FaultKind::NullRecords));
    // Records may be null; non-null ones must hold nulls only.
    json nulls = json::parse(fetch(*client, comments).body, nullptr, false);
    ASSERT_TRUE(nulls["data"]["posts"].is_array());
    for (const json& record : nulls["data"]["posts"]) {
        if (record.is_null()) continue;
        for (const auto& [key, value] : record.items()) EXPECT_TRUE(value.is_null()) << key;
    }

    // Every text of the normal answer nested thousands of elements deep.
    site.setFault(kForum, demo::Fault(demo::FaultKind::DeepDocument));
    json deep = json::parse(fetch(*client, comments).body, nullptr, false);
    // The text of the first post must open with nested divs, at least 3000 of them.
    const std::string text = deep["data"]["posts"][0]["text"].get<std::string>();
    EXPECT_EQ(text.rfind("<div><div><div>", 0), 0u);
    size_t opened = 0;
    for (size_t at = text.find("<div>"); at != std::string::npos; at = text.find("<div>", at + 1))
        ++opened;
    EXPECT_GE(opened, 3000u);

    // A real PNG whose header declares 10000 x 10000 pixels, in a few hundred kilobytes.
    site.setFault("/previews/140/iphone.jpg", demo::Fault(demo::FaultKind::HugeImage));
    Outcome png = fetch(*client, "/previews/140/iphone.jpg");
    ASSERT_TRUE(png.complete);
    EXPECT_LT(png.body.size(), 500'000u);
    ASSERT_GT(png.body.size(), 24u);
    EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.body.substr(16, 8), std::string("\0\0\x27\x10\0\0\x27\x10", 8));
}

TEST_F(DemoSiteTest, StalledAnswerSendsItsFirstBytesThenWaitsForTheStop) {
    // A stalled answer sends its headers and first 16 bytes, then holds the connection until stop.
    site.setFault("/polls/8841.js", demo::Fault(demo::FaultKind::Stall));
    httplib::Client stalled(site.baseUrl());
    auto pending = std::async(std::launch::async, [&] { return fetch(stalled, "/polls/8841.js"); });
    ASSERT_TRUE(waitFor([&] { return site.requestCount("/polls/8841.js") != 0; }));
    ASSERT_EQ(site.requestCount("/polls/8841.js"), 1u);
    // 300 ms without the answer shows that it is held.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    site.stop();
    const Outcome outcome = pending.get();
    EXPECT_TRUE(outcome.headersArrived);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.body.size(), 16u);
    // The announced length exceeds what arrived.
    EXPECT_GT(outcome.announcedLength, 16u);
}

TEST_F(DemoSiteTest, FilesCarryValidatorsAndIfRangeChoosesBetweenPartAndWhole) {
    const char* path = "/polls/8841.js";
    auto first = client->Get(path);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string lastModified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(lastModified.empty());

    // The same version: the range.
    for (const std::string& validator : {etag, lastModified}) {
        // With the current ETag or Last-Modified value in If-Range, the range is served: 206 from
        // byte 10.
        auto part = client->Get(path, {{"Range", "bytes=10-"}, {"If-Range", validator}});
        ASSERT_TRUE(part);
        EXPECT_EQ(part->status, 206) << validator;
        EXPECT_EQ(part->body, first->body.substr(10)) << validator;
    }
    // The record keeps the If-Range of the last request, the Last-Modified value sent second.
    EXPECT_EQ(site.requests(path).back().ifRange, lastModified);

    // A new version: the whole new file, with new validators.
    site.setFileContent(path, "var poll = 2;");
    for (const std::string& validator : {etag, lastModified}) {
        auto whole = client->Get(path, {{"Range", "bytes=10-"}, {"If-Range", validator}});
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->status, 200) << validator;
        EXPECT_EQ(whole->body, "var poll = 2;") << validator;
        EXPECT_NE(whole->get_header_value("ETag"), etag);
    }
    // Without If-Range the range applies: bytes from offset 4 of "var poll = 2;" are "poll = 2;".
    auto plainRange = client->Get(path, {{"Range", "bytes=4-"}});
    ASSERT_TRUE(plainRange);
    EXPECT_EQ(plainRange->status, 206);
    EXPECT_EQ(plainRange->body, "poll = 2;");

    // clearFileContents brings back the fixture file.
    site.clearFileContents();
    auto back = client->Get(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body, first->body);
}

TEST_F(DemoSiteTest, StopsTwiceAndStartsAgain) {
    EXPECT_TRUE(site.running());
    EXPECT_EQ(site.baseUrl(), "http://127.0.0.1:" + std::to_string(site.port()));
    // start on a running site throws. A second stop changes nothing, and the port reads 0 while
    // the site is stopped.
    EXPECT_THROW(site.start(), std::runtime_error);
    site.stop();
    site.stop();
    EXPECT_FALSE(site.running());
    EXPECT_EQ(site.port(), 0);
    site.start();
    // A new client, as the restarted site's address may carry a new port.
    httplib::Client again(site.baseUrl());
    auto res = again.Get("/forum/app/live.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// ---------------------------------------------------------------------------------------------
// Fixture folders

class FixtureFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per process and test name, so concurrent runs and different tests never share
        // files. It is emptied before each test and removed after it.
        dir = fs::temp_directory_path() /
              ("demo_site_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        // The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(dir / rel) << text;
    }
    fs::path dir;
};

TEST_F(FixtureFolderTest, BadFixturesAreReportedWithTheFileName) {
    // A valid thread whose text is in texts/5.html. Later cases add that file to get past it and
    // break something else.
    const std::string oneThread =
        R"({"threads":[{"thread_id":"5","forum_id":2,"dateline":"100","title":"t","text_file":"texts/5.html"}]})";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* file;
    } cases[] = {
        {"no threads.json", {}, "threads.json"},
        {"not JSON", {{"threads.json", "{oops"}}, "threads.json"},
        {"no thread id",
         {{"threads.json", R"({"threads":[{"forum_id":2,"dateline":1}]})"}},
         "threads.json"},
        {"text outside the folder",
         {{"threads.json",
           R"({"threads":[{"thread_id":5,"forum_id":2,"dateline":1,"text_file":"../x.html"}]})"}},
         "threads.json"},
        {"missing text file", {{"threads.json", oneThread}}, "5.html"},
        {"comments of an unknown thread",
         {{"threads.json", oneThread},
          {"texts/5.html", "x"},
          {"comments/6.json", R"({"posts":[]})"}},
         "6.json"},
        {"user without password",
         {{"threads.json", oneThread},
          {"texts/5.html", "x"},
          {"users.json", R"({"users":[{"username":"a"}]})"}},
         "users.json"},
        {"upcoming live message without a time",
         {{"threads.json", oneThread},
          {"texts/5.html", "x"},
          {"live.json", R"({"upcoming":{"first_time":"25:00","messages":[]}})"}},
         "live.json"},
        {"upcoming live message without a text",
         {{"threads.json", oneThread},
          {"texts/5.html", "x"},
          {"live.json", R"({"upcoming":{"first_time":"21:00","messages":[{"author":"a"}]}})"}},
         "live.json"},
    };
    // Loading happens in the constructor, which must throw runtime_error naming the offending
    // file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each case, so no files from earlier cases remain.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [rel, text] : c.files) write(rel, text);
        try {
            demo::DemoSite site(dir);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
    }
}

TEST_F(FixtureFolderTest, AFolderWithOnlyThreadsServesEmptyLiveAndNoComments) {
    // Only threads.json, with an inline text instead of a text file.
    write(
        "threads.json",
        R"({"threads":[{"thread_id":7,"forum_id":2,"dateline":50,"show_on_index":1,"text":"<p>{{BASE}}</p>"}]})");
    demo::DemoSite site(dir);
    site.start();
    httplib::Client client(site.baseUrl());
    // Without live data, live.txt is empty, the index has no posts and appendLiveMessage changes
    // nothing.
    EXPECT_EQ(client.Get("/forum/app/live.txt")->body, "");
    json index = json::parse(client.Get("/live/?json=1?")->body);
    EXPECT_TRUE(index["posts"].empty());
    site.appendLiveMessage();  // no live post to add to
    EXPECT_EQ(site.livePostContent(), "");
    json news = json::parse(
        client.Get("/forum/app/get_news.php?forumid=2&show_on_index=1&fulltext=1&")->body);
    ASSERT_EQ(news["posts"].size(), 1u);
    // {{BASE}} in the inline text is replaced by the running site's base URL.
    EXPECT_EQ(news["posts"][0]["text"], "<p>" + site.baseUrl() + "</p>");
    json comments = json::parse(
        client.Get("/forum/app/request.php?cmd=get_thread&threadid=7&pagenumber=1&")->body);
    EXPECT_EQ(comments["data"]["posts"].size(), 1u);
    // Without a users file, even the demo account is refused.
    EXPECT_EQ(client.Get("/forum/app/request.php?cmd=login&username=demo&password=demo123&")->body,
              R"({"message":"Incorrect login."})");
}

}  // namespace
