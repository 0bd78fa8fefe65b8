/*
 * Tests ResultReader, which turns parsed JSON answers into entity records: tag names map to
 * property names, members fill string fields of an entity built by a supplied factory, and lists
 * are read from the top of the answer or from an object under data.
 */
#include "core/result_reader.h"

#include <gtest/gtest.h>

#include "core/post_server_entity.h"

namespace kalvani {
namespace {

TEST(ResultReaderTest, TagNamesMapToPropertyNames) {
    // Each pair is a tag and its expected property name; an underscore is dropped and the next
    // letter upper-cased, a trailing one just dropped, and a few tags map to names with an a
    // prefix, so a mapping change shows per tag.
    const std::pair<const char*, const char*> cases[] = {
        {"thread_id", "threadId"},         {"show_on_index", "showOnIndex"},
        {"preview_image", "previewImage"}, {"postId", "postId"},
        {"username", "username"},          {"new_count", "aNewcount"},
        {"init_date", "aInitdate"},        {"newsletter", "aNewsletter"},
        {"forum_ID", "forumId"},           {"a_bC_dE", "aBcDe"},
        {"trailing_", "trailing"},         {"", ""},
    };
    for (const auto& [tag, property] : cases) {
        EXPECT_EQ(ResultReader::tagNameToPropertyName(tag), property) << tag;
    }
}

TEST(ResultReaderTest, MembersFillTextFieldsAndUnknownNamesAreIgnored) {
    // Scalars of every JSON kind become their text: booleans as 1, the largest unsigned 64-bit
    // value without loss. Null, object and array members leave the field unset, and an unknown
    // member is skipped.
    auto json = platform::Json::parse(R"({
        "thread_id": 18446744073709551615, "forum_id": "42", "post_id": -7,
        "title": "Заголовок", "dateline": 1700000000.5, "show_on_index": true,
        "username": null, "preview": {"nested": 1}, "prefix": [1], "unknown_member": "x"})");
    ResultReader reader;
    auto entity = std::static_pointer_cast<PostServerEntity>(
        reader.readDictionary(json, [] { return std::make_shared<PostServerEntity>(); }));
    EXPECT_EQ(entity->threadId(), "18446744073709551615");
    EXPECT_EQ(entity->forumId(), "42");
    EXPECT_EQ(entity->postId(), "-7");
    EXPECT_EQ(entity->title(), "Заголовок");
    EXPECT_EQ(entity->dateline(), "1700000000.5");
    EXPECT_EQ(entity->showOnIndex(), "1");
    EXPECT_FALSE(entity->username().has_value());
    EXPECT_FALSE(entity->preview().has_value());
    EXPECT_FALSE(entity->storedPrefix().has_value());
}

TEST(ResultReaderTest, ListsComeFromDataOrTheAnswerItself) {
    ResultReader reader;
    const char* answers[] = {
        R"({"posts": [{"thread_id": "1"}, {"thread_id": "2"}]})",
        R"({"data": {"posts": [{"thread_id": "1"}, {"thread_id": "2"}]}})",
    };
    for (const char* text : answers) {
        auto json = platform::Json::parse(text);
        auto posts = reader.readEntities<PostServerEntity>("posts", &json);
        ASSERT_EQ(posts.size(), 2u) << text;
        EXPECT_EQ(posts[0]->threadId(), "1");
        EXPECT_EQ(posts[1]->threadId(), "2");
    }
    // None of these has an array under the key, either at the top or inside an object data member,
    // so each reads as an empty list instead of failing.
    const char* empties[] = {R"({})",          R"({"posts": {}})", R"([1, 2])",
                             R"({"data": 5})", R"("text")",        R"({"data": {"other": []}})"};
    for (const char* text : empties) {
        auto json = platform::Json::parse(text);
        EXPECT_TRUE(reader.readEntities<PostServerEntity>("posts", &json).empty()) << text;
    }
    EXPECT_TRUE(reader.readEntities<PostServerEntity>("posts", nullptr).empty());
}

}  // namespace
}  // namespace kalvani
