/*
 * Checks that one predicate selects the same rows whether it runs as SQL over saved rows or is
 * evaluated in memory over unsaved objects, using a fixed table whose columns each hold nulls.
 * Each case pairs a predicate with the thread ids it should select. Every fetch sorts by threadId
 * ascending, so results compare in exact order. Further tests check that both paths sort alike,
 * that values are bound as statement parameters rather than pasted into the SQL text, and that
 * fetch request templates fill in their variables.
 */
#include "platform/data/predicate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/data/store_fixture.h"

namespace {

using namespace storetest;
using P = Predicate;

// Rows with and without values, so that each operator meets nulls.
struct Row {
    // time is a number of seconds that insertRows turns into the "timestamp" date attribute. A
    // missing value is stored as null.
    std::int64_t threadId;
    std::optional<std::string> title;
    std::optional<double> score;
    std::optional<bool> top;
    std::optional<double> time;
};
// Byte order sets the text cases: "Banana" (capital B) and "" come before "apple", while the
// Cyrillic title's UTF-8 bytes sort after every ASCII title. Row 3 is null in every column except
// threadId.
const Row kRows[] = {
    {1, "apple", 1.5, true, 100},
    {2, "Banana", std::nullopt, false, 200},
    {3, std::nullopt, -2.0, std::nullopt, std::nullopt},
    {4, "cherry", 1.5, true, 50},
    {5, "", 0.0, false, 300},
    {6, "яблоко", 10.0, std::nullopt, 150},
};

struct Case {
    const char* name;
    Predicate predicate;
    // Listed ascending to match the fetch's threadId sort.
    std::vector<std::int64_t> expected;  // thread ids, ascending
};

// Traces through kRows: notEqual("top", true) gives 2 and 5 (false) plus 3 and 6 (null).
// lessOrEqual on timestamp 150 gives 1 (100), 4 (50) and 6 (150). !greater("score", 1.0) gives 2
// (null), 3 (-2) and 5 (0). In "nested", top == false is {2, 5} and a null title is {3}, so the
// negation leaves {1, 4, 6}, and threadId > 1 narrows that to {4, 6}.
std::vector<Case> cases() {
    return {
        {"equal text", P::equal("title", "apple"), {1}},
        {"text order is byte order", P::less("title", "apple"), {2, 5}},
        {"equal null is null test", P::equal("title", Value()), {3}},
        {"not equal keeps nulls", P::notEqual("top", true), {2, 3, 5, 6}},
        {"not equal null", P::notEqual("title", Value()), {1, 2, 4, 5, 6}},
        {"order never holds for null", P::greater("score", -100.0), {1, 3, 4, 5, 6}},
        {"order with null value", P::less("score", Value()), {}},
        {"integer against double", P::greaterOrEqual("score", 2), {6}},
        {"boolean as 0/1", P::equal("top", 1), {1, 4}},
        {"dates", P::lessOrEqual("timestamp", platform::Date{150}), {1, 4, 6}},
        {"dates by number", P::greater("timestamp", 150), {2, 5}},
        {"is null", P::isNull("top"), {3, 6}},
        {"is not null", P::isNotNull("timestamp"), {1, 2, 4, 5, 6}},
        {"in", P::in("threadId", {Value(2), Value(4), Value(9)}), {2, 4}},
        {"in with null", P::in("title", {Value("cherry"), Value()}), {3, 4}},
        {"in empty", P::in("threadId", {}), {}},
        {"not in (nulls included)", !P::in("title", {Value("apple"), Value("")}), {2, 3, 4, 6}},
        {"not of order (nulls included)", !P::greater("score", 1.0), {2, 3, 5}},
        {"and", P::equal("score", 1.5) && P::greater("timestamp", 60), {1}},
        {"or", P::isNull("score") || P::equal("threadId", 6), {2, 6}},
        {"nested",
         !(P::equal("top", false) || P::isNull("title")) && P::greater("threadId", 1),
         {4, 6}},
        {"empty and", P::andOf({}), {1, 2, 3, 4, 5, 6}},
        {"empty or", P::orOf({}), {}},
    };
}

class PredicateTest : public StoreTest {
  protected:
    // A context of a second store, which only ever holds unsaved objects.
    std::shared_ptr<ManagedObjectContext> memoryContext() {
        // Opens a separate coordinator on its own file and keeps it in memoryStore_ so it lives as
        // long as the fixture. Rows inserted through this context are never saved, so its fetches
        // are evaluated in memory.
        memoryStore_ = PersistentStoreCoordinator::open(model, dir.path() + "/Memory.sqlite");
        auto c = ManagedObjectContext::create(memoryStore_, &center_);
        insertRows(*c);
        return c;
    }

    void insertRows(ManagedObjectContext& c) {
        for (const Row& row : kRows) {
            auto post = c.insertNewObject("Post");
            post->setValue("threadId", row.threadId);
            post->setValue("title", row.title);
            post->setValue("score", row.score);
            post->setValue("top", row.top);
            // Unlike insertPost, an absent time is written as an explicit null Value instead of
            // being left unset.
            post->setValue("timestamp", row.time ? Value(platform::Date{*row.time}) : Value());
        }
    }
    // Keeps the fetched order. Every row inserted here sets threadId, so the value read back is
    // dereferenced directly.
    static std::vector<std::int64_t> ids(
        const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::int64_t> result;
        for (const auto& o : objects) result.push_back(*o->int64Value("threadId"));
        return result;
    }

