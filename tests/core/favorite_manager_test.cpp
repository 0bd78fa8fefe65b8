#include "core/favorite_manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/image.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/pelm_cache.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "demo_site/demo_site.h"
#include "platform/data/managed_object_context.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/cloud_key_value_store.h"
#include "platform/services/network_status.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/core/store_write_refusal.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::FileManager;
using platform::services::CloudKeyValueStore;
using platform::services::NetworkKind;
using platform::services::NetworkStatus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using IdList = std::vector<std::int64_t>;

constexpr const char* kNews = "/forum/app/get_news.php";
// Thread 318541 of the demo site: a top thread with two pictures in its text and a preview.
constexpr std::int64_t kThread = 318541;
constexpr std::int64_t kOtherThread = 318542;
constexpr const char* kImageA = "/forum/images/2026/12/iphone-fold-1.jpg";
constexpr const char* kImageB = "/forum/images/2026/12/iphone-fold-2.png";
constexpr const char* kPreview = "/previews/70/iphone.jpg";

// The fields a favourite copy shares with the ordinary post it was made from.
constexpr const char* kCopiedFields[] = {"threadId",  "top",   "prefix",   "forum",
                                         "timestamp", "title", "username", "previewImage",
                                         "preview",   "text"};

// One Image row as stored.
struct ImageRow {
    std::optional<std::string> name, url, path;
    bool operator==(const ImageRow&) const = default;
    bool operator<(const ImageRow& other) const {
        return std::tie(name, url, path) < std::tie(other.name, other.url, other.path);
    }
};

