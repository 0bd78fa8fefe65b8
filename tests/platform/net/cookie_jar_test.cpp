/*
 * Tests CookieJar.merge, which applies to the jar only the differences between a transfer's
 * starting cookies and its final ones, in libcurl's cookie-file line format. A cookie is
 * identified by domain, path and name, and the #HttpOnly_ prefix does not change that identity. If
 * the jar already differs from the transfer's snapshot, that newer cookie wins over the transfer's
 * stale view. Expired and malformed lines never reach the jar.
 */
#include "platform/net/cookie_jar.h"

#include <gtest/gtest.h>

namespace platform::net {
namespace {

// Cookie-file lines as libcurl writes them.
const std::string kSession = "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc";
// Tab-separated fields: domain, subdomain flag, path, secure flag, expiry (0 for a session
// cookie), name and value.
const std::string kSessionRenewed = "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\txyz";
const std::string kSessionHttpOnly = "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc";
const std::string kLang = "127.0.0.1\tFALSE\t/\tFALSE\t0\tlang\tru";
const std::string kLangOtherPath = "127.0.0.1\tFALSE\t/forum\tFALSE\t0\tlang\ten";
// An expiry of 1000 is long past, so merge drops it.
const std::string kExpired = "127.0.0.1\tFALSE\t/\tFALSE\t1000\told\tgone";
const std::string kFarFuture = "127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tkeep\tyes";

TEST(CookieJarTest, MergeWritesBackOnlyWhatTheTransferChanged) {
    struct Case {
        const char* name;
        std::vector<std::string> jar;     // the jar before the merge
        std::vector<std::string> before;  // what the transfer was handed
        std::vector<std::string> after;   // what it ended with
        std::vector<std::string> result;  // the jar afterwards
    };
    const std::vector<Case> cases = {
        {"new cookie stored", {}, {}, {kSession}, {kSession}},
        {"changed cookie replaced", {kSession}, {kSession}, {kSessionRenewed}, {kSessionRenewed}},
        {"deleted cookie removed", {kSession, kLang}, {kSession, kLang}, {kLang}, {kLang}},
        {"HttpOnly form is the same cookie",
         {kSession},
         {kSession},
         {kSessionHttpOnly},
         {kSessionHttpOnly}},
        {"same name on another path is another cookie",
         {kLang},
         {kLang},
         {kLang, kLangOtherPath},
         {kLang, kLangOtherPath}},
        // Another transfer logged in after this one took its snapshot.
        {"stale snapshot keeps a newer cookie", {kSession}, {}, {}, {kSession}},
        {"stale snapshot keeps a renewed cookie",
         {kSessionRenewed},
         {kSession},
         {kSession},
         {kSessionRenewed}},
        {"deletion of a renewed cookie is not applied",
         {kSessionRenewed},
         {kSession},
         {},
         {kSessionRenewed}},
        {"expired cookies dropped", {}, {}, {kExpired, kFarFuture}, {kFarFuture}},
        {"malformed lines ignored", {}, {}, {"", "# comment", "too\tfew\tfields"}, {}},
    };
    // The first merge from an empty snapshot loads the jar's starting state. The second applies
    // the transfer's before and after.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CookieJar jar;
        jar.merge({}, c.jar);
        jar.merge(c.before, c.after);
        EXPECT_EQ(jar.snapshot(), c.result);
    }
}

TEST(CookieJarTest, NamesAndClear) {
    CookieJar jar;
    jar.merge({}, {kSessionHttpOnly, kLang, kExpired});
    // The expired cookie is dropped. The names come back as lang then session, not in the order
    // they were merged.
    EXPECT_EQ(jar.names(), (std::vector<std::string>{"lang", "session"}));
    jar.clear();
    EXPECT_TRUE(jar.names().empty());
    EXPECT_TRUE(jar.snapshot().empty());
}

}  // namespace
}  // namespace platform::net
