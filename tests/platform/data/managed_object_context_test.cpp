/*
 * Exercises a managed object context against a store set up by a fixture. Each test seeds rows
 * through one context and saves, then opens fresh contexts to check what fetches, relationship
 * edits, deletes, batch deletes, saves, rollbacks and merges show in memory and in the database
 * file. Checks of the stored state go straight to the file through RawDb SQL, so they see only
 * what a save committed. Thread tests build contexts on worker threads from the shared coordinator
 * and notification center. The merge test pumps the test thread as the main thread until a queued
 * block has run, and each test that adds an observer removes it before its captured locals go out
 * of scope.
 */
#include "platform/data/managed_object_context.h"

#include <any>
#include <atomic>
#include <barrier>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/notification_center.h"
#include "tests/platform/data/store_fixture.h"
#include "tests/support/main_pump.h"

namespace {

using namespace storetest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Builds the request most tests reuse: Post rows whose top attribute equals true, sorted by
// timestamp with false meaning descending, as the newest-first expectations below show.
FetchRequest topPostsNewestFirst() {
    FetchRequest request;
    request.entityName = "Post";
    request.predicate = Predicate::equal("top", true);
    request.sortDescriptors = {{"timestamp", false}};
    return request;
}

// Gives the tests of a single context their own fixture name; it adds nothing to StoreTest.
class ContextTest : public StoreTest {};

TEST_F(ContextTest, FetchSeesUnsavedInsertsAndChangesAndHidesUnsavedDeletes) {
    {
        // The seeding context lives in its own scope, so every later context starts from the saved
        // rows only and shares no loaded objects with it.
        auto seed = context();
        insertPost(*seed, 1, "old top", true, 100);
        insertPost(*seed, 2, "becomes top", false, 200);
        insertPost(*seed, 3, "deleted top", true, 300);
        insertPost(*seed, 4, "stops being top", true, 400);
        ASSERT_TRUE(seed->save());
    }
    auto c = context();
    // Before any edit the stored top rows have timestamps 400, 300 and 100; post 2 is not top.
    ASSERT_THAT(titles(c->executeFetchRequest(topPostsNewestFirst())),
                ElementsAre("stops being top", "deleted top", "old top"));
    // The indexes used below rely on this unsorted fetch returning the rows in the order they were
    // seeded, threads 1 to 4.
    auto all = c->executeFetchRequest(FetchRequest{"Post"});
    ASSERT_EQ(all.size(), 4u);
    all[1]->setValue("top", true);   // "becomes top"
    c->deleteObject(all[2]);         // "deleted top"
    all[3]->setValue("top", false);  // "stops being top"
    insertPost(*c, 5, "new top", true, 250);
    insertPost(*c, 6, "new not top", false, 500);

    // Traced: new top (250), becomes top (200) and old top (100) match. Deleted top is hidden
    // though still stored, and stops being top and new not top fail the predicate. Newest first
    // therefore gives 250, 200, 100.
    const std::vector<std::string> expected = {"new top", "becomes top", "old top"};
    EXPECT_EQ(titles(c->executeFetchRequest(topPostsNewestFirst())), expected);
    FetchRequest limited = topPostsNewestFirst();
    // The limit is applied after unsaved changes are merged into the sorted result, so it cuts
    // this list to its first two rather than taking the first two stored rows.
    limited.fetchLimit = 2;
    EXPECT_THAT(titles(c->executeFetchRequest(limited)), ElementsAre("new top", "becomes top"));

    // Another context sees none of it until the save, then all of it.
    auto other = context();
    // other is opened after the edits but reads only the store, so it still shows the seeded
    // order.
    EXPECT_THAT(titles(other->executeFetchRequest(topPostsNewestFirst())),
                ElementsAre("stops being top", "deleted top", "old top"));
    ASSERT_TRUE(c->save());
    auto fresh = context();
    EXPECT_EQ(titles(fresh->executeFetchRequest(topPostsNewestFirst())), expected);
    // Five rows: four seeded, one deleted and two inserted.
    EXPECT_EQ(fresh->executeFetchRequest(FetchRequest{"Post"}).size(), 5u);
}

// Identity is per context: two fetches with different predicates and a lookup by id must all hand
// back the same object pointer.
TEST_F(ContextTest, AnObjectFoundTwiceIsTheSameObject) {
    {
        auto seed = context();
        insertPost(*seed, 7, "one");
        ASSERT_TRUE(seed->save());
    }
    auto c = context();
    auto first = c->executeFetchRequest(FetchRequest{"Post"});
    auto second = c->executeFetchRequest(FetchRequest{"Post", Predicate::equal("threadId", 7)});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(c->objectWithId(first[0]->objectId()), first[0]);
}

// Eighty rows, even threads top, timestamps 999 down to 920, so a smaller thread number is newer.
TEST_F(ContextTest, AFirstReadOfManyRowsKeepsOrderIdentityAndUnsavedChanges) {
    {
        auto seed = context();
        for (int i = 1; i <= 80; ++i)
            insertPost(*seed, i, "t" + std::to_string(i), i % 2 == 0, 1000.0 - i);
        ASSERT_TRUE(seed->save());
    }
    auto c = context();
    // Some rows are loaded already, one of them changed so that it no longer matches.
    auto early =
        c->executeFetchRequest(FetchRequest("Post", Predicate::lessOrEqual("threadId", 10)));
    ASSERT_EQ(early.size(), 10u);
    // Thread 4 is changed only in memory while the store still says top, so the later fetch must
    // judge it by the unsaved value.
    early[3]->setValue("top", false);  // thread 4
    const FetchRequest topNewestFirst("Post", Predicate::equal("top", true), {{"timestamp", false}},
                                      0);
    auto top = c->executeFetchRequest(topNewestFirst);
    // The 40 even threads are top in the store; removing thread 4 in memory leaves 39.
    ASSERT_EQ(top.size(), 39u);
    // Thread 2 has timestamp 998, the newest top row, and it comes back as the object already
    // loaded rather than a second copy.
    EXPECT_EQ(top[0], early[1]);  // thread 2, the same object
    EXPECT_EQ(top[1], early[5]);  // thread 6 (thread 4 left out)
    for (std::size_t i = 1; i < top.size(); ++i) {
        EXPECT_GT(top[i - 1]->dateValue("timestamp"), top[i]->dateValue("timestamp"));
    }
    // Thread 80, timestamp 920, is the oldest top row and so comes last.
    EXPECT_EQ(top.back()->textValue("title"), "t80");
    auto again = c->executeFetchRequest(topNewestFirst);
    // A repeat of the request, now with every row already loaded, returns the same objects in the
    // same order.
    EXPECT_EQ(again, top);
}

// Setting either side of the post–images relationship updates the other side in the same context
// at once, before any save.
TEST_F(ContextTest, InverseRelationshipIsKeptAtOnce) {
    auto c = context();
    auto p1 = insertPost(*c, 1, "p1");
    auto p2 = insertPost(*c, 2, "p2");
    auto a = insertImage(*c, "a", p1);
    auto b = insertImage(*c, "b", p1);
    EXPECT_THAT(p1->toMany("images"), ElementsAre(a, b));
    EXPECT_EQ(a->toOne("post"), p1);

    // Moving b through its to-one removes it from p1's to-many and appends it to p2's.
    b->setToOne("post", p2);
    EXPECT_THAT(p1->toMany("images"), ElementsAre(a));
    EXPECT_THAT(p2->toMany("images"), ElementsAre(b));
    // Adding through the to-many side repoints a and drops it from p1, leaving p1 with none and p2
    // holding b then a.
    p2->addToMany("images", a);
    EXPECT_EQ(a->toOne("post"), p2);
    EXPECT_THAT(p1->toMany("images"), IsEmpty());
    ASSERT_TRUE(c->save());

    // A stored post whose images were never loaded: a new image joins the stored ones.
    auto other = context();
    auto stored = other->executeFetchRequest(FetchRequest{"Post", Predicate::equal("threadId", 2)});
    ASSERT_EQ(stored.size(), 1u);
    auto c2 = insertImage(*other, "c", stored[0]);
    auto images = stored[0]->toMany("images");
    // Post 2 was saved with b and a, and c is added in memory: three in all. Only the last
    // position is asserted, so the urls are compared as a set.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images.back(), c2);
    std::set<std::string> urls;
    for (const auto& image : images) urls.insert(*image->textValue("url"));
    EXPECT_EQ(urls, (std::set<std::string>{"a", "b", "c"}));
    // Moving a stored image away before saving: the old post no longer lists it.
    auto p3 = insertPost(*other, 3, "p3");
    images[0]->setToOne("post", p3);
    // images[0] is one of the two stored images; moving it to p3 leaves the old post with two
    // before any save.
    EXPECT_EQ(stored[0]->toMany("images").size(), 2u);
    ASSERT_TRUE(other->save());
    auto fresh = context();
    auto reread = fresh->executeFetchRequest(FetchRequest{"Post", Predicate::equal("threadId", 3)});
    ASSERT_EQ(reread.size(), 1u);
    // p3 was saved with exactly the one image moved to it.
    EXPECT_EQ(reread[0]->toMany("images").size(), 1u);

    // An image moved while its post's images were never loaded: loading them leaves it out.
    auto third = context();
    auto image =
        third->executeFetchRequest(FetchRequest{"Image", Predicate::equal("url", "c")}).at(0);
    auto p4 = insertPost(*third, 4, "p4");
    // post2 is fetched only after this move, so its images load from the store where c still
    // points at post 2. The loaded list must leave c out and keep just the other remaining image.
    image->setToOne("post", p4);
    auto post2 =
        third->executeFetchRequest(FetchRequest{"Post", Predicate::equal("threadId", 2)}).at(0);
    EXPECT_EQ(post2->toMany("images").size(), 1u);
    EXPECT_THAT(p4->toMany("images"), ElementsAre(image));
}

TEST_F(ContextTest, DeletingAPostCascadesToItsImagesAndDeletingAnImageNullifies) {
    {
        auto seed = context();
        auto p = insertPost(*seed, 1, "p");
        insertImage(*seed, "a", p);
        insertImage(*seed, "b", p);
        auto q = insertPost(*seed, 2, "q");
        insertImage(*seed, "c", q);
        insertImage(*seed, "d", q);
        ASSERT_TRUE(seed->save());
    }
    auto c = context();
    // Sorted by threadId, so posts[0] is p and posts[1] is q.
    auto posts = c->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
    ASSERT_EQ(posts.size(), 2u);
    // The images are read before the delete so the test still holds them to check the cascade
    // afterwards.
    auto images = posts[0]->toMany("images");
    c->deleteObject(posts[0]);
    for (const auto& image : images) EXPECT_TRUE(image->isDeleted());
    // Deleting one image of q leaves q with the other.
    auto qImages = posts[1]->toMany("images");
    ASSERT_EQ(qImages.size(), 2u);
    c->deleteObject(qImages[0]);
    EXPECT_THAT(posts[1]->toMany("images"), ElementsAre(qImages[1]));
    EXPECT_FALSE(posts[1]->isDeleted());

    const FetchRequest allImages{"Image", std::nullopt, {{"url", true}}};
    // Of the four stored images, a and b went with p and c was deleted alone, so the pending fetch
    // shows only d.
    auto pending = c->executeFetchRequest(allImages);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->textValue("url"), "d");
    ASSERT_TRUE(c->save());
    // After the save the file holds q and d only.
    RawDb raw(path);
    EXPECT_EQ(raw.count("Image"), 1);
    EXPECT_EQ(raw.count("Post"), 1);
}

