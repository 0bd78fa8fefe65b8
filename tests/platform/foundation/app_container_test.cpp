/*
 * Tests where AppContainer puts the home folder and its standard subfolders. Each test runs inside
 * a TempContainer, which points the home at a temporary folder and restores the previous state
 * when it goes out of scope. The checks cover subfolders made only when their getter is called,
 * relative homes made absolute, an empty home meaning the default, paths still given when a folder
 * cannot be made, and the optional cloud folder.
 */
#include "platform/foundation/app_container.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/support/temp_container.h"

namespace {

using platform::AppContainer;
using platform::FileManager;

TEST(AppContainerTest, StandardFoldersLieInTheHomeAndAreMadeOnDemand) {
    kalvani::testing::TempContainer container;
    const std::string home = container.path();
    EXPECT_EQ(AppContainer::home(), home);
    // Nothing has called a getter yet, so Documents does not exist. Calling the getters in the
    // loop below is what creates the folders.
    EXPECT_FALSE(FileManager::fileExists(home + "/Documents"));

    struct Case {
        // A plain function pointer fits because each getter is static and takes no arguments.
        std::string (*getter)();
        std::string relative;
    };
    for (const Case& c : {Case{&AppContainer::documentsPath, "Documents"},
                          Case{&AppContainer::libraryPath, "Library"},
                          Case{&AppContainer::cachesPath, "Library/Caches"},
                          Case{&AppContainer::preferencesPath, "Library/Preferences"}}) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(c.getter(), home + "/" + c.relative);
        EXPECT_TRUE(FileManager::isDirectory(home + "/" + c.relative));
    }
}

TEST(AppContainerTest, HomeIsAbsoluteAndEmptyMeansTheDefault) {
    kalvani::testing::TempContainer container;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    AppContainer::setHome("relative/./device");
    // The "./" segment is dropped and the rest is joined to the working directory.
    EXPECT_EQ(AppContainer::home(), std::string(cwd) + "/relative/device");
    AppContainer::setHome("");
    EXPECT_EQ(AppContainer::home(), AppContainer::defaultHome());
    EXPECT_NE(AppContainer::defaultHome().find("kalvani/default-device"), std::string::npos);
    // Reading home() for the relative path created no folder under the working directory.
    AppContainer::setHome(container.path());  // nothing was made outside the container
    EXPECT_FALSE(FileManager::fileExists(std::string(cwd) + "/relative"));
}

TEST(AppContainerTest, AFolderThatCannotBeMadeStillGivesItsPath) {
    kalvani::testing::TempContainer container;
    ASSERT_TRUE(FileManager::writeFileAtomically(container.path() + "/file", "x"));
    // The home lies under a regular file, so its folders cannot be made. documentsPath still
    // returns the path, but writing there fails.
    AppContainer::setHome(container.path() + "/file/home");
    EXPECT_EQ(AppContainer::documentsPath(), container.path() + "/file/home/Documents");
    EXPECT_FALSE(FileManager::writeFileAtomically(AppContainer::documentsPath() + "/a", "x"));
}

TEST(AppContainerTest, CloudFolderIsOptionalAndRestoredAfterATest) {
    std::optional<std::string> before = AppContainer::cloudFolder();
    {
        kalvani::testing::TempContainer container;
        EXPECT_FALSE(AppContainer::cloudFolder().has_value());
        AppContainer::setCloudFolder(container.path() + "/cloud");
        EXPECT_EQ(AppContainer::cloudFolder(), container.path() + "/cloud");
        EXPECT_FALSE(FileManager::fileExists(container.path() + "/cloud"));
        // An empty string clears the cloud folder, and setting it never creates it on disk.
        AppContainer::setCloudFolder(std::string());
        EXPECT_FALSE(AppContainer::cloudFolder().has_value());
        AppContainer::setCloudFolder("/shared/cloud");
    }
    // Leaving the container restores the value from before, even though "/shared/cloud" was set
    // just before the scope ended.
    EXPECT_EQ(AppContainer::cloudFolder(), before);
}

TEST(AppContainerTest, TempContainerRestoresTheHomeAndRemovesItsFolder) {
    kalvani::testing::TempContainer outer;
    std::string innerPath;
    {
        // The inner container hands the home back to the outer one and removes its folder,
        // including the file written into Documents.
        kalvani::testing::TempContainer inner;
        innerPath = inner.path();
        EXPECT_EQ(AppContainer::home(), innerPath);
        ASSERT_TRUE(FileManager::writeFileAtomically(AppContainer::documentsPath() + "/f", "x"));
    }
    EXPECT_EQ(AppContainer::home(), outer.path());
    EXPECT_FALSE(FileManager::fileExists(innerPath));
}

}  // namespace