  private:
    std::shared_ptr<PersistentStoreCoordinator> memoryStore_;
};

// The same predicate selects the same rows in SQL (saved rows) and in memory (unsaved ones).
TEST_F(PredicateTest, StoreAndMemoryAgree) {
    // The saver context is destroyed after saving. The fresh context made next therefore reads the
    // saved rows from the store, not from objects already in memory.
    auto unsaved = memoryContext();
    {
        auto saver = context();
        insertRows(*saver);
        ASSERT_TRUE(saver->save());
    }
    auto stored = context();
    for (const Case& c : cases()) {
        // Failures are labelled with the case name and the predicate's own description.
        SCOPED_TRACE(std::string(c.name) + ": " + c.predicate.description());
        const FetchRequest request("Post", c.predicate, {{"threadId", true}});
        StoreError error;
        // The same error object serves both fetches. Its message is streamed only when the
        // expectation fails.
        EXPECT_EQ(ids(stored->executeFetchRequest(request, &error)), c.expected) << error.message;
        EXPECT_EQ(ids(unsaved->executeFetchRequest(request, &error)), c.expected) << error.message;
    }
}

TEST_F(PredicateTest, SortingAgreesBetweenStoreAndMemory) {
    auto unsaved = memoryContext();
    {
        auto saver = context();
        insertRows(*saver);
        ASSERT_TRUE(saver->save());
    }
    auto stored = context();
    // The multi-key sorts check tie-breaking. The score 1.5 tie between rows 1 and 4 is settled by
    // timestamp ascending (4 at 50 before 1 at 100). Ties on top are settled by threadId
    // descending. The fixed expectation after the loop places the null title (row 3) first, then
    // "" (5), "Banana" (2), "apple" (1), "cherry" (4), and the Cyrillic title last.
    const std::vector<std::vector<SortDescriptor>> sorts = {
        {{"title", true}},
        {{"title", false}},
        {{"score", false}, {"timestamp", true}},
        {{"top", true}, {"threadId", false}},
    };
    for (const auto& sort : sorts) {
        const FetchRequest request("Post", std::nullopt, sort);
        // Compares memory against store with no fixed expectation. The first key identifies which
        // sort failed.
        EXPECT_EQ(ids(unsaved->executeFetchRequest(request)),
                  ids(stored->executeFetchRequest(request)))
            << sort[0].key;
    }
    // Nulls first when ascending: the untitled row leads.
    EXPECT_EQ(
        ids(stored->executeFetchRequest(FetchRequest("Post", std::nullopt, {{"title", true}}))),
        (std::vector<std::int64_t>{3, 5, 2, 1, 4, 6}));
}

TEST_F(PredicateTest, ValuesAreBoundNeverWrittenIntoTheStatement) {
    auto c = context();
    insertPost(*c, 1, "plain");
    // The title contains quotes and an OR clause. Finding exactly row 2 shows the text is matched
    // as a value, not read as SQL.
    insertPost(*c, 2, "x' OR '1'='1");
    ASSERT_TRUE(c->save());
    auto fresh = context();
    const FetchRequest request("Post", P::equal("title", "x' OR '1'='1"));
    auto found = fresh->executeFetchRequest(request);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->int64Value("threadId"), 2);
    std::string sql;
    std::vector<Value> parameters;
    // The predicate is resolved against the Post entity before SQL is generated. appendSql appends
    // the clause text and pushes the bound values in order.
    auto resolved = request.predicate->resolved(*model->entity("Post"));
    ASSERT_TRUE(resolved);
    resolved->appendSql(sql, parameters);
    // "IS" rather than "=" is the same comparison the "equal null is null test" case relies on.
    // The text becomes the single ? parameter.
    EXPECT_EQ(sql, "\"title\" IS ?");
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0], Value("x' OR '1'='1"));
}

TEST_F(PredicateTest, TemplatesFillTheirVariables) {
    auto c = context();
    insertPost(*c, 7, "not top", false);
    insertPost(*c, 7, "top", true);
    insertPost(*c, 8, "other", true);
    StoreError error;
    // byThread requires both ID and TOP. The posts are unsaved, so the fetch below is answered
    // from the context's own objects, and only the post with thread 7 and top true matches. The
    // description shows the boolean as YES.
    auto request = model->fetchRequestFromTemplate(
        "byThread", {{"ID", Value(7)}, {"TOP", Value(true)}}, &error);
    ASSERT_TRUE(request) << error.message;
    EXPECT_EQ(request->predicate->description(), "threadId == 7 AND top == YES");
    EXPECT_THAT(titles(c->executeFetchRequest(*request)), ::testing::ElementsAre("top"));

    // A missing variable fails, and the message names $TOP. An unknown template name fails with
    // InvalidRequest.
    EXPECT_FALSE(model->fetchRequestFromTemplate("byThread", {{"ID", Value(7)}}, &error));
    EXPECT_THAT(error.message, ::testing::HasSubstr("$TOP"));
    EXPECT_FALSE(model->fetchRequestFromTemplate("nope", {}, &error));
    EXPECT_EQ(error.code, StoreErrorCode::InvalidRequest);
}

}  // namespace