// A batch delete works in the store, not through loaded objects, and then reports through the
// did-save notification. Contexts that merge it must reflect both delete rules.
TEST_F(ContextTest, ABatchDeleteAppliesTheDeleteRulesInTheStoreAndTellsEveryContext) {
    {
        auto seed = context();
        for (int i = 1; i <= 4; ++i) {
            auto post = insertPost(*seed, i, "p" + std::to_string(i));
            insertImage(*seed, "i" + std::to_string(i) + "a", post);
            insertImage(*seed, "i" + std::to_string(i) + "b", post);
        }
        ASSERT_TRUE(seed->save());
    }
    // Another context has some of the rows loaded.
    auto other = context();
    auto loaded =
        other->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
    ASSERT_EQ(loaded.size(), 4u);
    const auto secondImages = loaded[1]->toMany("images");
    ASSERT_EQ(secondImages.size(), 2u);
    const auto thirdImages = loaded[2]->toMany("images");
    std::vector<ManagedObjectId> deleted, updated;
    // The observer records the ids and merges into other; the checks right after each batch delete
    // expect that merge to be done when the call returns.
    center_.addObserver(
        this, NSManagedObjectContextDidSaveNotification, [&](const platform::Notification& n) {
            deleted = std::any_cast<std::vector<ManagedObjectId>>(n.userInfo.at(DeletedObjectsKey));
            updated = std::any_cast<std::vector<ManagedObjectId>>(n.userInfo.at(UpdatedObjectsKey));
            other->mergeChangesFromContextDidSaveNotification(n);
        });

    // Posts: their images go with them (cascade).
    auto c = context();
    StoreError error;
    // NOT threadId IN {1, 4} selects posts 2 and 3.
    auto count = c->executeBatchDelete(
        FetchRequest{"Post", !Predicate::in("threadId", {Value(1), Value(4)})}, &error);
    ASSERT_TRUE(count) << error.message;
    EXPECT_EQ(*count, 2u);
    RawDb raw(path);
    EXPECT_EQ(
        raw.scalar("SELECT group_concat(threadId) FROM (SELECT threadId FROM Post ORDER BY 1)"),
        "1,4");
    EXPECT_EQ(raw.scalar("SELECT group_concat(url) FROM (SELECT url FROM Image ORDER BY 1)"),
              "i1a,i1b,i4a,i4b");
    EXPECT_EQ(deleted.size(), 6u);  // two posts and their four images
    EXPECT_THAT(updated, IsEmpty());
    // other had post 2 and its images loaded; after the merge they are marked deleted and post 2
    // is detached from its context.
    EXPECT_TRUE(loaded[1]->isDeleted());
    EXPECT_TRUE(secondImages[0]->isDeleted());
    EXPECT_EQ(loaded[1]->managedObjectContext(), nullptr);
    EXPECT_FALSE(loaded[0]->isDeleted());

    // Images: their post stays and loses them (nullify), in the store and in memory.
    count = c->executeBatchDelete(FetchRequest{"Image", Predicate::equal("url", "i4a")}, &error);
    ASSERT_TRUE(count) << error.message;
    // Deleting image i4a nullifies it on post 4, which is reported as updated, not deleted, and
    // other's loaded post 4 keeps only i4b.
    EXPECT_EQ(*count, 1u);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0], loaded[3]->objectId());
    ASSERT_EQ(loaded[3]->toMany("images").size(), 1u);
    EXPECT_EQ(loaded[3]->toMany("images")[0]->textValue("url"), "i4b");
    // Still two posts, because nullify never removes the owning post.
    EXPECT_EQ(raw.count("Post"), 2);

    // Nothing selected: nothing deleted, nothing told.
    deleted.clear();
    // No error pointer is passed here; a count of zero is a success, and no notification arrives,
    // so deleted stays cleared.
    count = c->executeBatchDelete(FetchRequest{"Post", Predicate::equal("threadId", 99)});
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 0u);
    EXPECT_THAT(deleted, IsEmpty());
    center_.removeObserver(this);
    // With the observer removed, an unknown entity makes the batch delete return no count and set
    // InvalidRequest.
    EXPECT_FALSE(c->executeBatchDelete(FetchRequest{"Nothing"}, &error));
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
}

