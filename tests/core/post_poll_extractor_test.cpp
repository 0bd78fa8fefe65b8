/*
 * Tests PostPollExtractor::htmlWithFixedPoll, which takes a post's HTML and a thread id, finds
 * script elements whose source is on the poll host, fetches each one, stores a narrowed copy in a
 * per-thread folder under the caches path, and rewrites the source to the bare file name. Every
 * test runs against the fixture's demo site (site_), whose request counts and injected faults show
 * what was fetched and how failures, stalls and odd names are handled. narrowedScript is also
 * checked alone as plain text replacement. The fixture clock and the pollScriptsTimeLimit and
 * pollScriptBaseUrl settings steer the call's deadline and which host counts as the poll host.
 */
#include "core/post_poll_extractor.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/post_server_entity.h"
#include "core/server.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

namespace fs = std::filesystem;
using platform::FileManager;
using ::testing::HasSubstr;
using ::testing::Not;

// The poll path on the demo site, used as the key for request counts and fault injection; its last
// path part, 8841.js, is the name the HTML and the stored file end up with.
constexpr const char* kScript = "/polls/8841.js";
// The thread whose head post in the demo data carries the poll; it also names the thread folder
// the script is stored in.
constexpr std::int64_t kThread = 318537;

// Reads the demo site's own copy of the script so tests can compare the stored file with
// narrowedScript of the original; if the file is absent, a placeholder comes back, so the
// comparisons fail instead of throwing.
std::string fixtureScript() {
    return FileManager::readFile((demo::DemoSite::defaultDataDir() / "files").string() + kScript)
        .value_or("<missing fixture>");
}

// Every file below a folder, as paths relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> found;
    // The error_code overloads keep a missing or unreadable folder from throwing, and such a
    // folder gives an empty list, which tests use to assert that nothing was written.
    std::error_code ec;
    if (!fs::exists(folder, ec)) return found;
    // Only regular files are listed, so an empty thread folder left by a failed fetch still
    // compares equal to an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), folder).string());
    return found;
}

class PostPollExtractorTest : public testing::SiteAppFixture {
  protected:
    std::string url(const std::string& sitePath) const { return site_.baseUrl() + sitePath; }
    static std::string threadFolder() {
        // The thread folder is images/<thread id> under the caches path, for example
        // images/318537, as the query test's expected relative path confirms.
        return platform::AppContainer::cachesPath() + "/images/" + std::to_string(kThread);
    }
    static std::string scriptElement(const std::string& src) {
        // The exact quoting matters, because tests compare whole rewritten HTML strings against an
        // article built with this same helper.
        return "<script type=\"text/javascript\" src=\"" + src + "\"></script>";
    }
    // Poll HTML as an article writes it: text first, so the script stays in the body.
    static std::string article(const std::string& scripts) {
        return "<p>Опрос:</p>" + scripts + "<p>Конец.</p>";
    }

    PostPollExtractor extractor_;
};

TEST_F(PostPollExtractorTest, FixturePollIsStoredNarrowedAndTheHtmlNamesItBare) {
    // The head post comes from the demo server, so its HTML holds the absolute poll address
    // checked below.
    auto head = Server().loadHeadPost(kThread);
    ASSERT_TRUE(head && head->text());
    const std::string html = *head->text();
    ASSERT_THAT(html, HasSubstr(url(kScript)));

    const auto fixed = extractor_.htmlWithFixedPoll(html, kThread);
    ASSERT_TRUE(fixed);
    EXPECT_THAT(*fixed, HasSubstr("src=\"8841.js\""));
    EXPECT_THAT(*fixed, Not(HasSubstr(url(kScript))));
    // The poll's link holds the same path without .js; only the script source is rewritten, so the
    // href keeps its full address.
    EXPECT_THAT(*fixed, HasSubstr("href=\"" + url("/polls/8841") + "\""));  // not the source
    std::string expected = html;
    // Only the single script address is replaced, so equality with this string shows that nothing
    // else in the HTML changed.
    expected.replace(expected.find(url(kScript)), url(kScript).size(), "8841.js");
    EXPECT_EQ(*fixed, expected);

    const auto stored = FileManager::readFile(threadFolder() + "/8841.js");
    ASSERT_TRUE(stored);
    // This guard keeps the checks below from passing vacuously in case the fixture held no wide
    // value to narrow.
    ASSERT_THAT(fixtureScript(), HasSubstr("630px"));
    EXPECT_EQ(*stored, PostPollExtractor::narrowedScript(fixtureScript()));
    for (const char* wide : {"630px", "570px", "250px"}) EXPECT_THAT(*stored, Not(HasSubstr(wide)));
    EXPECT_THAT(*stored, HasSubstr("300px"));
    EXPECT_THAT(*stored, HasSubstr("Какой iPhone"));
}