std::vector<ImageRow> rowsOf(const Post& post) {
    std::vector<ImageRow> rows;
    for (const auto& image : post.images())
        rows.push_back({image->name(), image->url(), image->path()});
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool isImageRequest(const demo::RequestRecord& r) {
    return r.path.starts_with("/previews/") || r.path.starts_with("/forum/images/");
}

class FavoriteManagerTest : public testing::SiteAppFixture {
  protected:
    void SetUp() override {
        SiteAppFixture::SetUp();
        sync_ = std::make_shared<Synchronizer>();
        becomeDevice("phone");
    }

    void TearDown() override {
        EXPECT_TRUE(testing::pump([&] { return !sync_->updating(); }));
        SiteAppFixture::TearDown();
    }

    // One of the user's devices: a container of its own below the test's folder, all of them
    // sharing one cloud folder (none when `withCloud` is off). The application starts afresh
    // on it, so nothing the process held for the previous device (main store, user defaults,
    // cloud store) carries over.
    void becomeDevice(const std::string& name, bool withCloud = true) {
        appOptions().home = container_.path() + "/" + name;
        appOptions().cloudFolder = withCloud ? std::optional(cloudFolder()) : std::nullopt;
        restartApp();
        LocalModel::setShared(std::make_shared<LocalModel>());
        Synchronizer::setShared(sync_);
    }
    std::string cloudFolder() const { return container_.path() + "/cloud"; }

    // The list as another device would read it from the cloud folder.
    std::optional<IdList> cloudList() const {
        CloudKeyValueStore store(cloudFolder());
        store.synchronize();
        return store.arrayForKey("FAVORITES_KEY");
    }
    void setCloudList(const IdList& list) const {
        CloudKeyValueStore store(cloudFolder());
        store.setArray("FAVORITES_KEY", list);
        ASSERT_TRUE(store.synchronize());
    }

    std::string url(const std::string& sitePath) const { return site_.baseUrl() + sitePath; }
    static std::string absolute(const std::string& relative) {
        return *PostImageExtractor::absolutePath(relative);
    }
    static std::string imagePath(std::int64_t threadId, const std::string& address) {
        return PostImageExtractor::imageDirectoryForThreadId(threadId) + "/" +
               PostImageExtractor::imageNameForUrl(address);
    }
    size_t imageRequests() const {
        const auto all = site_.requests();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), isImageRequest));
    }

    // Stores a complete post of the thread through a writer of its own; with `images`, the
    // post is an offline article: its text and preview name local files with one row each.
    void storePost(std::int64_t threadId, bool favorite, bool images,
                   const std::string& title = "Сохранённая статья") {
        {
            LocalModel writer;
            auto post = writer.managedObjectContext()->insertNewObject<Post>("Post");
            post->setThreadId(threadId);
            post->setFavorite(favorite);
            post->setForum(2);
            post->setTop(true);
            post->setPrefix("iOS");
            post->setTitle(title);
            post->setUsername("Анна Ковалёва");
            post->setTimestamp(platform::Date{1797225600.0 + static_cast<double>(threadId % 1000)});
            post->setLastedit(platform::Date{1797226000});
            post->setPostId(4816474);
            post->setPreview("Превью");
            post->setText("<p>text</p>");
            if (images) {
                PostImageExtractor extractor;
                std::string text = "<p>";
                for (const char* sitePath : {kImageA, kImageB}) {
                    text +=
                        "<img src=\"" + *extractor.saveImage(url(sitePath), post)->name() + "\"/>";
                }
                post->setText(text + "</p>");
                post->setPreviewImage(extractor.saveImage(url(kPreview), post)->path());
            }
            writer.saveContext();
        }
        testing::drain();  // the merge into the main store
    }

    // The stored post of the thread read back from the file, or none.
    struct Stored {
        std::map<std::string, platform::data::Value> fields;
        std::int32_t postId = 0;
        std::optional<platform::Date> lastedit;
        std::vector<ImageRow> images;
    };
    static std::optional<Stored> stored(std::int64_t threadId, bool favorite) {
        LocalModel reader;
        auto post = reader.postByThreadId(threadId, favorite);
        if (!post) return std::nullopt;
        Stored s;
        for (const char* field : kCopiedFields) s.fields[field] = post->value(field);
        s.postId = post->postId();
        s.lastedit = post->lastedit();
        s.images = rowsOf(*post);
        return s;
    }
    static size_t storedImageRows() {
        LocalModel reader;
        return reader.managedObjectContext()
            ->executeFetchRequest(platform::data::FetchRequest("Image"))
            .size();
    }
    static std::set<std::int64_t> favoriteIds() {
        LocalModel reader;
        std::set<std::int64_t> ids;
        for (const auto& post : reader.favoritePosts()) ids.insert(post->threadId());
        return ids;
    }

    // Runs `work` on a background thread and serves the main executor until it is over.
    static void inBackground(const std::function<void()>& work) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        platform::Thread::detach([work, done] {
            work();
            *done = true;
        });
        ASSERT_TRUE(testing::pump([&] { return done->load(); }));
        testing::drain();
    }
    void reconcile() {
        inBackground([sync = sync_] { FavoriteManager(sync).refreshFromIcloud(); });
    }
    // A full update job of the shared synchronizer, its finish included.
    void runUpdate() {
        Settings().setLoadImages(false);  // no prefetch
        sync_->update();
        ASSERT_TRUE(sync_->updating());
        ASSERT_TRUE(testing::pump([&] {
            return !sync_->updating() && !platform::NetworkActivityIndicator::isVisible();
        }));
        testing::drain();
    }
    // The site's record of the thread, as the article page would get it.
    static std::shared_ptr<PostServerEntity> headPost(std::int64_t threadId) {
        std::shared_ptr<PostServerEntity> record;
        inBackground([&] { record = Server().loadHeadPost(static_cast<std::uint64_t>(threadId)); });
        return record;
    }

    std::shared_ptr<Synchronizer> sync_;
};

// ---- adding and removing --------------------------------------------------------------------

TEST_F(FavoriteManagerTest, AddingAStoredArticleCopiesThePostAndItsImageRows) {
    storePost(kThread, false, true);
    const auto ordinaryBefore = stored(kThread, false);
    ASSERT_TRUE(ordinaryBefore);
    ASSERT_EQ(ordinaryBefore->images.size(), 3u);

    auto news = News::createWithThreadId(kThread);
    EXPECT_FALSE(news->favorite());  // the ordinary post is not a favourite
    EXPECT_TRUE(news->setFavorite(true));
    EXPECT_TRUE(news->favorite());
    EXPECT_TRUE(news->copy()->favorite());  // any manager sees it

    // Saved at once: a reader of the file finds the copy with the ordinary post's data and rows
    // of its own naming the same files.
    const auto copy = stored(kThread, true);
    ASSERT_TRUE(copy);
    for (const char* field : kCopiedFields)
        EXPECT_EQ(copy->fields.at(field), ordinaryBefore->fields.at(field)) << field;
    EXPECT_EQ(copy->postId, 0);
    EXPECT_EQ(copy->lastedit, std::nullopt);
    EXPECT_EQ(copy->images, ordinaryBefore->images);
    EXPECT_EQ(storedImageRows(), 6u);
    EXPECT_EQ(stored(kThread, false)->images,
              ordinaryBefore->images);  // the original keeps its own
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));

    auto model = LocalModel::shared();
    const auto copyImages = model->favoritePostByThreadId(kThread)->images();
    for (const auto& image : model->postByThreadId(kThread)->images())
        EXPECT_EQ(std::find(copyImages.begin(), copyImages.end(), image), copyImages.end());

    EXPECT_EQ(cloudList(), IdList{kThread});
    // Nothing was fetched: no head post, no picture.
    EXPECT_THAT(site_.requests(), IsEmpty());
}

