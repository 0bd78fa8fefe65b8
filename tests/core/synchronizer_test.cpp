#include "core/synchronizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image.h"
#include "core/local_model.h"
#include "core/pelm_cache.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/post_server_entity.h"
#include "core/settings.h"
#include "demo_site/demo_site.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/http_client.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/network_status.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::services::NetworkKind;
using platform::services::NetworkStatus;

constexpr const char* kSyncNews = "/forum/app/get_news.php";
constexpr const char* kPush = "/forum/app/push/enable_push.php";
constexpr const char* kStarted = kNotificationUpdateStarted;
constexpr const char* kFinished = kNotificationUpdateFinished;
constexpr const char* kPreview = kNotificationImagePreviewGenerated;

// The demo site's first pages: 12 top threads (fewer than a page), 25 news, 10 Cydia.
constexpr size_t kTopCount = 12;
constexpr size_t kNewsCount = 25;
constexpr size_t kCydiaCount = 10;
constexpr std::int64_t kPollThread = 318537;  // a top thread whose text embeds a poll script

// One notification as an observer saw it.
struct Seen {
    std::string name;
    size_t storedPosts = 0;  // for "NotificationUpdateFinished": complete non-favourite posts
                             // in the store at that moment
    bool indicatorVisible = false;
    bool onMainThread = false;
};

// A stored row made by hand.
struct Row {
    std::int64_t threadId;
    std::int32_t forum = 2;
    bool top = false;
    bool favorite = false;
    bool complete = true;
    std::optional<std::string> text = std::nullopt;
};

bool isImageRequest(const demo::RequestRecord& r) {
    return r.path.starts_with("/previews/") || r.path.starts_with("/forum/images/");
}

class SynchronizerTest : public testing::SiteAppFixture {
  protected:
    void SetUp() override {
        SiteAppFixture::SetUp();
        for (const char* name : {kStarted, kFinished, kPreview}) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { record(n.name); });
        }
    }

    void didStartApp() override {
        platform::services::AnalyticsTracker::install(analytics_);
        LocalModel::setShared(std::make_shared<LocalModel>());
    }

    void TearDown() override {
        if (sync_) {
            EXPECT_TRUE(waitIdle());
        }
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::NotificationCenter::defaultCenter().removeObserver(&faultArmer_);
        sync_.reset();
        SiteAppFixture::TearDown();
    }

    void record(const std::string& name) {
        Seen seen;
        seen.name = name;
        if (name == kFinished) seen.storedPosts = LocalModel().posts().size();
        seen.indicatorVisible = platform::NetworkActivityIndicator::isVisible();
        seen.onMainThread = platform::MainExecutor::shared().isMainThread();
        seen_.push_back(seen);
    }
    size_t count(const std::string& name) const {
        return static_cast<size_t>(std::count_if(seen_.begin(), seen_.end(),
                                                 [&](const Seen& s) { return s.name == name; }));
    }
    std::vector<size_t> storedAt(const std::string& name) const {
        std::vector<size_t> result;
        for (const Seen& s : seen_)
            if (s.name == name) result.push_back(s.storedPosts);
        return result;
    }

    // The application starts again on the same container as this device.
    void useDevice(const platform::DeviceFacts& facts) { restartAs(facts); }
    void useTablet() { useDevice(platform::DeviceFacts::tablet()); }

    Synchronizer& sync() {
        if (!sync_) sync_ = std::make_shared<Synchronizer>();
        return *sync_;
    }
    // The job and its prefetch are over: the flag is clear and the indicator hidden.
    bool waitIdle() {
        return testing::pump(
            [&] { return !sync_->updating() && !platform::NetworkActivityIndicator::isVisible(); });
    }
    void runUpdate() {
        sync().update();
        ASSERT_TRUE(sync().updating());
        ASSERT_TRUE(waitIdle());
    }
    void runLoadMore(const ThreadSource& source) {
        sync().loadMore(source);
        ASSERT_TRUE(sync().updating());
        ASSERT_TRUE(waitIdle());
    }

    static void setLoadImages(bool on) { Settings().setLoadImages(on); }
    static std::int64_t pageIndex(const ThreadSource& source) {
        return platform::UserDefaults::standard().integerForKey(source.loadedPageKey());
    }
    static void setPageIndex(const ThreadSource& source, std::int64_t page) {
        platform::UserDefaults::standard().setInteger(source.loadedPageKey(), page);
    }

    static void store(const std::vector<Row>& rows) {
        LocalModel model;
        for (const Row& row : rows) {
            auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
            post->setThreadId(row.threadId);
            post->setForum(row.forum);
            post->setTop(row.top);
            post->setFavorite(row.favorite);
            if (row.complete) post->setTitle("stored " + std::to_string(row.threadId));
            post->setTimestamp(platform::Date{1'600'000'000});
            post->setPreview("preview");
            post->setText(row.text);
        }
        model.saveContext();
    }
    static bool exists(std::int64_t threadId, bool favorite = false) {
        return LocalModel().postByThreadId(threadId, favorite) != nullptr;
    }
    // Thread ids of the stored complete non-favourite posts passing the source's test.
    static std::set<std::int64_t> storedIds(const ThreadSource& source) {
        std::set<std::int64_t> ids;
        LocalModel model;
        for (const auto& post : model.posts())
            if (source.matches(*post) && post->top() == source.top()) ids.insert(post->threadId());
        return ids;
    }
    std::vector<std::string> pages(const std::string& forum, const std::string& top) const {
        std::vector<std::string> result;
        for (const auto& r : site_.requests(kSyncNews))
            if (r.param("forumid") == forum && r.param("show_on_index") == top)
                result.push_back(r.param("pagenumber").value_or("?"));
        return result;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : analytics_->events()) {
            EXPECT_EQ(e.category, e.action);
            names.push_back(e.category);
        }
        return names;
    }
    size_t imageRequestCount() const {
        auto all = site_.requests();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), isImageRequest));
    }
    // Every image row of the stored complete non-favourite posts.
    static size_t imageRowCount() {
        size_t rows = 0;
        LocalModel model;
        for (const auto& post : model.posts()) rows += post->images().size();
        return rows;
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> analytics_ =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
    std::shared_ptr<Synchronizer> sync_;
    std::vector<Seen> seen_;
    int faultArmer_ = 0;  // identifies the observer that arms a fault mid-update
};