// fetchAttributeValues reads the store directly and returns pairs of id and value in the request's
// sort order.
TEST_F(ContextTest, AttributeValuesComeWithTheirIdsInTheRequestsOrderFromTheStore) {
    {
        auto seed = context();
        insertPost(*seed, 1, "a", /*top=*/true, 30);
        insertPost(*seed, 2, "b", /*top=*/false, 10);
        insertPost(*seed, 3, std::nullopt, /*top=*/true, 20);
        ASSERT_TRUE(seed->save());
    }
    auto c = context();
    // Unsaved work is not looked at.
    insertPost(*c, 4, "unsaved", /*top=*/true, 40);
    // Stored top rows are thread 1 (30) and thread 3 (20). The unsaved thread 4 (40) would come
    // first if it were counted, so the two rows are a, then a missing title.
    const auto rows = c->fetchAttributeValues(topPostsNewestFirst(), "title");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, Value("a"));
    EXPECT_EQ(rows[1].second, Value());
    // The ids name the rows.
    EXPECT_EQ(c->objectWithId(rows[1].first)->int64Value("threadId"), 3);
    StoreError error;
    // Naming an attribute the entity lacks gives an empty result and InvalidRequest.
    EXPECT_TRUE(c->fetchAttributeValues(FetchRequest{"Post"}, "nothing", &error).empty());
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
}