// The mapping is 630px to 300px, 570px to 240px and 250px to 200px, matched case-sensitively with
// no word boundaries: "1630px" becomes "1300px", while "630PX" and the split "63 0px" stay as they
// are.
TEST_F(PostPollExtractorTest, WidthsAreNarrowedAsPlainTextEverywhereInOrder) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"width:630px", "width:300px"},
        {"a 570px b 570px", "a 240px b 240px"},
        {"height:250px", "height:200px"},
        {"1630px", "1300px"},  // no word boundaries
        {"630px570px250px", "300px240px200px"},
        {"630PX 63 0px", "630PX 63 0px"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PostPollExtractor::narrowedScript(c.script), c.expected);
}

// The stale copy written first, together with a request count of 2 after two calls, shows that
// every call fetches again instead of reusing the stored file, and that the last fetch replaces
// the file.
TEST_F(PostPollExtractorTest, EachStoringFetchesAgainAndOverwritesTheEarlierCopy) {
    ASSERT_TRUE(FileManager::createDirectories(threadFolder()));
    ASSERT_TRUE(FileManager::writeFileAtomically(threadFolder() + "/8841.js", "stale"));
    const std::string html = article(scriptElement(url(kScript)));
    ASSERT_TRUE(extractor_.htmlWithFixedPoll(html, kThread));
    ASSERT_TRUE(extractor_.htmlWithFixedPoll(html, kThread));
    EXPECT_EQ(site_.requestCount(kScript), 2u);
    EXPECT_EQ(FileManager::readFile(threadFolder() + "/8841.js"),
              PostPollExtractor::narrowedScript(fixtureScript()));
}

// For each failure, the HTML still gets the bare name and the thread folder is created, but no
// file is written. The oversized body is 1,048,577 bytes, one more than 1 MiB.
TEST_F(PostPollExtractorTest, FailedFetchWritesNothingButStillPointsAtTheBareName) {
    struct Case {
        const char* what;
        std::string sitePath;
        std::optional<demo::Fault> fault;
        std::string name;
    };
    const Case cases[] = {
        {"dropped", kScript, demo::Fault(demo::FaultKind::DropConnection), "8841.js"},
        {"truncated", kScript, demo::Fault(demo::FaultKind::TruncatedBody), "8841.js"},
        {"server error page", kScript, demo::Fault(demo::FaultKind::ServerError), "8841.js"},
        {"larger than its limit", kScript,
         demo::Fault(demo::FaultKind::HugeBody).withSize((1u << 20) + 1), "8841.js"},
        {"missing script", "/polls/9999.js", std::nullopt, "9999.js"},
    };
    for (const Case& c : cases) {
        // Faults and the thread folder are reset on each pass so that one case's state cannot leak
        // into the next.
        site_.clearFaults();
        if (c.fault) site_.setFault(c.sitePath, *c.fault);
        (void)FileManager::removeItem(threadFolder());

        const std::string html = article(scriptElement(url(c.sitePath)));
        auto fixed = extractor_.htmlWithFixedPoll(html, kThread);
        ASSERT_TRUE(fixed) << c.what;
        EXPECT_EQ(*fixed, article(scriptElement(c.name))) << c.what;
        EXPECT_TRUE(FileManager::isDirectory(threadFolder())) << c.what;
        EXPECT_FALSE(FileManager::fileExists(threadFolder() + "/" + c.name)) << c.what;

        // An earlier copy stays as it was.
        ASSERT_TRUE(FileManager::writeFileAtomically(threadFolder() + "/" + c.name, "earlier"));
        // A second call over an existing copy must leave it byte for byte and add no other file,
        // not even a temporary one.
        fixed = extractor_.htmlWithFixedPoll(html, kThread);
        EXPECT_EQ(FileManager::readFile(threadFolder() + "/" + c.name), "earlier") << c.what;
        EXPECT_EQ(filesBelow(threadFolder()), std::vector<std::string>{c.name}) << c.what;
    }
}