// ---- updates and notifications --------------------------------------------------------------

TEST_F(SynchronizerTest, PhoneUpdateStoresTheFirstPagesAndPostsFinishedAtEachMoment) {
    setLoadImages(false);
    runUpdate();

    // Started once; Finished after each prune (the job waiting, so nothing new is written yet),
    // once early after the top page was stored, and once at the end.
    EXPECT_EQ(count(kStarted), 1u);
    EXPECT_EQ(storedAt(kFinished),
              (std::vector<size_t>{0,                                        // top pruned
                                   kTopCount,                                // top stored (early)
                                   kTopCount,                                // news pruned
                                   kTopCount + kNewsCount,                   // Cydia pruned
                                   kTopCount + kNewsCount + kCydiaCount}));  // job end
    EXPECT_EQ(count(kPreview), 0u);  // images may not load: no prefetch
    for (const Seen& s : seen_) EXPECT_TRUE(s.onMainThread) << s.name;
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.front().name, kStarted);
    EXPECT_TRUE(seen_.back().indicatorVisible);  // hidden only after the last notification
    EXPECT_FALSE(platform::NetworkActivityIndicator::isVisible());

    EXPECT_EQ(storedIds(ThreadSource::topSource()).size(), kTopCount);
    EXPECT_EQ(storedIds(ThreadSource::newsSource()).size(), kNewsCount);
    EXPECT_EQ(storedIds(ThreadSource::cydiaSource()).size(), kCydiaCount);
    EXPECT_EQ(sync().lastUpdate(), platform::Date{clock().currentTime()});
    EXPECT_EQ(eventNames(), std::vector<std::string>{"Update"});

    // The three requests, as the sources and the phone's preview size (70 x 2) say: the top
    // page first, then the news and Cydia pages together, while the top page is stored.
    auto requests = site_.requests(kSyncNews);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query,
              "forumid=2&perpage=25&pagenumber=0&show_on_index=1&fulltext=1&preview_size=140&");
    std::set<std::string> later{requests[1].query, requests[2].query};
    EXPECT_EQ(later, (std::set<std::string>{
                         "forumid=2&perpage=25&pagenumber=0&show_on_index=0&fulltext=1&"
                         "preview_size=140&",
                         "forumid=42&perpage=10&pagenumber=0&show_on_index=0&fulltext=1&"
                         "preview_size=140&"}));
    for (const auto& source :
         {ThreadSource::topSource(), ThreadSource::newsSource(), ThreadSource::cydiaSource()}) {
        ASSERT_TRUE(platform::UserDefaults::standard().objectForKey(source.loadedPageKey()));
        EXPECT_EQ(pageIndex(source), 0);
    }
    // The all-news key is never written.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(
        ThreadSource::allNewsSource().loadedPageKey()));

    // The main store saw the merges: its lists are complete too.
    EXPECT_EQ(LocalModel::shared()->posts().size(), kTopCount + kNewsCount + kCydiaCount);
}

TEST_F(SynchronizerTest, TabletUpdatePostsFinishedOnceAtTheEnd) {
    useTablet();
    setLoadImages(false);
    runUpdate();

    EXPECT_EQ(count(kStarted), 1u);
    EXPECT_EQ(storedAt(kFinished), std::vector<size_t>{kTopCount + kNewsCount + kCydiaCount});
    for (const auto& r : site_.requests(kSyncNews)) EXPECT_EQ(r.param("preview_size"), "680");
}