// The data attribute is read from the store on first access rather than with the row, while
// ordinary attributes come with the fetch.
TEST_F(ContextTest, ALazyAttributeIsReadFromTheStoreOnlyWhenAskedFor) {
    {
        auto seed = context();
        auto post = insertPost(*seed, 1, "first");
        post->setValue("data", Bytes{1, 2, 3});
        ASSERT_TRUE(seed->save());
        // An inserted object holds its value.
        EXPECT_EQ(post->bytesValue("data"), (Bytes{1, 2, 3}));
    }
    auto c = context();
    auto posts = c->executeFetchRequest(FetchRequest{"Post"});
    ASSERT_EQ(posts.size(), 1u);
    // Changed under the context after the fetch: the title was read with the row, the lazy
    // value is read when asked for.
    RawDb raw(path);
    // The raw update changes both stored title and data after the fetch. The title keeps its
    // fetched value, while data, not read until now, comes back as 9, 9.
    ASSERT_EQ(raw.exec("UPDATE Post SET title = 'changed', data = x'0909'"), "");
    EXPECT_EQ(posts[0]->textValue("title"), "first");
    EXPECT_EQ(posts[0]->bytesValue("data"), (Bytes{9, 9}));
    // Read once, then kept.
    ASSERT_EQ(raw.exec("UPDATE Post SET data = x'07'"), "");
    EXPECT_EQ(posts[0]->bytesValue("data"), (Bytes{9, 9}));

    // Setting a value never read writes it; a predicate on it sees the unsaved value.
    auto d = context();
    auto mine = d->executeFetchRequest(FetchRequest{"Post"});
    mine[0]->setValue("data", Bytes{5});
    // Setting data without ever reading it still marks the object updated.
    EXPECT_TRUE(mine[0]->isUpdated());
    EXPECT_EQ(
        d->executeFetchRequest(FetchRequest{"Post", Predicate::equal("data", Bytes{5})}).size(),
        1u);
    ASSERT_TRUE(d->save());
    // The single byte 5 is stored, shown by hex() as 05.
    EXPECT_EQ(raw.scalar("SELECT hex(data) FROM Post"), "05");
}