TEST_F(FavoriteManagerTest, AddingAnArticleWithoutStoredImagesTakesTheItemAndMakesRowsLater) {
    struct Case {
        const char* name;
        bool ordinaryStored;  // an ordinary post of the thread without image rows
    };
    const Case cases[] = {{"thread not stored", false}, {"stored without image rows", true}};
    std::int64_t threadId = 900;
    IdList expectedList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++threadId;
        site_.resetRequests();
        if (c.ordinaryStored) storePost(threadId, false, false, "Старый заголовок");

        const std::string text =
            "<p>a<img src=\"" + url(kImageA) + "\"/>b<img src=\"" + url(kImageB) + "\"/></p>";
        auto news = News::create();
        news->setThreadId(threadId);
        news->setForum(2);
        news->setTop(false);
        news->setPrefix("Mac");
        news->setTimestamp(platform::Date{1797219000});
        news->setTitle("Из новости");
        news->setUsername("Дмитрий Орлов");
        news->setPreview("Кратко");
        news->setPreviewImage(url(kPreview));
        news->setText(text);
        news->setPostId(77);
        news->setLastedit(platform::Date{1797219999});
        EXPECT_TRUE(news->setFavorite(true));
        EXPECT_TRUE(news->favorite());
        expectedList.push_back(threadId);
        EXPECT_EQ(cloudList(), expectedList);

        // The item's own fields, its text unchanged; the head post id and edit time stay out.
        const auto copy = stored(threadId, true);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->fields.at("title"), platform::data::Value("Из новости"));
        EXPECT_EQ(copy->fields.at("forum"), platform::data::Value(2));
        EXPECT_EQ(copy->fields.at("top"), platform::data::Value(false));
        EXPECT_EQ(copy->fields.at("timestamp"), platform::data::Value(platform::Date{1797219000}));
        EXPECT_EQ(copy->postId, 0);
        EXPECT_EQ(copy->lastedit, std::nullopt);
        if (c.ordinaryStored) {
            EXPECT_EQ(stored(threadId, false)->fields.at("title"),
                      platform::data::Value("Старый заголовок"));
        }

        // The rows come from a background job: the text and preview then name local files.
        ASSERT_TRUE(testing::pump([&] { return stored(threadId, true)->images.size() == 3; }));
        const auto done = stored(threadId, true);
        std::vector<ImageRow> expected;
        for (const char* sitePath : {kImageA, kImageB, kPreview}) {
            expected.push_back({PostImageExtractor::imageNameForUrl(url(sitePath)), url(sitePath),
                                imagePath(threadId, url(sitePath))});
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(done->images, expected);
        EXPECT_EQ(done->fields.at("text"),
                  platform::data::Value(
                      "<p>a<img src=\"" + PostImageExtractor::imageNameForUrl(url(kImageA)) +
                      "\"/>b<img src=\"" + PostImageExtractor::imageNameForUrl(url(kImageB)) +
                      "\"/></p>"));
        EXPECT_EQ(done->fields.at("previewImage"),
                  platform::data::Value(imagePath(threadId, url(kPreview))));
        if (c.ordinaryStored) {
            EXPECT_THAT(stored(threadId, false)->images, IsEmpty());
        }
        // Nothing was downloaded.
        EXPECT_EQ(imageRequests(), 0u);
        for (const auto& row : done->images)
            EXPECT_FALSE(FileManager::fileExists(absolute(*row.path)));

        // Opening the article downloads the favourite copy's pictures.
        news->loadFullText();
        ASSERT_TRUE(testing::pump(
            [&] {
                for (const auto& row : done->images)
                    if (!FileManager::fileExists(absolute(*row.path))) return false;
                return true;
            },
            20));
        EXPECT_EQ(site_.requestCount(kImageA), 1u);
        EXPECT_EQ(site_.requestCount(kImageB), 1u);
    }
}