TEST_F(SynchronizerTest, PreviewSizeFollowsIdiomAndScale) {
    struct Case {
        platform::Idiom idiom;
        float scale;
        const char* expected;
    };
    setLoadImages(false);
    for (const Case& c :
         {Case{platform::Idiom::Phone, 1, "70"}, Case{platform::Idiom::Phone, 2, "140"},
          Case{platform::Idiom::Tablet, 1, "340"}, Case{platform::Idiom::Tablet, 2, "680"}}) {
        platform::DeviceFacts facts = c.idiom == platform::Idiom::Tablet
                                          ? platform::DeviceFacts::tablet()
                                          : platform::DeviceFacts::phone();
        facts.screenScale = c.scale;
        useDevice(facts);
        runLoadMore(ThreadSource::cydiaSource());
        auto requests = site_.requests(kSyncNews);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().param("preview_size"), c.expected);
    }
}

TEST_F(SynchronizerTest, UpdateOrLoadMoreWhileAJobRunsOnlyReportsTheEvent) {
    setLoadImages(false);
    site_.setFault(kSyncNews, demo::Fault().withDelay(std::chrono::milliseconds(50)).onlyTimes(1));
    sync().update();
    ASSERT_TRUE(sync().updating());
    sync().update();
    sync().loadMore(ThreadSource::newsSource());
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Update", "Update", "LoadMore"}));
    EXPECT_EQ(count(kStarted), 1u);
    EXPECT_EQ(site_.requestCount(kSyncNews), 3u);
    EXPECT_EQ(pageIndex(ThreadSource::newsSource()), 0);

    // Once the job is over, an update is accepted again.
    runUpdate();
    EXPECT_EQ(count(kStarted), 2u);
}

TEST_F(SynchronizerTest, TheFavouritesStepRunsOnTheJobAfterTheSourcesAndBeforeTheFlagClears) {
    struct Recording : Synchronizer {
        std::function<void()> step;
        void refreshFavorites() override { step(); }
    };
    auto recording = std::make_shared<Recording>();
    std::atomic<int> calls{0};
    std::atomic<bool> updatingDuringStep{false}, onMain{true};
    std::atomic<size_t> requestsBefore{0};
    recording->step = [&] {
        ++calls;
        updatingDuringStep = recording->updating();
        onMain = platform::MainExecutor::shared().isMainThread();
        requestsBefore = site_.requestCount(kSyncNews);
    };
    sync_ = recording;
    setLoadImages(false);
    runUpdate();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(updatingDuringStep.load());
    EXPECT_FALSE(onMain.load());
    EXPECT_EQ(requestsBefore.load(), 3u);

    runLoadMore(ThreadSource::allNewsSource());  // a load-more never asks
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(SynchronizerTest, SharedInstanceIsTheOneSet) {
    EXPECT_EQ(Synchronizer::shared(), nullptr);
    auto instance = std::make_shared<Synchronizer>();
    Synchronizer::setShared(instance);
    EXPECT_EQ(Synchronizer::shared(), instance);
    EXPECT_NE(instance->extractor(), nullptr);
    EXPECT_NE(instance->pollExtractor(), nullptr);
    EXPECT_NE(instance->settings(), nullptr);
    EXPECT_FALSE(instance->updating());
    EXPECT_EQ(instance->lastUpdate(), std::nullopt);
    Synchronizer::setShared(nullptr);
    EXPECT_EQ(Synchronizer::shared(), nullptr);
}

// ---- paging ---------------------------------------------------------------------------------

TEST_F(SynchronizerTest, LoadMorePagesUpToFiveAndTheNextRefreshStartsOver) {
    setLoadImages(false);
    const ThreadSource news = ThreadSource::newsSource();
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(sync().canLoadMore(news));
        runLoadMore(news);
        EXPECT_EQ(pageIndex(news), page);
    }
    EXPECT_EQ(pages("2", "0"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(sync().canLoadMore(news));
    // Load-mores keep every page, never prune and leave the last-update date alone.
    EXPECT_EQ(storedIds(news).size(), 5 * kNewsCount);
    EXPECT_EQ(sync().lastUpdate(), std::nullopt);
    EXPECT_EQ(count(kStarted), 5u);
    EXPECT_EQ(count(kFinished), 5u);  // only the end of each job

    // The sixth page is refused: only the event is reported.
    sync().loadMore(news);
    EXPECT_FALSE(sync().updating());
    EXPECT_EQ(count(kStarted), 5u);
    EXPECT_EQ(site_.requestCount(kSyncNews), 5u);
    EXPECT_EQ(eventNames(), std::vector<std::string>(6, "LoadMore"));

    // A refresh keeps only the first page and may load more again.
    runUpdate();
    EXPECT_EQ(pageIndex(news), 0);
    EXPECT_EQ(storedIds(news).size(), kNewsCount);
    EXPECT_TRUE(sync().canLoadMore(news));
}

TEST_F(SynchronizerTest, CanLoadMoreComparesTheStoredIndexWithFive) {
    struct Case {
        std::optional<std::int64_t> stored;
        bool expected;
    };
    const ThreadSource cydia = ThreadSource::cydiaSource();
    for (const Case& c : {Case{std::nullopt, true}, Case{0, true}, Case{4, true}, Case{5, false},
                          Case{6, false}, Case{-3, true}}) {
        if (c.stored)
            setPageIndex(cydia, *c.stored);
        else
            platform::UserDefaults::standard().removeObjectForKey(cydia.loadedPageKey());
        EXPECT_EQ(sync().canLoadMore(cydia), c.expected) << c.stored.value_or(-99);
    }
    EXPECT_FALSE(sync().canLoadMore(std::nullopt));
    EXPECT_FALSE(sync().canLoadMore(ThreadSource::sourceBySection(5)));

    // Index 4: the load-more asks for page 5.
    setLoadImages(false);
    setPageIndex(cydia, 4);
    runLoadMore(cydia);
    EXPECT_EQ(pages("42", "0"), std::vector<std::string>{"5"});
    EXPECT_FALSE(sync().canLoadMore(cydia));
}

TEST_F(SynchronizerTest, AllNewsFollowsTheNewsIndexButAdvancesCydiaToo) {
    setLoadImages(false);
    const ThreadSource all = ThreadSource::allNewsSource();
    setPageIndex(ThreadSource::cydiaSource(), 5);  // Cydia is done, news is not
    setPageIndex(ThreadSource::newsSource(), 4);
    EXPECT_TRUE(sync().canLoadMore(all));
    EXPECT_FALSE(sync().canLoadMore(ThreadSource::cydiaSource()));

    runLoadMore(all);
    // Cydia's next page first, then the news page.
    auto requests = site_.requests(kSyncNews);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].param("forumid"), "42");
    EXPECT_EQ(requests[0].param("pagenumber"), "6");
    EXPECT_EQ(requests[1].param("forumid"), "2");
    EXPECT_EQ(requests[1].param("pagenumber"), "5");
    EXPECT_EQ(pageIndex(ThreadSource::cydiaSource()), 6);
    EXPECT_EQ(pageIndex(ThreadSource::newsSource()), 5);
    EXPECT_FALSE(sync().canLoadMore(all));
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(all.loadedPageKey()));

    // News below five again: all news may load, whatever Cydia's index.
    setPageIndex(ThreadSource::newsSource(), 2);
    EXPECT_TRUE(sync().canLoadMore(all));
}