// Poll hosts that stop answering: a fetch running at the deadline ends there, not after the
// client's own limit on a silent answer (30 s), none starts after it, and the HTML still points
// at the bare names. The transfers run in real time, for what is left of the time when they begin.
TEST_F(PostPollExtractorTest, StalledHostsHoldTheCallNoLongerThanItsDeadline) {
    site_.setFault(kScript, demo::Fault(demo::FaultKind::Stall));
    site_.setFault("/polls/7777.js", demo::Fault(demo::FaultKind::Stall));
    const std::string one = article(scriptElement(url(kScript)));
    const auto start = std::chrono::steady_clock::now();
    // The deadline is in fixture-clock seconds, 1.5 s ahead. The stalled fetch is cut there, so
    // elapsed time is at least 1.4 s, allowing slack, and far below the 30 s silence limit.
    const auto fixed = extractor_.htmlWithFixedPoll(one, kThread, clock().currentTime() + 1.5);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(fixed);
    EXPECT_EQ(*fixed, article(scriptElement("8841.js")));
    EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    EXPECT_LT(elapsed, std::chrono::seconds(15));
    EXPECT_TRUE(filesBelow(threadFolder()).empty());

    // Once the time has passed the deadline, no fetch starts.
    const std::string two =
        article(scriptElement(url("/polls/7777.js")) + scriptElement(url("/polls/5555.js")));
    // The deadline is taken before the clock is advanced by the same 1.5 s, so at the call the
    // time equals the deadline. Neither script is requested, not even the unfaulted 5555.js, so
    // reaching the deadline exactly already stops new fetches.
    const double deadline = clock().currentTime() + 1.5;
    clock().advance(1.5);
    EXPECT_EQ(extractor_.htmlWithFixedPoll(two, kThread, deadline),
              article(scriptElement("7777.js") + scriptElement("5555.js")));
    EXPECT_EQ(site_.requestCount("/polls/7777.js"), 0u);
    EXPECT_EQ(site_.requestCount("/polls/5555.js"), 0u);

    // Without a deadline the call has the limit of the settings to itself (the default is 20 s).
    platform::Bundle::main().setInfoValue("pollScriptsTimeLimit", "1");
    const auto again = std::chrono::steady_clock::now();
    EXPECT_TRUE(extractor_.htmlWithFixedPoll(one, kThread));
    const auto second = std::chrono::steady_clock::now() - again;
    EXPECT_GE(second, std::chrono::milliseconds(900));
    EXPECT_LT(second, std::chrono::seconds(15));
}

TEST_F(PostPollExtractorTest, ScriptsThatAreNotPollsAreLeftAlone) {
    // A second demo site has a different base URL, so the same path there must not count as a poll
    // script.
    demo::DemoSite other;
    other.start();
    const std::string cases[] = {
        article(scriptElement(other.baseUrl() + kScript)),  // another host
        article("<script>var width = '630px';</script>"),   // inline
        article(scriptElement("/polls/8841.js")),           // relative
        article("<script src=\"\"></script>"),              // empty source
        article("<img src=\"" + url(kScript) + "\">"),      // not a script
        "<p>no scripts at all</p>",
    };
    for (const std::string& html : cases) {
        EXPECT_EQ(extractor_.htmlWithFixedPoll(html, kThread), html) << html;
    }
    // Besides an unchanged result, no case may send a request to either site or write a file.
    EXPECT_EQ(site_.requestCount(kScript), 0u);
    EXPECT_EQ(other.requestCount(kScript), 0u);
    EXPECT_FALSE(FileManager::fileExists(threadFolder() + "/8841.js"));
    other.stop();
}