TEST_F(FavoriteManagerTest, AddingTwiceOrRemovingANonFavouriteChangesNothing) {
    setCloudList({7});  // a favourite of another device
    storePost(kThread, false, true);
    auto news = News::createWithThreadId(kThread);
    EXPECT_TRUE(news->setFavorite(true));
    EXPECT_TRUE(news->setFavorite(true));
    EXPECT_TRUE(FavoriteManager().addToFavorites(*news));
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    EXPECT_EQ(storedImageRows(), 6u);
    EXPECT_EQ(cloudList(), (IdList{7, kThread}));

    // Removing a thread that is not a favourite leaves the store and the list alone.
    auto other = News::create();
    other->setThreadId(kOtherThread);
    EXPECT_TRUE(other->setFavorite(false));
    EXPECT_TRUE(FavoriteManager().removeFromFavorites(*other));
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    EXPECT_EQ(cloudList(), (IdList{7, kThread}));

    // An item without a thread id is never a favourite and cannot become one.
    auto empty = News::create();
    EXPECT_FALSE(empty->favorite());
    EXPECT_FALSE(empty->setFavorite(true));
    EXPECT_FALSE(empty->favorite());
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    EXPECT_EQ(cloudList(), (IdList{7, kThread}));
}

// A store that cannot be written (a read-only device folder) keeps no favourite and loses
// none: the answer says so, the main store shows what the file holds, the cloud list stays as
// it was, and nothing of the refused change is written by a later save.
TEST_F(FavoriteManagerTest, WhatTheStoreRefusesIsNeitherKeptNorListed) {
    for (const bool offline : {true, false}) {  // a copy of the stored article, or of the item
        SCOPED_TRACE(offline ? "stored article" : "item only");
        becomeDevice(offline ? "phone" : "tablet");
        setCloudList({7});
        storePost(kThread, false, offline);
        auto news = News::createWithThreadId(kThread);
        {
            testing::StoreWriteRefusal refusal;
            EXPECT_FALSE(news->setFavorite(true));
            EXPECT_FALSE(news->favorite());
        }
        LocalModel::shared()->saveContext();  // any later save of the main store
        testing::drain();
        EXPECT_THAT(favoriteIds(), IsEmpty());
        EXPECT_EQ(cloudList(), IdList{7});

        ASSERT_TRUE(news->setFavorite(true));
        {
            testing::StoreWriteRefusal refusal;
            EXPECT_FALSE(news->setFavorite(false));
            EXPECT_TRUE(news->favorite());
        }
        LocalModel::shared()->saveContext();
        testing::drain();
        EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
        EXPECT_EQ(cloudList(), (IdList{7, kThread}));
        reconcile();  // the copy the store kept stays a favourite
        EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    }
}

TEST_F(FavoriteManagerTest, RemovingDeletesTheCopyAndKeepsTheOrdinaryPostAndTheFiles) {
    storePost(kThread, false, true);
    const auto ordinary = stored(kThread, false);
    for (const auto& row : ordinary->images) {
        const std::string path = absolute(*row.path);
        ASSERT_TRUE(FileManager::createDirectories(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(FileManager::writeFileAtomically(path, "png"));
    }
    auto news = News::createWithThreadId(kThread);
    EXPECT_TRUE(news->setFavorite(true));
    ASSERT_TRUE(news->favorite());

    EXPECT_TRUE(news->setFavorite(false));
    EXPECT_FALSE(news->favorite());
    EXPECT_EQ(stored(kThread, true), std::nullopt);
    EXPECT_EQ(storedImageRows(), 3u);  // the copy's rows went with it
    EXPECT_EQ(stored(kThread, false)->images, ordinary->images);
    for (const auto& row : ordinary->images)
        EXPECT_TRUE(FileManager::fileExists(absolute(*row.path)));
    EXPECT_EQ(cloudList(), IdList{});  // the list stays, empty

    // Adding again makes a new copy.
    EXPECT_TRUE(news->setFavorite(true));
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    EXPECT_EQ(cloudList(), IdList{kThread});
}

TEST_F(FavoriteManagerTest, WithoutACloudFolderFavouritesStayOnTheDevice) {
    becomeDevice("offline", false);
    EXPECT_FALSE(FavoriteManager::isIcloudAvailable());
    storePost(kThread, false, true);
    storePost(kOtherThread, true, false);
    auto news = News::createWithThreadId(kThread);
    EXPECT_TRUE(news->setFavorite(true));
    EXPECT_TRUE(news->favorite());
    reconcile();  // does nothing
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread, kOtherThread));
    EXPECT_TRUE(news->setFavorite(false));
    EXPECT_FALSE(news->favorite());

    EXPECT_THAT(site_.requests(), IsEmpty());
    EXPECT_EQ(cloudList(), std::nullopt);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container_.path()))
        EXPECT_NE(entry.path().filename(), "kvstore.json") << entry.path();
}