// ---- pruning --------------------------------------------------------------------------------

TEST_F(SynchronizerTest, RefreshesPruneOnlyTheirOwnSourceAndSpareFavouritesAndIncompletePosts) {
    setLoadImages(false);
    store({
        {900001, 2, true},                 // a top post no page lists
        {900002, 2, false},                // a news post no page lists
        {900003, 42, false},               // a Cydia post no page lists
        {900004, 2, false, true},          // a favourite copy
        {900005, 2, false, false, false},  // incomplete (no title)
        {900006, 42, true},                // a top post in the Cydia forum
    });

    // The top page fails: only the news and Cydia refreshes prune.
    site_.setFault(kSyncNews, demo::Fault(demo::FaultKind::DropConnection).onlyTimes(1));
    runUpdate();
    EXPECT_TRUE(exists(900001)) << "a news refresh must not touch top posts";
    EXPECT_FALSE(exists(900002));
    EXPECT_FALSE(exists(900003));
    EXPECT_TRUE(exists(900004, true));
    EXPECT_TRUE(exists(900005));
    EXPECT_TRUE(exists(900006));
    // On a phone: early + news prune + Cydia prune + end.
    EXPECT_EQ(count(kFinished), 4u);

    // The top refresh removes the top post that left its page.
    runUpdate();
    EXPECT_FALSE(exists(900001));
    EXPECT_TRUE(exists(900004, true));
    EXPECT_TRUE(exists(900005));
    EXPECT_TRUE(exists(900006));
    EXPECT_EQ(storedIds(ThreadSource::topSource()).size(), kTopCount);
}

// ---- faults ---------------------------------------------------------------------------------

TEST_F(SynchronizerTest, AFailedPageLeavesItsSourceAloneAndTheJobGoesOn) {
    setLoadImages(false);
    runUpdate();
    const auto newsBefore = storedIds(ThreadSource::newsSource());
    ASSERT_EQ(newsBefore.size(), kNewsCount);

    for (demo::FaultKind kind : {demo::FaultKind::DropConnection, demo::FaultKind::ServerError,
                                 demo::FaultKind::TruncatedBody}) {
        SCOPED_TRACE(static_cast<int>(kind));
        seen_.clear();
        store({{900002, 2, false}, {900003, 42, false}});
        setPageIndex(ThreadSource::newsSource(), 3);
        clock().advance(60);

        // The news page fails (the top and Cydia pages share its path).
        site_.setFault(kSyncNews, demo::Fault(kind)
                                      .onlyParam("forumid", "2")
                                      .onlyParam("show_on_index", "0")
                                      .onlyTimes(1));
        runUpdate();

        EXPECT_EQ(storedIds(ThreadSource::newsSource()).size(), kNewsCount + 1);
        EXPECT_TRUE(exists(900002)) << "the failed news page pruned nothing";
        EXPECT_FALSE(exists(900003)) << "the Cydia refresh still ran";
        EXPECT_EQ(storedIds(ThreadSource::topSource()).size(), kTopCount);
        EXPECT_EQ(storedIds(ThreadSource::cydiaSource()).size(), kCydiaCount);
        EXPECT_EQ(pageIndex(ThreadSource::newsSource()), 0);
        EXPECT_EQ(sync().lastUpdate(), platform::Date{clock().currentTime()});
        EXPECT_EQ(count(kStarted), 1u);
        EXPECT_EQ(count(kFinished), 4u);  // top prune, early, Cydia prune, end

        // Remove the leftover for the next round.
        LocalModel model;
        model.managedObjectContext()->deleteObject(model.postByThreadId(900002));
        model.saveContext();
    }
}

