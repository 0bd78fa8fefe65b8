/*
 * Tests ThreadSource: the forum, top flag, page size and loaded-page key of the four named sources
 * and of a custom one, the mapping from section numbers to sources, and the post-matching
 * predicates. The last test runs a real Synchronizer update. It first installs a recording
 * analytics tracker and a shared LocalModel, then pumps until the update and network activity end,
 * and counts the stored posts each predicate accepts.
 */
#include "core/thread_source.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/local_model.h"
#include "core/pelm_cache.h"
#include "core/post.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/network_activity.h"
#include "platform/services/analytics_tracker.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

TEST(ThreadSourceTest, TheFourSourcesAndTheirPageKeys) {
    struct Case {
        ThreadSource source;
        std::int32_t forum;
        bool top;
        std::int32_t perpage;
        const char* key;
    };
    // Each key is the prefix, then the forum, then 1 or 0 for the top flag. For forum -7 with top
    // set, the minus sign follows the separator, giving "--7-1".
    const Case cases[] = {
        {ThreadSource::topSource(), 2, true, 25, "LOADED_TOP_NEWS_PAGE_KEY-2-1"},
        {ThreadSource::newsSource(), 2, false, 25, "LOADED_TOP_NEWS_PAGE_KEY-2-0"},
        {ThreadSource::cydiaSource(), 42, false, 10, "LOADED_TOP_NEWS_PAGE_KEY-42-0"},
        {ThreadSource::allNewsSource(), 0, false, 25, "LOADED_TOP_NEWS_PAGE_KEY-0-0"},
        {ThreadSource(-7, true, 3), -7, true, 3, "LOADED_TOP_NEWS_PAGE_KEY--7-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.source.forum(), c.forum);
        EXPECT_EQ(c.source.top(), c.top);
        EXPECT_EQ(c.source.perpage(), c.perpage);
        EXPECT_EQ(c.source.loadedPageKey(), c.key);
    }
}

TEST(ThreadSourceTest, SectionsMapToSources) {
    const std::optional<ThreadSource> none;
    // Sections 0, 2 and 3 all give the all-news source, 1 the top source and 4 the cydia source.
    // Numbers past 4 and negative numbers give no source.
    const std::vector<std::pair<int, std::optional<ThreadSource>>> cases = {
        {0, ThreadSource::allNewsSource()},
        {1, ThreadSource::topSource()},
        {2, ThreadSource::allNewsSource()},
        {3, ThreadSource::allNewsSource()},
        {4, ThreadSource::cydiaSource()},
        {5, none},
        {6, none},
        {7, none},
        {-1, none},
    };
    for (const auto& [section, expected] : cases)
        EXPECT_EQ(ThreadSource::sourceBySection(section), expected) << section;
}

class ThreadSourceStoreTest : public testing::SiteAppFixture {};

TEST_F(ThreadSourceStoreTest, PredicateTestsForumAndForTopSourcesTheTopFlag) {
    struct FlagRow {
        std::int32_t forum;
        bool top;
        bool topSource, newsSource, cydiaSource, allNews;
    };
    // Columns after forum and top hold the expected result of each source's predicate. A forum-2
    // top post matches both the top and news sources, and forum 7 matches none.
    const FlagRow rows[] = {
        {2, true, true, true, false, false},
        {2, false, false, true, false, false},
        {42, false, false, false, true, false},
        {42, true, false, false, true, false},  // a top post of forum 42: only forum counts
        {0, false, false, false, false, true},
        {7, true, false, false, false, false},
    };
    LocalModel model;
    for (const FlagRow& row : rows) {
        // Each row inserts a new Post into the same context, so earlier rows' posts remain
        // alongside it.
        auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
        post->setForum(row.forum);
        post->setTop(row.top);
        SCOPED_TRACE(std::to_string(row.forum) + (row.top ? " top" : ""));
        EXPECT_EQ(ThreadSource::topSource().predicate()(*post), row.topSource);
        EXPECT_EQ(ThreadSource::newsSource().predicate()(*post), row.newsSource);
        EXPECT_EQ(ThreadSource::cydiaSource().predicate()(*post), row.cydiaSource);
        EXPECT_EQ(ThreadSource::allNewsSource().predicate()(*post), row.allNews);
    }

    // The predicate is a copy: it keeps testing for the source it was made from.
    auto predicate = ThreadSource::cydiaSource().predicate();
    auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
    post->setForum(42);
    EXPECT_TRUE(predicate(*post));
}

// The stored posts of a real update fall to the sources whose pages brought them.
TEST_F(ThreadSourceStoreTest, PredicatesSortTheStoredPostsOfAnUpdate) {
    // The tracker, shared model and settings are set before the Synchronizer is created, so the
    // update runs with them in place.
    platform::services::AnalyticsTracker::install(
        std::make_shared<platform::services::RecordingAnalyticsTracker>());
    LocalModel::setShared(std::make_shared<LocalModel>());
    Settings().setLoadImages(false);

    auto synchronizer = std::make_shared<Synchronizer>();
    synchronizer->update();
    // The test fails here if pump returns false, meaning the update or network activity had not
    // ended within the limit of 30.
    ASSERT_TRUE(testing::pump(
        [&] {
            return !synchronizer->updating() && !platform::NetworkActivityIndicator::isVisible();
        },
        30));

    // A separate LocalModel reads back the posts the update stored.
    LocalModel reader;
    auto stored = reader.posts();
    // The predicate is built once per source, and each stored post is counted when it matches.
    auto countOf = [&](const ThreadSource& source) {
        auto test = source.predicate();
        return std::count_if(stored.begin(), stored.end(), [&](const auto& p) { return test(*p); });
    };
    EXPECT_EQ(countOf(ThreadSource::topSource()), 12);
    // The news predicate ignores the top flag, so its count includes the 12 top posts.
    EXPECT_EQ(countOf(ThreadSource::newsSource()), 12 + 25);  // forum 2, top or not
    EXPECT_EQ(countOf(ThreadSource::cydiaSource()), 10);
    EXPECT_EQ(countOf(ThreadSource::allNewsSource()), 0);  // no post has forum 0
}

}  // namespace
}  // namespace kalvani