// ---- the cloud list -------------------------------------------------------------------------

TEST_F(FavoriteManagerTest, ConcurrentChangesOfTheListLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 4;
    std::vector<std::shared_ptr<News>> items;
    IdList all;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        items.push_back(News::create());
        items.back()->setThreadId(1000 + i);
        all.push_back(1000 + i);
    }
    auto runAll = [&](bool insert, int firstItem, int step) {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                FavoriteManager manager;
                start.arrive_and_wait();
                for (int i = firstItem + t; i < kThreads * kPerThread; i += step) {
                    if (insert)
                        manager.insertToIcloud(*items[static_cast<size_t>(i)]);
                    else
                        manager.removeFromIcloud(*items[static_cast<size_t>(i)]);
                }
            });
        }
        for (auto& thread : threads) thread.join();
    };

    runAll(true, 0, kThreads);
    auto list = cloudList();
    ASSERT_TRUE(list);
    std::sort(list->begin(), list->end());
    EXPECT_EQ(*list, all);

    // Every thread takes out the ids of every second slot.
    runAll(false, 0, 2 * kThreads);
    list = cloudList();
    ASSERT_TRUE(list);
    IdList kept;
    for (std::int64_t id : all)
        if ((id - 1000) % (2 * kThreads) >= kThreads) kept.push_back(id);
    std::sort(list->begin(), list->end());
    EXPECT_EQ(*list, kept);
}

// ---- reconciliation -------------------------------------------------------------------------

TEST_F(FavoriteManagerTest, FirstReconciliationUploadsTheLocalFavouritesAndDeletesNothing) {
    storePost(101, true, false);
    storePost(102, true, true);
    storePost(103, false, false);  // ordinary posts are not favourites
    ASSERT_EQ(cloudList(), std::nullopt);
    reconcile();
    ASSERT_TRUE(cloudList());
    EXPECT_THAT(*cloudList(), UnorderedElementsAre(101, 102));
    EXPECT_THAT(favoriteIds(), ElementsAre(101, 102));
    EXPECT_EQ(stored(102, true)->images.size(), 3u);
    EXPECT_THAT(site_.requests(), IsEmpty());
}

TEST_F(FavoriteManagerTest, ReconciliationFollowsTheList) {
    struct Case {
        const char* name;
        IdList local;
        IdList cloud;
        std::set<std::int64_t> after;
        size_t headPostRequests;
    };
    const Case cases[] = {
        {"empty list deletes every copy", {101, 102}, {}, {}, 0},
        {"same ids: nothing changes", {101, 102}, {102, 101}, {101, 102}, 0},
        {"missing id deleted, unknown fetched",
         {101, kOtherThread},
         {kOtherThread, kThread},
         {kOtherThread, kThread},
         1},
        {"repeated unknown id fetched once", {}, {kThread, kThread}, {kThread}, 1},
    };
    int device = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        becomeDevice("case-" + std::to_string(++device));
        site_.resetRequests();
        for (std::int64_t id : c.local) storePost(id, true, false);
        setCloudList(c.cloud);

        reconcile();
        EXPECT_EQ(favoriteIds(), c.after);
        EXPECT_EQ(cloudList(), c.cloud);  // the list is not rewritten
        EXPECT_EQ(site_.requestCount(kNews), c.headPostRequests);
        // Favourite copies only: no ordinary post was written.
        EXPECT_THAT(LocalModel().posts(), IsEmpty());
    }

    // The fetched copy is a whole favourite with image rows but no files yet.
    const auto fetched = LocalModel::shared()->favoritePostByThreadId(kThread);
    ASSERT_NE(fetched, nullptr);
    EXPECT_TRUE(fetched->favorite());
    EXPECT_EQ(fetched->title(), "Складной iPhone: первые фотографии прототипа");
    const auto rows = stored(kThread, true)->images;
    EXPECT_GE(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_FALSE(FileManager::fileExists(absolute(*row.path)));
    EXPECT_EQ(imageRequests(), 0u);
    EXPECT_THAT(*fetched->text(),
                ::testing::HasSubstr(PostImageExtractor::imageNameForUrl(url(kImageA))));
}