TEST_F(SynchronizerTest, RefreshesThatReturnNothingKeepTheStoreAndTheDateButResetTheIndex) {
    setLoadImages(false);
    runUpdate();
    const platform::Date first = *sync().lastUpdate();
    const size_t stored = LocalModel().posts().size();
    setPageIndex(ThreadSource::newsSource(), 3);
    setPageIndex(ThreadSource::cydiaSource(), 2);
    clock().advance(600);
    seen_.clear();

    site_.setFault(kSyncNews, demo::Fault(demo::FaultKind::NonJsonBody));
    runUpdate();
    EXPECT_EQ(LocalModel().posts().size(), stored);
    EXPECT_EQ(sync().lastUpdate(), first);
    EXPECT_EQ(pageIndex(ThreadSource::newsSource()), 0);
    EXPECT_EQ(pageIndex(ThreadSource::cydiaSource()), 0);
    EXPECT_EQ(count(kStarted), 1u);
    EXPECT_EQ(count(kFinished), 2u);  // early and end: nothing was pruned
}

// Hostile answers after a good update: none of them may cost a stored post, the date of the
// last update or a page's image rows.
TEST_F(SynchronizerTest, GarbageAnswersLeaveTheStoredPostsAsTheyWere) {
    setLoadImages(false);
    runUpdate();
    const auto top = storedIds(ThreadSource::topSource());
    const auto news = storedIds(ThreadSource::newsSource());
    const auto cydia = storedIds(ThreadSource::cydiaSource());
    const size_t rows = imageRowCount();
    const platform::Date updated = *sync().lastUpdate();

    for (const auto kind : {demo::FaultKind::NullRecords, demo::FaultKind::WrongJsonTypes,
                            demo::FaultKind::HugeBody, demo::FaultKind::InflatingBody}) {
        SCOPED_TRACE(static_cast<int>(kind));
        clock().advance(600);
        site_.setFault(kSyncNews, demo::Fault(kind));
        runUpdate();
        EXPECT_EQ(storedIds(ThreadSource::topSource()), top);
        EXPECT_EQ(storedIds(ThreadSource::newsSource()), news);
        EXPECT_EQ(storedIds(ThreadSource::cydiaSource()), cydia);
        EXPECT_FALSE(exists(0)) << "no post is stored without a usable id";
        EXPECT_EQ(imageRowCount(), rows);
        EXPECT_EQ(sync().lastUpdate(), updated);
    }
}

TEST_F(SynchronizerTest, OnlyRecordsWithAUsableThreadIdAreStoredOrPrune) {
    auto record = [](std::optional<std::string> threadId) {
        auto r = std::make_shared<PostServerEntity>();
        r->setThreadId(std::move(threadId));
        return r;
    };
    EXPECT_TRUE(Synchronizer::isUsableRecord(record("318541")));
    EXPECT_TRUE(Synchronizer::isUsableRecord(record(" 42 and more")));
    for (const auto& bad : {std::optional<std::string>(), std::optional<std::string>(""),
                            std::optional<std::string>("0"), std::optional<std::string>("-5"),
                            std::optional<std::string>("abc")}) {
        EXPECT_FALSE(Synchronizer::isUsableRecord(record(bad))) << bad.value_or("<none>");
    }
    EXPECT_FALSE(Synchronizer::isUsableRecord(nullptr));
}

TEST_F(SynchronizerTest, AStalledPollHostHoldsTheUpdateUpNoLongerThanTheLimit) {
    setLoadImages(false);
    platform::Bundle::main().setInfoValue("pollScriptsTimeLimit", "1.5");
    site_.setFault("/polls/8841.js", demo::Fault(demo::FaultKind::Stall));
    const auto start = std::chrono::steady_clock::now();
    runUpdate();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The stalled fetch ended by the limit, long before the client's own limit on a silent
    // answer (30 s; a stalled fetch alone took 36 s).
    EXPECT_LT(elapsed, std::chrono::seconds(25));
    // The site may see the request after the client gave up on it.
    EXPECT_TRUE(testing::pump([&] { return site_.requestCount("/polls/8841.js") > 0; }));
    EXPECT_EQ(site_.requestCount("/polls/8841.js"), 1u);
    // The text points at the script's bare name all the same; its copy simply is not there.
    LocalModel model;
    auto poll = model.postByThreadId(kPollThread);
    ASSERT_NE(poll, nullptr);
    EXPECT_NE(poll->text()->find("src=\"8841.js\""), std::string::npos);
    EXPECT_EQ(storedIds(ThreadSource::topSource()).size(), kTopCount);
}