// Duplicate sources are not merged: each element is fetched, giving 2 requests, and both writes
// land in the one file of that name.
TEST_F(PostPollExtractorTest, TwoElementsWithOneSourceAreFetchedTwiceAndBothPointedAtTheName) {
    const std::string html =
        article(scriptElement(url(kScript)) + "<div>" + scriptElement(url(kScript)) + "</div>");
    const auto fixed = extractor_.htmlWithFixedPoll(html, kThread);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(*fixed,
              article(scriptElement("8841.js") + "<div>" + scriptElement("8841.js") + "</div>"));
    EXPECT_EQ(site_.requestCount(kScript), 2u);
    EXPECT_EQ(filesBelow(threadFolder()), std::vector<std::string>{"8841.js"});
}

TEST_F(PostPollExtractorTest, AScriptWhoseNameIsNotAPlainFileNameIsLeftUntouched) {
    // Each source's last path part is ".", "..", empty, or resolves out of the poll folder; none
    // is rewritten, requested or stored.
    const std::string base = site_.baseUrl() + "/polls/";
    const std::string sources[] = {
        base + "..", base + ".", base + "x/..", base + "..//", base + "../..", base + "a/../..",
    };
    for (const std::string& src : sources) {
        const std::string html = article(scriptElement(src));
        EXPECT_EQ(extractor_.htmlWithFixedPoll(html, kThread), html) << src;
    }
    // The same with a poll host written as scheme and host only.
    platform::Bundle::main().setInfoValue("pollScriptBaseUrl", site_.baseUrl());
    for (const std::string& src : {site_.baseUrl() + "/..", site_.baseUrl() + "/./"}) {
        const std::string html = article(scriptElement(src));
        EXPECT_EQ(extractor_.htmlWithFixedPoll(html, kThread), html) << src;
    }
    EXPECT_TRUE(site_.requests().empty());
    // Beyond an empty caches path, no file anywhere in the container may sit under Library/Caches,
    // which would catch a name that escaped to a sibling folder.
    EXPECT_TRUE(filesBelow(platform::AppContainer::cachesPath()).empty());
    for (const std::string& file : filesBelow(container_.path()))
        EXPECT_THAT(file, Not(HasSubstr("Library/Caches"))) << file;
}

TEST_F(PostPollExtractorTest, AQueryDoesNotMakeANameEscape) {
    // The last path component of the address is the name: here "x.js" inside the thread folder.
    const std::string src = url(kScript) + "?v=/../../x.js";
    const auto fixed = extractor_.htmlWithFixedPoll(article(scriptElement(src)), kThread);
    ASSERT_TRUE(fixed);
    // The name is taken after the final slash even inside the query, giving "x.js", yet the ".."
    // parts before it do not move the file out of the thread folder.
    EXPECT_EQ(*fixed, article(scriptElement("x.js")));
    EXPECT_EQ(filesBelow(platform::AppContainer::cachesPath()),
              std::vector<std::string>{"images/318537/x.js"});
}

TEST_F(PostPollExtractorTest, UnparsableHtmlGivesNothing) {
    // Both the empty string and two NUL bytes give nullopt, and no images folder is created, so
    // parsing fails before any file work starts.
    EXPECT_EQ(extractor_.htmlWithFixedPoll("", kThread), std::nullopt);
    EXPECT_EQ(extractor_.htmlWithFixedPoll(std::string(2, '\0'), kThread), std::nullopt);
    EXPECT_FALSE(FileManager::fileExists(platform::AppContainer::cachesPath() + "/images"));
}

}  // namespace
}  // namespace kalvani
