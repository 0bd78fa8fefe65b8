/*
 * Tests for the object model: loading it from JSON, reading back its entities, attributes,
 * relationships and versions, and refusing models the store could not hold. A refused model
 * returns null and fills a StoreError with code InvalidModel and a message naming the cause. A
 * missing model file is reported with its path in the error details. The last test checks that a
 * class registered for one entity is the one that makes that entity's objects.
 */
#include "platform/data/managed_object_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/managed_object.h"
#include "tests/platform/data/store_fixture.h"

namespace {

using namespace platform::data;
using ::testing::HasSubstr;

// A one-version model around the given entities text.
std::string modelWith(const std::string& entities) {
    // The text is spliced in as the value of "entities", so modelWith("[]") gives {"name": "M",
    // "versions": [{"version": 1, "entities": []}]}.
    return R"({"name": "M", "versions": [{"version": 1, "entities": )" + entities + "}]}";
}

TEST(ManagedObjectModelTest, ReadsEntitiesRelationshipsAndVersions) {
    auto model = storetest::loadModel(storetest::kModelV2);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "Test");
    EXPECT_EQ(model->version(), 2);
    const EntityDescription* post = model->entity("Post");
    ASSERT_TRUE(post);
    // Attributes are found by name through attributeIndex, which gives a position in attributes().
    const auto& rating = post->attributes()[post->attributeIndex("rating")];
    EXPECT_EQ(rating.type, AttributeType::Int64);
    EXPECT_EQ(rating.defaultValue, Value(5));
    const auto& images = post->relationships()[post->relationshipIndex("images")];
    EXPECT_TRUE(images.toMany);
    EXPECT_EQ(images.deleteRule, DeleteRule::Cascade);
    // A relationship refers to other parts of the model by index: destinationEntityIndex points
    // into the model's entities(), and inverseIndex points into the destination entity's
    // relationships().
    EXPECT_EQ(model->entities()[images.destinationEntityIndex].name(), "Image");
    EXPECT_EQ(model->entity("Image")->relationships()[images.inverseIndex].name, "post");
    // The model keeps every version it was read with, so its first version can still be inspected.
    EXPECT_EQ(model->versions()[0].entities.size(), 2u);
    // An unknown entity name gives null.
    EXPECT_EQ(model->entity("Nope"), nullptr);
}

TEST(ManagedObjectModelTest, RejectsModelsThatCannotBeStored) {
    // Each case pairs a label for the trace with a model text and a fragment its error message
    // must contain.
    const struct {
        const char* name;
        std::string json;
        const char* message;
    } cases[] = {
        {"not JSON", "{", "not a JSON object"},
        {"no versions", R"({"name": "M", "versions": []})", "no versions"},
        {"versions out of order", R"({"name": "M", "versions": [{"version": 2, "entities": []}]})",
         "numbered"},
        {"quote in a name", modelWith(R"([{"name": "P\"x", "attributes": []}])"),
         "letters, digits"},
        {"name of the store's own",
         modelWith(R"([{"name": "P", "attributes": [{"name": "_id", "type": "int64"}]}])"),
         "must start with a letter"},
        {"unknown type",
         modelWith(R"([{"name": "P", "attributes": [{"name": "a", "type": "float"}]}])"),
         "unknown type"},
        {"default of the wrong kind",
         modelWith(
             R"([{"name": "P", "attributes": [{"name": "a", "type": "int64", "default": "x"}]}])"),
         "default"},
        {"key twice",
         modelWith(
             R"([{"name": "P", "attributes": [{"name": "a", "type": "text"}, {"name": "a", "type": "text"}]}])"),
         "twice"},
        {"no inverse",
         modelWith(
             R"([{"name": "P", "relationships": [{"name": "q", "destination": "P", "inverse": "x"}]}])"),
         "unknown inverse"},
        {"two to-one sides",
         modelWith(
             R"([{"name": "A", "relationships": [{"name": "b", "destination": "B", "inverse": "a"}]},
                       {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "b"}]}])"),
         "to-many"},
        {"index on unknown attribute", modelWith(R"([{"name": "P", "indexes": [["a"]]}])"),
         "unknown attribute"},
        {"later version removes an attribute",
         R"({"name": "M", "versions": [
              {"version": 1, "entities": [{"name": "P", "attributes": [{"name": "a", "type": "text"}]}]},
              {"version": 2, "entities": [{"name": "P", "attributes": []}]}]})",
         "removed or changed"},
        {"later version changes a type",
         R"({"name": "M", "versions": [
              {"version": 1, "entities": [{"name": "P", "attributes": [{"name": "a", "type": "text"}]}]},
              {"version": 2, "entities": [{"name": "P", "attributes": [{"name": "a", "type": "int64"}]}]}]})",
         "removed or changed"},
        {"template on unknown entity",
         R"({"name": "M", "versions": [{"version": 1, "entities": [],
              "fetchRequestTemplates": [{"name": "t", "entity": "X"}]}]})",
         "unknown entity"},
    };
    // Every case must fail in the same way: null result and InvalidModel code, with only the
    // message telling them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreError error;
        EXPECT_EQ(ManagedObjectModel::fromJson(c.json, &error), nullptr);
        EXPECT_EQ(error.code, StoreErrorCode::InvalidModel);
        EXPECT_THAT(error.message, HasSubstr(c.message));
    }
}

TEST(ManagedObjectModelTest, AMissingResourceIsAnError) {
    StoreError error;
    EXPECT_EQ(ManagedObjectModel::load("/nonexistent/Model.model.json", &error), nullptr);
    EXPECT_EQ(error.code, StoreErrorCode::InvalidModel);
    // The error carries the path it was given, unchanged, under "path".
    EXPECT_EQ(error.details["path"], "/nonexistent/Model.model.json");
}

// This empty subclass exists only so a dynamic cast can show which class made an object.
struct Tagged : ManagedObject {};

TEST(ManagedObjectModelTest, EntityClassesMakeTheObjects) {
    auto model = storetest::loadModel(storetest::kModelV1);
    model->registerClass<Tagged>("Post");
    // The class is registered for "Post" alone, so "Image" objects are still made without it.
    EXPECT_TRUE(std::dynamic_pointer_cast<Tagged>(model->makeObject(*model->entity("Post"))));
    EXPECT_FALSE(std::dynamic_pointer_cast<Tagged>(model->makeObject(*model->entity("Image"))));
}

}  // namespace