TEST_F(ContextTest, PermanentIdsAreFoundByAnotherContextOnAnotherThread) {
    auto c = context();
    auto post = insertPost(*c, 42, "shared");
    insertImage(*c, "pic", post);
    // An unsaved object has a temporary id that its own context resolves to it.
    const ManagedObjectId temporary = post->objectId();
    EXPECT_TRUE(temporary.isTemporaryId());
    EXPECT_EQ(c->objectWithId(temporary), post);
    ASSERT_TRUE(c->save());
    // After the save the same object reports a permanent id, and the context resolves that id to
    // it too.
    const ManagedObjectId permanent = post->objectId();
    EXPECT_FALSE(permanent.isTemporaryId());
    EXPECT_EQ(c->objectWithId(permanent), post);

    auto coordinator = this->coordinator();
    std::optional<std::string> title, imageUrl;
    // Starts true so the worker must actively fail to find the temporary id.
    bool temporaryFound = true;
    std::thread worker([&] {
        // The worker builds its own context because a context may be used only on its creating
        // thread, as AContextUsedOnAnotherThreadThrows shows.
        auto other = ManagedObjectContext::create(coordinator, &center_);
        auto found = other->objectWithId(permanent);
        if (found) {
            title = found->textValue("title");
            auto images = found->toMany("images");
            if (images.size() == 1) imageUrl = images[0]->textValue("url");
        }
        // Temporary ids belong to the context that made them; another context resolves none.
        temporaryFound = other->objectWithId(temporary) != nullptr;
    });
    worker.join();
    EXPECT_EQ(title, "shared");
    EXPECT_EQ(imageUrl, "pic");
    EXPECT_FALSE(temporaryFound);
}

TEST_F(ContextTest, AFailedSaveWritesNothingAndKeepsTheChanges) {
    ManagedObjectId keptId;
    {
        auto seed = context();
        auto kept = insertPost(*seed, 1, "kept");
        insertImage(*seed, "kept image", kept);
        insertPost(*seed, 2, "to delete");
        ASSERT_TRUE(seed->save());
        keptId = kept->objectId();
    }
    // The store refuses one particular image row, after other rows of the save were written.
    RawDb raw(path);
    // The abort surfaces from save as a Sqlite error whose message carries the trigger's text.
    ASSERT_EQ(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Image WHEN NEW.url = 'refused' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"),
              "");

    auto c = context();
    auto posts = c->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
    ASSERT_EQ(posts.size(), 2u);
    posts[0]->setValue("title", "changed");
    c->deleteObject(posts[1]);
    auto added = insertPost(*c, 3, "added");
    insertImage(*c, "fine", added);
    auto refused = insertImage(*c, "refused", added);

    StoreError error;
    EXPECT_FALSE(c->save(&error));
    EXPECT_EQ(error.code, StoreErrorCode::Sqlite);
    EXPECT_THAT(error.message, ::testing::HasSubstr("refused by the test"));
    // The file still shows the seeded titles in key order and one image. The update, the delete
    // and every insert of this save were undone together.
    EXPECT_EQ(
        raw.scalar("SELECT group_concat(title, ',') FROM (SELECT title FROM Post ORDER BY _id)"),
        "kept,to delete");
    EXPECT_EQ(raw.count("Image"), 1);
    // The context keeps its changes and the new post keeps a temporary id, so a retry writes all
    // of them again.
    EXPECT_TRUE(c->hasChanges());
    EXPECT_TRUE(added->objectId().isTemporaryId());

    // Once the cause is gone the same changes save, with fresh keys.
    refused->setValue("url", "accepted");
    ASSERT_TRUE(c->save(&error)) << error.message;
    EXPECT_EQ(
        raw.scalar("SELECT group_concat(title, ',') FROM (SELECT title FROM Post ORDER BY _id)"),
        "changed,added");
    // Three images: kept image, fine and accepted.
    EXPECT_EQ(raw.count("Image"), 3);
    // keptId, taken after the seed save, still names the same row, now with the changed title.
    EXPECT_EQ(context()->objectWithId(keptId)->textValue("title"), "changed");
}