TEST_F(SynchronizerTest, DeeplyNestedTextsAreStoredWholeWithTheirImages) {
    setLoadImages(false);
    runUpdate();
    const size_t rows = imageRowCount();
    {
        LocalModel model;
        for (const auto& post : model.posts()) model.managedObjectContext()->deleteObject(post);
        model.saveContext();
    }
    site_.setFault(kSyncNews, demo::Fault(demo::FaultKind::DeepDocument));
    runUpdate();
    EXPECT_EQ(imageRowCount(), rows);
    LocalModel model;
    ASSERT_EQ(model.posts().size(), kTopCount + kNewsCount + kCydiaCount);
    // Every image and the poll script, thousands of elements deep, were found in the texts.
    for (const auto& post : model.posts()) {
        ASSERT_TRUE(post->text().has_value());
        EXPECT_EQ(post->text()->find(site_.baseUrl() + "/forum/images/"), std::string::npos);
    }
    EXPECT_NE(model.postByThreadId(kPollThread)->text()->find("src=\"8841.js\""),
              std::string::npos);
}

// ---- writing records ------------------------------------------------------------------------

TEST_F(SynchronizerTest, ImageRowsAndTextsPointAtLocalFiles) {
    setLoadImages(false);
    runUpdate();

    const std::string base = site_.baseUrl();
    size_t rows = 0;
    size_t withPreview = 0;
    LocalModel model;
    const auto posts = model.posts();
    for (const auto& post : posts) {
        SCOPED_TRACE(post->threadId());
        const std::string folder = "images/" + std::to_string(post->threadId()) + "/";
        ASSERT_TRUE(post->text().has_value());
        const std::string text = *post->text();
        EXPECT_EQ(text.find(base + "/forum/images/"), std::string::npos) << "an address was left";

        if (post->previewImage()) {
            ++withPreview;
            EXPECT_TRUE(post->previewImage()->starts_with(folder));
        }
        bool previewRow = false;
        for (const auto& image : post->images()) {
            ++rows;
            const std::string url = image->url().value_or("");
            const std::string ext = url.substr(url.rfind('.') + 1);
            EXPECT_EQ(image->name(), platform::md5Hex(url) + "." + ext);
            EXPECT_EQ(image->path(), folder + *image->name());
            if (image->path() == post->previewImage()) {
                previewRow = true;
                EXPECT_TRUE(url.starts_with(base + "/previews/140/")) << url;
            } else {
                EXPECT_NE(text.find("src=\"" + *image->name() + "\""), std::string::npos);
            }
        }
        EXPECT_EQ(previewRow, post->previewImage().has_value());
    }
    EXPECT_GT(withPreview, posts.size() / 2);
    EXPECT_GT(rows, posts.size());  // some texts hold pictures

    // The poll script was fetched into the thread's folder and the text points at it.
    auto poll = model.postByThreadId(kPollThread);
    ASSERT_NE(poll, nullptr);
    EXPECT_NE(poll->text()->find("src=\"8841.js\""), std::string::npos);
    EXPECT_TRUE(platform::FileManager::fileExists(PostImageExtractor::cachesPath() + "/images/" +
                                                  std::to_string(kPollThread) + "/8841.js"));
    // Nothing was downloaded.
    EXPECT_EQ(imageRequestCount(), 0u);
}

// A text of very many pictures: the first ones (the bound, a bundle setting) become image rows
// and local files, the rest keep the page's addresses; a picture named twice counts once.
TEST_F(SynchronizerTest, AnArticlesOfflineImagesAreBoundedAndTheRestKeepTheirAddresses) {
    setLoadImages(false);
    platform::Bundle::main().setInfoValue("maxArticleImages", "5");
    site_.setFault(kSyncNews, demo::Fault(demo::FaultKind::ManyImages).withSize(40));
    runUpdate();

    LocalModel model;
    const auto posts = model.posts();
    ASSERT_EQ(posts.size(), kTopCount + kNewsCount + kCydiaCount);
    for (const auto& post : posts) {
        SCOPED_TRACE(post->threadId());
        ASSERT_TRUE(post->text().has_value());
        const std::string text = *post->text();
        size_t textRows = 0;
        for (const auto& image : post->images())
            if (image->path() != post->previewImage()) ++textRows;
        EXPECT_EQ(textRows, 5u);
        // The page's own pictures come first; the added ones all keep their addresses.
        EXPECT_EQ(text.find(site_.baseUrl() + "/forum/images/"), std::string::npos);
        EXPECT_NE(text.find("src=\"/forum/images/many/40.png\""), std::string::npos);
    }
}

TEST_F(SynchronizerTest, AThousandfoldImageArticleMakesNoMoreRowsThanTheDefaultBound) {
    setLoadImages(false);
    site_.setFault(kSyncNews,
                   demo::Fault(demo::FaultKind::ManyImages).withSize(10000).onlyTimes(1));
    runUpdate();
    LocalModel model;
    for (const auto& post : model.topPosts()) {
        EXPECT_LE(post->images().size(), 501u);  // the bound, and the preview
        EXPECT_NE(post->text()->find("src=\"/forum/images/many/10000.png\""), std::string::npos);
    }
}