TEST_F(FavoriteManagerTest, AFailedFetchWritesNothingAndIsTriedAtTheNextReconciliation) {
    setCloudList({kThread});
    site_.setFault(kNews, demo::Fault(demo::FaultKind::DropConnection));
    reconcile();
    EXPECT_THAT(favoriteIds(), IsEmpty());
    EXPECT_GE(site_.requestCount(kNews), 1u);
    EXPECT_EQ(cloudList(), IdList{kThread});

    site_.clearFault(kNews);
    reconcile();
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
}

// Once the copies match the list, an unchanged list asks nothing; a list changed elsewhere, a
// change made here, and a store made afresh are each followed.
TEST_F(FavoriteManagerTest, AMatchedListIsFollowedThroughChangesAndAFreshStore) {
    setCloudList({kThread});
    reconcile();
    ASSERT_THAT(favoriteIds(), ElementsAre(kThread));
    site_.resetRequests();
    reconcile();
    EXPECT_EQ(site_.requestCount(kNews), 0u);
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));

    // Another device adds a thread, then this one removes one and adds another.
    setCloudList({kThread, kOtherThread});
    reconcile();
    EXPECT_THAT(favoriteIds(), UnorderedElementsAre(kThread, kOtherThread));
    EXPECT_TRUE(News::createWithThreadId(kThread)->setFavorite(false));
    storePost(101, false, false);
    EXPECT_TRUE(News::createWithThreadId(101)->setFavorite(true));
    EXPECT_EQ(cloudList(), (IdList{kOtherThread, 101}));
    site_.resetRequests();
    reconcile();
    EXPECT_EQ(site_.requestCount(kNews), 0u);
    EXPECT_THAT(favoriteIds(), UnorderedElementsAre(kOtherThread, 101));

    // The store file is lost: the same list is fetched into the fresh store. The thread of the
    // last reconciliation may still be letting go of the store when the application stops, and a
    // store that is still open would be found again by its path: its files go once it is closed.
    App::stop();
    const std::string store = container_.path() + "/phone/Documents/Kalvani.sqlite";
    ASSERT_TRUE(testing::pump([&] {
        return platform::data::PersistentStoreCoordinator::moveStoreAside(store, nullptr)
            .has_value();
    }));
    becomeDevice("phone");
    ASSERT_THAT(favoriteIds(), IsEmpty());
    reconcile();
    EXPECT_THAT(favoriteIds(), UnorderedElementsAre(kOtherThread));
    EXPECT_EQ(cloudList(), (IdList{kOtherThread, 101})) << "101 is no thread of the site";
}

TEST_F(FavoriteManagerTest, FavouritesTravelBetweenDevicesWithTheUpdateJob) {
    // The phone adds an article it got from the site.
    auto record = headPost(kThread);
    ASSERT_NE(record, nullptr);
    auto onPhone = News::create();
    onPhone->fillFromServerPost(record);
    EXPECT_TRUE(onPhone->setFavorite(true));
    ASSERT_TRUE(onPhone->favorite());
    ASSERT_TRUE(testing::pump([&] { return stored(kThread, true)->images.size() >= 3; }));
    EXPECT_EQ(cloudList(), IdList{kThread});

    // The tablet gets it with its next update.
    becomeDevice("tablet");
    EXPECT_THAT(favoriteIds(), IsEmpty());
    runUpdate();
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    auto onTablet = News::createWithThreadId(kThread);
    EXPECT_TRUE(onTablet->favorite());

    // The tablet removes it; the phone loses it with its next update.
    EXPECT_TRUE(onTablet->setFavorite(false));
    EXPECT_EQ(cloudList(), IdList{});
    becomeDevice("phone");
    EXPECT_THAT(favoriteIds(), ElementsAre(kThread));
    runUpdate();
    EXPECT_THAT(favoriteIds(), IsEmpty());
    EXPECT_FALSE(News::createWithThreadId(kThread)->favorite());
}

}  // namespace
}  // namespace kalvani