// After a save the store refused, a rollback leaves the context as the store is: nothing of
// the refused work shows, and nothing of it is written by a later save.
TEST_F(ContextTest, ARollbackDropsTheUnsavedWorkAndAnotherSaveWritesNone) {
    {
        auto seed = context();
        auto first = insertPost(*seed, 1, "kept");
        insertImage(*seed, "a", first);
        insertImage(*seed, "b", first);
        insertPost(*seed, 2, "to delete");
        ASSERT_TRUE(seed->save());
    }
    RawDb raw(path);
    // This trigger refuses every Post insert, so any save that contains the new post fails.
    ASSERT_EQ(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Post "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"),
              "");
    auto c = context();
    const FetchRequest byThread{"Post", std::nullopt, {{"threadId", true}}};
    auto posts = c->executeFetchRequest(byThread);
    ASSERT_EQ(posts.size(), 2u);
    auto images = posts[0]->toMany("images");
    ASSERT_EQ(images.size(), 2u);
    posts[0]->setValue("title", "changed");
    c->deleteObject(posts[1]);
    auto added = insertPost(*c, 3, "added");
    auto addedImage = insertImage(*c, "c", added);
    images[1]->setToOne("post", added);  // a stored image moves to the new post
    ASSERT_FALSE(c->save());

    // Rollback discards every unsaved change. Inserted objects leave the context, the delete is
    // undone, and values and relationships return to their stored state.
    c->rollback();
    EXPECT_FALSE(c->hasChanges());
    EXPECT_FALSE(added->managedObjectContext());
    EXPECT_FALSE(addedImage->managedObjectContext());
    EXPECT_EQ(c->executeFetchRequest(byThread), posts);  // the same objects, none deleted
    EXPECT_FALSE(posts[1]->isDeleted());
    EXPECT_EQ(posts[0]->textValue("title"), "kept");
    // images[1] is back on posts[0], in its stored position.
    EXPECT_THAT(posts[0]->toMany("images"), ElementsAre(images[0], images[1]));
    EXPECT_EQ(images[1]->toOne("post"), posts[0]);
    EXPECT_THAT(c->executeFetchRequest(FetchRequest{"Image", Predicate::equal("url", "c")}),
                IsEmpty());

    ASSERT_EQ(raw.exec("DROP TRIGGER refuse"), "");
    posts[1]->setValue("title", "saved later");
    // The later save writes only the one new title; none of the work from before the rollback
    // reaches the file.
    ASSERT_TRUE(c->save());
    EXPECT_EQ(
        raw.scalar("SELECT group_concat(title, ',') FROM (SELECT title FROM Post ORDER BY _id)"),
        "kept,saved later");
    EXPECT_EQ(raw.count("Image"), 2);
}

// label is emptied by setting an empty Value. The save reports Validation with the key in details
// and writes nothing, not even the valid post.
TEST_F(ContextTest, ARequiredAttributeWithoutValueFailsValidation) {
    auto c = context();
    auto post = insertPost(*c, 1, "p");
    auto image = insertImage(*c, "x", post);
    image->setValue("label", Value());
    StoreError error;
    EXPECT_FALSE(c->save(&error));
    EXPECT_EQ(error.code, StoreErrorCode::Validation);
    EXPECT_EQ(error.details["key"], "label");
    EXPECT_EQ(RawDb(path).count("Post"), 0);
}

// b's key is recorded while it is still valid. The post inserted after the delete must get a
// larger key, and a fresh context finds nothing for b's id.
TEST_F(ContextTest, RowKeysAreNeverReusedAfterADelete) {
    auto c = context();
    auto a = insertPost(*c, 1, "a");
    auto b = insertPost(*c, 2, "b");
    ASSERT_TRUE(c->save());
    const auto deletedKey = b->objectId().key();
    c->deleteObject(b);
    ASSERT_TRUE(c->save());
    auto d = insertPost(*c, 3, "d");
    ASSERT_TRUE(c->save());
    EXPECT_GT(d->objectId().key(), deletedKey);
    EXPECT_EQ(context()->objectWithId(b->objectId()), nullptr);
}