TEST_F(SynchronizerTest, RecordsWithoutTextKeepTheStoredTextUnlessItIsATitleBlock) {
    setLoadImages(false);
    runUpdate();
    LocalModel reader;
    auto top = reader.topPosts();
    ASSERT_GE(top.size(), 2u);
    const std::int64_t keeps = top[0]->threadId();
    const std::int64_t clears = top[1]->threadId();
    {
        LocalModel model;
        model.postByThreadId(keeps)->setText("<p>stored article</p>");
        model.postByThreadId(clears)->setText("<div class=\"title\">only the title</div>");
        model.saveContext();
    }

    Settings().setLoadFullText(false);
    runUpdate();
    const auto requests = site_.requests(kSyncNews);
    ASSERT_EQ(requests.size(), 6u);
    for (size_t i = 3; i < requests.size(); ++i) EXPECT_EQ(requests[i].param("fulltext"), "0");
    LocalModel after;
    EXPECT_EQ(after.postByThreadId(keeps)->text(), "<p>stored article</p>");
    EXPECT_EQ(after.postByThreadId(clears)->text(), std::nullopt);
}

TEST_F(SynchronizerTest, SavePostWritesTheRecordsFields) {
    auto record = [](std::string threadId) {
        auto r = std::make_shared<PostServerEntity>();
        r->setThreadId(std::move(threadId));
        r->setForumId("42");
        r->setShowOnIndex("1");
        r->setPrefix("iOS");
        r->setTitle("Заголовок");
        r->setUsername("Автор");
        r->setDateline("1797187200");
        r->setPreview("Кратко");
        r->setPostId("77");
        return r;
    };
    LocalModel model;
    sync().savePost(nullptr, model, false);  // nothing
    EXPECT_FALSE(model.managedObjectContext()->hasChanges());

    auto first = record(" 4242xyz");  // read as the platform reads numbers
    first->setText("<p>a<img src=\"http://h/x/a.b.JPG\"/>b<img src=\"http://h/x/a.b.JPG\"/></p>");
    first->setPreviewImage("http://h/p/pre.png");
    sync().savePost(first, model, false);
    auto post = model.postByThreadId(4242);
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(post->top());
    EXPECT_EQ(post->forum(), 42);
    EXPECT_EQ(post->prefix(), "Cydia");
    EXPECT_EQ(post->title(), "Заголовок");
    EXPECT_EQ(post->username(), "Автор");
    EXPECT_EQ(post->preview(), "Кратко");
    EXPECT_EQ(post->timestamp(), platform::Date{1797187200});
    EXPECT_FALSE(post->favorite());
    EXPECT_EQ(post->postId(), 0);  // not written
    const std::string name = platform::md5Hex("http://h/x/a.b.JPG") + ".JPG";
    EXPECT_EQ(post->text(), "<p>a<img src=\"" + name + "\"/>b<img src=\"" + name + "\"/></p>");
    EXPECT_EQ(post->images().size(), 2u);  // the picture once, the preview once
    EXPECT_EQ(post->previewImage(),
              "images/4242/" + platform::md5Hex("http://h/p/pre.png") + ".png");

    // The same thread again updates the row; a favourite copy is a row of its own.
    auto second = record("4242");
    second->setShowOnIndex("0");
    sync().savePost(second, model, false);
    sync().savePost(second, model, true);
    model.saveContext();
    LocalModel reader;
    const auto rows = reader.posts();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const auto& p) { return p->threadId() == 4242; }),
              1);
    auto again = model.postByThreadId(4242);
    EXPECT_EQ(again, post);
    EXPECT_FALSE(again->top());
    // No text in the record: the stored text stays; no preview address: the path is cleared.
    EXPECT_EQ(again->text(), "<p>a<img src=\"" + name + "\"/>b<img src=\"" + name + "\"/></p>");
    EXPECT_EQ(again->previewImage(), std::nullopt);
    auto favourite = model.favoritePostByThreadId(4242);
    ASSERT_NE(favourite, nullptr);
    EXPECT_NE(favourite, again);
    EXPECT_TRUE(favourite->favorite());

    // An empty text cannot be parsed: no text is stored.
    auto empty = record("4343");
    empty->setText("");
    sync().savePost(empty, model, false);
    EXPECT_EQ(model.postByThreadId(4343)->text(), std::nullopt);
}

// ---- the prefetch ---------------------------------------------------------------------------

