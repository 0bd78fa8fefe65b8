/*
 * Tests the shared Bundle::main: how it finds resources by name and type in a folder tree, and how
 * it reads info values. Each test builds its resources in a TempContainer and points the bundle
 * there. Lookup searches nested folders and prefers the shallowest match. Info values come from
 * info.json flattened to strings, with in-process overrides on top.
 */
#include "platform/foundation/bundle.h"

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"
#include "tests/support/test_files.h"

namespace {

using platform::Bundle;
using platform::FileManager;

class BundleTest : public kalvani::testing::ProcessFixture {
  protected:
    // Makes a resources folder in the temporary container and points the bundle at it.
    std::string makeResources(const std::map<std::string, std::string>& files) {
        // Files are written first, each making its own parent folders. Creating root afterwards
        // still gives a folder when the map is empty.
        std::string root = container.path() + "/resources";
        for (const auto& [relative, bytes] : files) add(root + "/" + relative, bytes);
        FileManager::createDirectories(root);
        Bundle::main().setResourcePath(root);
        return root;
    }

    static void add(const std::string& path, const std::string& bytes) {
        FileManager::createDirectories(std::filesystem::path(path).parent_path().string());
        // A failed ASSERT here returns only from add, not from the calling test.
        ASSERT_TRUE(FileManager::writeFileAtomically(path, bytes));
    }