// The did-save notification is delivered on the thread that saved, with the saving context as its
// object and the inserted, updated and deleted ids in userInfo.
TEST_F(ContextTest, DidSaveNotificationCarriesTheIdsOnTheSavingThread) {
    {
        auto seed = context();
        insertPost(*seed, 1, "updated");
        insertPost(*seed, 2, "deleted");
        ASSERT_TRUE(seed->save());
    }
    std::vector<ManagedObjectId> inserted, updated, deleted;
    std::thread::id postingThread;
    const void* sender = nullptr;
    center_.addObserver(
        this, NSManagedObjectContextDidSaveNotification, [&](const platform::Notification& n) {
            // Recorded inside the observer and compared with the worker's thread id after join.
            postingThread = std::this_thread::get_id();
            sender = n.object;
            inserted =
                std::any_cast<std::vector<ManagedObjectId>>(n.userInfo.at(InsertedObjectsKey));
            updated = std::any_cast<std::vector<ManagedObjectId>>(n.userInfo.at(UpdatedObjectsKey));
            deleted = std::any_cast<std::vector<ManagedObjectId>>(n.userInfo.at(DeletedObjectsKey));
        });
    auto coordinator = this->coordinator();
    ManagedObjectId newId, updatedId, deletedId;
    const void* contextAddress = nullptr;
    std::thread::id workerThread;
    std::thread worker([&] {
        workerThread = std::this_thread::get_id();
        auto c = ManagedObjectContext::create(coordinator, &center_);
        contextAddress = c.get();
        auto posts =
            c->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
        posts[0]->setValue("title", "now updated");
        updatedId = posts[0]->objectId();
        deletedId = posts[1]->objectId();
        c->deleteObject(posts[1]);
        auto p = insertPost(*c, 3, "inserted");
        EXPECT_TRUE(c->save());
        // Read after the save, so it is the permanent id the notification must carry.
        newId = p->objectId();
    });
    worker.join();
    center_.removeObserver(this);
    EXPECT_EQ(postingThread, workerThread);
    EXPECT_EQ(sender, contextAddress);
    EXPECT_THAT(inserted, ElementsAre(newId));
    EXPECT_FALSE(newId.isTemporaryId());
    EXPECT_THAT(updated, ElementsAre(updatedId));
    EXPECT_THAT(deleted, ElementsAre(deletedId));
}

// Using a context from a thread other than its creator throws platform::Exception.
TEST_F(ContextTest, AContextUsedOnAnotherThreadThrows) {
    auto c = context();
    bool threw = false;
    std::thread other([&] {
        try {
            c->executeFetchRequest(FetchRequest{"Post"});
        } catch (const platform::Exception&) {
            threw = true;
        }
    });
    other.join();
    EXPECT_TRUE(threw);
}

// Each bad request returns an empty list and an InvalidRequest error whose message names the
// problem. The variable predicate is reported as $X.
TEST_F(ContextTest, BadRequestsAnswerEmptyWithAnError) {
    auto c = context();
    insertPost(*c, 1, "p");
    const struct {
        FetchRequest request;
        const char* expected;
    } cases[] = {
        {FetchRequest{"Nope"}, "no entity"},
        {FetchRequest{"Post", Predicate::equal("missing", 1)}, "unknown attribute"},
        {FetchRequest{"Post", Predicate::equal("title", 3)}, "cannot be compared"},
        {FetchRequest{"Post", Predicate::equal("top", 2)}, "cannot be compared"},
        {FetchRequest{"Post",
                      Predicate::compareWithVariable("threadId", Predicate::Operator::Equal, "X")},
         "$X"},
        {FetchRequest{"Post", std::nullopt, {{"missing", true}}}, "unknown attribute"},
    };
    for (const auto& testCase : cases) {
        StoreError error;
        EXPECT_THAT(c->executeFetchRequest(testCase.request, &error), IsEmpty());
        EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
        EXPECT_THAT(error.message, ::testing::HasSubstr(testCase.expected));
    }
}