TEST_F(SynchronizerTest, PhonePrefetchDownloadsEveryImageOncePreviewsFirst) {
    runUpdate();
    const size_t rows = imageRowCount();
    ASSERT_GT(rows, 0u);

    // Every row's file was fetched once; previews went first.
    auto all = site_.requests();
    std::vector<demo::RequestRecord> images;
    std::copy_if(all.begin(), all.end(), std::back_inserter(images), isImageRequest);
    EXPECT_EQ(images.size(), rows);
    const auto firstOther = std::find_if(images.begin(), images.end(), [](const auto& r) {
        return r.path.starts_with("/forum/images/");
    });
    ASSERT_NE(firstOther, images.end());
    // Two downloads run at once, so the last preview may arrive just after the first picture.
    const auto latePreviews = std::count_if(
        firstOther, images.end(), [](const auto& r) { return r.path.starts_with("/previews/"); });
    EXPECT_LE(latePreviews, 1);
    LocalModel model;
    for (const auto& post : model.posts())
        for (const auto& image : post->images())
            EXPECT_TRUE(platform::FileManager::fileExists(
                *PostImageExtractor::absolutePath(*image->path())))
                << *image->path();

    // Phone: after the previews were queued, after each download, and at the end.
    EXPECT_EQ(count(kPreview), rows + 2);
    EXPECT_EQ(count(kFinished), 5u);
    // The indicator stays up through the prefetch.
    for (const Seen& s : seen_) {
        if (s.name == kFinished) {
            EXPECT_TRUE(s.indicatorVisible);
        }
    }
    EXPECT_FALSE(platform::NetworkActivityIndicator::isVisible());

    // Files on disk are never fetched again.
    seen_.clear();
    runUpdate();
    EXPECT_EQ(imageRequestCount(), rows);
    EXPECT_EQ(count(kPreview), 2u);
}

TEST_F(SynchronizerTest, TabletPrefetchAnnouncesEveryFortiethDownload) {
    useTablet();
    runUpdate();
    const size_t rows = imageRowCount();
    ASSERT_GE(rows, 40u);
    EXPECT_EQ(imageRequestCount(), rows);
    EXPECT_EQ(count(kFinished), 1u);
    EXPECT_EQ(count(kPreview), 2 + rows / 40);
    for (const auto& r : site_.requests()) {
        if (r.path.starts_with("/previews/")) {
            EXPECT_TRUE(r.path.starts_with("/previews/680/")) << r.path;
        }
    }
}

TEST_F(SynchronizerTest, OnCellularWithImagesOnlyOnWifiNothingIsDownloaded) {
    ASSERT_TRUE(Settings().loadImagesOnlyInWifi());
    NetworkStatus::set(NetworkKind::Cellular);
    runUpdate();
    EXPECT_EQ(imageRequestCount(), 0u);
    EXPECT_EQ(count(kPreview), 0u);  // no prefetch at all
    EXPECT_FALSE(platform::NetworkActivityIndicator::isVisible());
    EXPECT_GT(imageRowCount(), 0u);  // the rows are made all the same
}

TEST_F(SynchronizerTest, LeavingWifiDuringThePrefetchStopsFurtherDownloads) {
    // The first image notification comes while the other pictures are not queued yet; from
    // then on images may not load.
    platform::NotificationCenter::defaultCenter().addObserver(
        &faultArmer_, kPreview,
        [](const platform::Notification&) { NetworkStatus::set(NetworkKind::Cellular); });
    runUpdate();
    platform::NotificationCenter::defaultCenter().removeObserver(&faultArmer_);

    for (const auto& r : site_.requests())
        EXPECT_FALSE(r.path.starts_with("/forum/images/")) << r.path;
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().name, kPreview);  // the prefetch still ended with its notification
    EXPECT_FALSE(platform::NetworkActivityIndicator::isVisible());
}

// ---- push registration ----------------------------------------------------------------------

TEST_F(SynchronizerTest, PushKeyComesFromTheTokenOrTheStoredKey) {
    auto sendAndRead = [&](const std::optional<std::string>& token) {
        const size_t before = site_.requestCount(kPush);
        sync().sendPushKey(token);
        EXPECT_TRUE(testing::pump([&] { return site_.requestCount(kPush) == before + 1; }));
        return site_.requests(kPush).back();
    };

    // Neither a token nor a stored key: the key is empty.
    auto none = sendAndRead(std::nullopt);
    EXPECT_EQ(none.param("key"), "");
    EXPECT_EQ(none.param("enabled"), "1");
    EXPECT_EQ(none.param("silent_night_mode_enabled"), "1");
    EXPECT_EQ(none.param("time_zone"), platform::currentTimeZoneName());

    std::string token;
    for (int i = 0; i < 33; ++i) token.push_back(static_cast<char>(i));  // 33 bytes: 32 count
    std::string expected;
    for (int i = 0; i < 32; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", i);
        expected += hex;
    }
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(sendAndRead(token).param("key"), expected);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("PUSH_IDENTIFIER_KEY"), expected);

    // Upper bytes come out as lower-case digits, in byte order.
    std::string high(32, '\xff');
    high[0] = '\xab';
    EXPECT_EQ(sendAndRead(high).param("key"), "ab" + std::string(62, 'f'));

    // A short token (or none) sends the stored key.
    EXPECT_EQ(sendAndRead(std::string(16, '\x01')).param("key"), "ab" + std::string(62, 'f'));
    EXPECT_EQ(sendAndRead(std::nullopt).param("key"), "ab" + std::string(62, 'f'));

    Settings().setPushEnabled(false);
    EXPECT_EQ(sendAndRead(std::nullopt).param("enabled"), "0");
}

}  // namespace
}  // namespace kalvani