    kalvani::testing::TempContainer container;
};

TEST_F(BundleTest, TheSourceTreeResourcesAreTheDefault) {
    Bundle& bundle = Bundle::main();
    // Before any makeResources call, the bundle points at the source tree's resources, and the
    // info value comes from that tree's info.json.
    EXPECT_EQ(bundle.resourcePath(), kalvani::testing::sourceDir() + "/resources");
    EXPECT_EQ(bundle.infoValue("siteBaseUrl"), "http://127.0.0.1:8080");
    EXPECT_EQ(bundle.pathForResource("info", "json"), bundle.resourcePath() + "/info.json");
}

TEST_F(BundleTest, ResourceLookupTakesTheShallowestFirstMatch) {
    std::string root = makeResources({
        {"deep/x/y/only.png", "1"},
        {"b/twice.png", "b"},
        {"a/twice.png", "a"},
        {"top.png", "top"},
        {"sub/top.png", "sub"},
        {"noext", "n"},
        {"dotted.name.txt", "d"},
    });
    // "twice" sits at the same depth in a/ and b/, and a/ wins. The root top.png beats
    // sub/top.png. The type may be empty with the extension in the name, or may carry a leading
    // dot. Names are case-sensitive. Names with "/" or "..", folder names, and the empty name find
    // nothing.
    const struct {
        std::string name, type;
        std::optional<std::string> expected;
    } cases[] = {
        {"only", "png", root + "/deep/x/y/only.png"},
        {"twice", "png", root + "/a/twice.png"},
        {"top", "png", root + "/top.png"},
        {"top.png", "", root + "/top.png"},
        {"top", ".png", root + "/top.png"},
        {"noext", "", root + "/noext"},
        {"dotted.name", "txt", root + "/dotted.name.txt"},
        {"top", "jpg", std::nullopt},
        {"TOP", "png", std::nullopt},
        {"a/twice", "png", std::nullopt},
        {"../resources/top", "png", std::nullopt},
        {"deep", "", std::nullopt},  // folders are not resources
        {"", "", std::nullopt},
        {"..", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.type);
        EXPECT_EQ(Bundle::main().pathForResource(c.name, c.type), c.expected);
    }
}

TEST_F(BundleTest, ALinkToAFileIsAResourceAndALinkToAFolderIsNotFollowed) {
    const std::string outside = container.path() + "/outside";
    add(outside + "/hidden.png", "h");
    add(outside + "/linked.png", "l");
    std::string root = makeResources({{"plain.png", "p"}});
    std::filesystem::create_symlink(outside + "/linked.png", root + "/alias.png");
    // A link to a file inside the root is found at the link's own path, not its target. The folder
    // link is not entered, so hidden.png stays out of reach, and the link itself is not a resource
    // either.
    std::filesystem::create_directory_symlink(outside, root + "/elsewhere");
    EXPECT_EQ(Bundle::main().pathForResource("alias", "png"), root + "/alias.png");
    EXPECT_EQ(Bundle::main().pathForResource("plain", "png"), root + "/plain.png");
    EXPECT_EQ(Bundle::main().pathForResource("hidden", "png"), std::nullopt);
    EXPECT_EQ(Bundle::main().pathForResource("elsewhere", ""), std::nullopt);
}

// Each lookup reads the folder as it is now: a file added in a new subfolder is found, and a
// removed one no longer is.
TEST_F(BundleTest, ResourcesAddedOrRemovedWhileRunningAreSeen) {
    std::string root = makeResources({{"first.png", "1"}});
    EXPECT_TRUE(Bundle::main().pathForResource("first", "png").has_value());
    EXPECT_FALSE(Bundle::main().pathForResource("later", "png").has_value());

    add(root + "/images/later.png", "2");
    EXPECT_EQ(Bundle::main().pathForResource("later", "png"), root + "/images/later.png");
    ASSERT_TRUE(FileManager::removeItem(root + "/first.png"));
    EXPECT_FALSE(Bundle::main().pathForResource("first", "png").has_value());
}

TEST_F(BundleTest, InfoValuesReadTextsNumbersAndBooleansAndOverridesWin) {
    makeResources({{"info.json", R"({"text": "value", "count": 12, "ratio": 0.5, "on": true,
                                     "list": [1], "table": {"a": 1}, "nothing": null})"}});
    Bundle& bundle = Bundle::main();
    // Only texts, numbers and booleans appear, all as strings ("12", "0.5", "true"). The list, the
    // table and null are dropped.
    EXPECT_EQ(bundle.infoValues(),
              (std::map<std::string, std::string>{
                  {"text", "value"}, {"count", "12"}, {"ratio", "0.5"}, {"on", "true"}}));
    EXPECT_FALSE(bundle.infoValue("list").has_value());
    EXPECT_FALSE(bundle.infoValue("missing").has_value());

    // Overrides replace file values and can add new keys. clearInfoOverrides drops them all, so
    // file values show again.
    bundle.setInfoValue("text", "overridden");
    bundle.setInfoValue("added", "new");
    EXPECT_EQ(bundle.infoValue("text"), "overridden");
    EXPECT_EQ(bundle.infoValues().at("added"), "new");
    EXPECT_EQ(bundle.infoValues().at("count"), "12");

    bundle.clearInfoOverrides();
    EXPECT_EQ(bundle.infoValue("text"), "value");
    EXPECT_FALSE(bundle.infoValue("added").has_value());
}

TEST_F(BundleTest, AMissingOrDamagedInfoFileGivesAnEmptyTable) {
    // Truncated JSON and a top-level array both give an empty table. Each round rewrites the same
    // info.json.
    for (const std::string& contents : {std::string("{\"a\": "), std::string("[\"a\"]")}) {
        SCOPED_TRACE(contents);
        makeResources({{"info.json", contents}});
        EXPECT_TRUE(Bundle::main().infoValues().empty());
    }
    // With no resource folder there are no values and no resources, but an override still answers.
    Bundle::main().setResourcePath(container.path() + "/no-such-folder");
    EXPECT_TRUE(Bundle::main().infoValues().empty());
    EXPECT_FALSE(Bundle::main().pathForResource("info", "json").has_value());
    Bundle::main().setInfoValue("siteBaseUrl", "http://127.0.0.1:9");
    EXPECT_EQ(Bundle::main().infoValue("siteBaseUrl"), "http://127.0.0.1:9");
}

}  // namespace