// Two contexts on separate threads each save 25 times, eight posts with one image each, so the
// file must end with 400 posts and 400 linked images.
TEST_F(ContextTest, TwoBackgroundContextsSavingAtOnceLoseNothing) {
    constexpr int kThreads = 2;
    constexpr int kSaves = 25;
    constexpr int kRows = 8;
    auto coordinator = this->coordinator();
    std::barrier start(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            auto c = ManagedObjectContext::create(coordinator, &center_);
            start.arrive_and_wait();
            for (int s = 0; s < kSaves; ++s) {
                for (int r = 0; r < kRows; ++r) {
                    // Thread ids (t*25+s)*8+r+1 run 1 to 200 for t 0 and 201 to 400 for t 1. For
                    // example t 1, s 24, r 7 gives 49*8+8 = 400, so no two rows share an id.
                    auto post = insertPost(*c, (t * kSaves + s) * kRows + r + 1, "row");
                    insertImage(*c, "img", post);
                }
                // Each also reads while the other writes.
                c->executeFetchRequest(
                    FetchRequest{"Post", Predicate::greater("threadId", 0), {}, 5});
                StoreError error;
                // Each thread writes only its own slot, so no lock is needed; the slots are
                // checked after join.
                if (!c->save(&error)) errors[t] += error.message + ";";
            }
        });
    }
    for (auto& w : workers) w.join();
    for (const auto& e : errors) EXPECT_EQ(e, "");
    RawDb raw(path);
    EXPECT_EQ(raw.count("Post"), kThreads * kSaves * kRows);
    EXPECT_EQ(raw.scalar("SELECT count(DISTINCT threadId) FROM Post"),
              std::to_string(kThreads * kSaves * kRows));
    // Every post got one image, so joining images to their posts by key also counts 400.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM Image JOIN Post ON Image.post = Post._id"),
              std::to_string(kThreads * kSaves * kRows));
}

// Merges into a context of the main thread (the test thread).
class MergeTest : public kalvani::testing::MainThreadFixture, public StoreFixture {};

// A context on the test thread merges another thread's save through mergeChangesOnMainThread. A
// block the job posts to the main executor after its save must already see the merged state, and
// the main context's own unsaved change must survive.
TEST_F(MergeTest, MergeRefreshesAndDropsLoadedObjectsBeforeABlockQueuedAfterTheSave) {
    {
        auto seed = context();
        auto a = insertPost(*seed, 1, "a");
        insertImage(*seed, "a1", a);
        insertPost(*seed, 2, "b");
        ASSERT_TRUE(seed->save());
    }
    auto main = context();
    auto loaded =
        main->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
    ASSERT_EQ(loaded.size(), 2u);
    auto a = loaded[0], b = loaded[1];
    ASSERT_EQ(a->toMany("images").size(), 1u);
    // An unsaved change of the main context survives the merge.
    a->setValue("score", 9.5);

    // The observer runs on the saving thread and hands the notification to main, which it captures
    // by value.
    center_.addObserver(
        this, NSManagedObjectContextDidSaveNotification,
        [main](const platform::Notification& n) { main->mergeChangesOnMainThread(n); });

    std::optional<std::string> titleSeenByBlock;
    bool bDeletedForBlock = false;
    std::size_t imagesSeenByBlock = 0;
    std::atomic<bool> blockRan{false};
    auto coordinator = this->coordinator();
    std::thread job([&] {
        auto c = ManagedObjectContext::create(coordinator, &center_);
        auto posts =
            c->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
        posts[0]->setValue("title", "a changed");
        insertImage(*c, "a2", posts[0]);
        c->deleteObject(posts[1]);
        insertPost(*c, 3, "c");
        ASSERT_TRUE(c->save());
        // The end-of-job announcement, queued after the save.
        platform::MainExecutor::shared().post([&] {
            titleSeenByBlock = a->textValue("title");
            bDeletedForBlock = b->isDeleted();
            imagesSeenByBlock = a->toMany("images").size();
            blockRan = true;
        });
    });
    job.join();
    // pump runs the test thread's main queue until the block has run; what the block saw shows
    // whether the merge was applied before it.
    ASSERT_TRUE(kalvani::testing::pump([&] { return blockRan.load(); }));
    center_.removeObserver(this);

    EXPECT_EQ(titleSeenByBlock, "a changed");
    EXPECT_TRUE(bDeletedForBlock);
    EXPECT_EQ(imagesSeenByBlock, 2u);
    // score was changed only in main and survives the merge, so a is still updated.
    EXPECT_EQ(a->doubleValue("score"), 9.5);
    EXPECT_TRUE(a->isUpdated());
    // b, deleted by the job, is detached from main.
    EXPECT_EQ(b->managedObjectContext(), nullptr);
    EXPECT_THAT(
        titles(main->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}})),
        ElementsAre("a changed", "c"));
    // The main context saves its own change on top of the merged state.
    ASSERT_TRUE(main->save());
    auto fresh = context();
    auto reread = fresh->objectWithId(a->objectId());
    EXPECT_EQ(reread->textValue("title"), "a changed");
    EXPECT_EQ(reread->doubleValue("score"), 9.5);
}

}  // namespace
