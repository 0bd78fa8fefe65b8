/*
 * Checks FileManager against files built in a fresh temporary container. Atomic and cache writes
 * replace a file's whole contents, leave no temporary file behind, and fail without side effects.
 * Reads refuse anything that is not a regular file, and folder-confined opening refuses links,
 * escapes and odd names. Sizes are summed without following links and stay exact past 32 bits.
 * Removal, moves that never replace, directory creation and sorted listings are covered too, and
 * bad paths make every call report failure instead of throwing.
 */
#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_container.h"

namespace {

using platform::FileManager;
using Names = std::vector<std::string>;

class FileManagerTest : public ::testing::Test {
  protected:
    // Joins a relative name onto the container path. Names in cases below that start with "/" are
    // absolute on purpose.
    std::string at(const std::string& relative) const { return container.path() + "/" + relative; }

    // Creates the parent directories first, so callers can write to any depth. The ASSERT ends
    // only this helper on failure, not the calling test.
    void write(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
        ASSERT_TRUE(FileManager::writeFileAtomically(at(relative), bytes));
    }

    kalvani::testing::TempContainer container;
};

TEST_F(FileManagerTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    // Writing a short file after a 100,000-byte one shows the old contents are replaced, not
    // overwritten in place with a tail left over.
    write("box/f", std::string(100'000, 'x'));
    write("box/f", "short");
    EXPECT_EQ(FileManager::readFile(at("box/f")), "short");

    // The length must be given explicitly, or the string would stop at the embedded NUL. Bytes
    // like 0xff and NUL must round-trip unchanged.
    std::string binary("a\0b\xff\n", 5);
    write("box/f", binary);
    EXPECT_EQ(FileManager::readFile(at("box/f")), binary);
    write("box/f", "");
    EXPECT_EQ(FileManager::readFile(at("box/f")), "");
    // A single entry shows that none of the writes above left a temporary file beside the target.
    EXPECT_EQ(FileManager::contentsOfDirectory(at("box")), Names{"f"});
}

TEST_F(FileManagerTest, AFailedAtomicWriteLeavesNothingBehind) {
    ASSERT_TRUE(FileManager::createDirectories(at("box/occupied")));
    write("box/occupied/inside", "kept");

    // The parent is missing, so the write fails, and the parent must not be created as a side
    // effect.
    EXPECT_FALSE(FileManager::writeFileAtomically(at("missing/f"), "x"));
    EXPECT_FALSE(FileManager::fileExists(at("missing")));
    // The target is an existing directory, then a name ending in a slash, then an empty path. Each
    // must fail.
    EXPECT_FALSE(FileManager::writeFileAtomically(at("box/occupied"), "x"));
    EXPECT_FALSE(FileManager::writeFileAtomically(at("box/"), "x"));
    EXPECT_FALSE(FileManager::writeFileAtomically("", "x"));

    // Only the directory made before the failures is listed, so none of them left a file in the
    // folder.
    EXPECT_EQ(FileManager::contentsOfDirectory(at("box")), Names{"occupied"});
    EXPECT_EQ(FileManager::readFile(at("box/occupied/inside")), "kept");
}

TEST_F(FileManagerTest, ACacheWriteReplacesLikeAnAtomicWriteAndFailsTheSameWay) {
    ASSERT_TRUE(FileManager::createDirectories(at("box/occupied")));
    ASSERT_TRUE(FileManager::writeCacheFileAtomically(at("box/f"), std::string(100'000, 'x')));
    ASSERT_TRUE(FileManager::writeCacheFileAtomically(at("box/f"), "short"));
    EXPECT_EQ(FileManager::readFile(at("box/f")), "short");

    // These are the same four failing targets as for writeFileAtomically.
    EXPECT_FALSE(FileManager::writeCacheFileAtomically(at("missing/f"), "x"));
    EXPECT_FALSE(FileManager::writeCacheFileAtomically(at("box/occupied"), "x"));
    EXPECT_FALSE(FileManager::writeCacheFileAtomically(at("box/"), "x"));
    EXPECT_FALSE(FileManager::writeCacheFileAtomically("", "x"));
    // After both the replacements and the failures, only the target and the pre-made directory
    // remain.
    EXPECT_EQ(FileManager::contentsOfDirectory(at("box")), (Names{"f", "occupied"}));
    EXPECT_EQ(FileManager::readFile(at("box/f")), "short");
}

TEST_F(FileManagerTest, ReadingGivesNothingForWhatIsNotARegularFile) {
    ASSERT_TRUE(FileManager::createDirectories(at("folder")));
    // A FIFO with no writer: a plain blocking open for reading would wait here forever, so
    // readFile must refuse it without opening it that way.
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(FileManager::readFile(at("missing")).has_value());
    EXPECT_FALSE(FileManager::readFile(at("folder")).has_value());
    EXPECT_FALSE(FileManager::readFile(at("pipe")).has_value());  // and does not hang
    // fileSize gives nothing for a directory or a missing path, not zero.
    EXPECT_FALSE(FileManager::fileSize(at("folder")).has_value());
    EXPECT_FALSE(FileManager::fileSize(at("missing")).has_value());
}

TEST_F(FileManagerTest, FilesInAFolderAreOpenedOnlyWithoutLinksAndInsideIt) {
    namespace fs = std::filesystem;
    write("box/a.txt", "A");
    write("box/sub/b.txt", "B");
    write("outside/secret.txt", "SECRET");
    write("outside/folder/x.txt", "X");
    // Four kinds of link: an absolute link to a file outside, a link to a folder outside, a link
    // to a system file, and even a link to a file inside the folder. None of them may be followed.
    fs::create_symlink(at("outside/secret.txt"), at("box/file-link"));
    fs::create_symlink(at("outside/folder"), at("box/folder-link"));
    fs::create_symlink("/etc/hostname", at("box/hostname"));
    fs::create_symlink(at("box/a.txt"), at("box/inside-link"));
    ::mkfifo(at("box/pipe").c_str(), 0600);

    // Redundant "./" and doubled slashes are accepted. Any "..", even one that stays inside as in
    // "sub/../a.txt", is refused, as are absolute names, embedded NULs, empty names, directories,
    // FIFOs and missing files.
    const struct {
        std::string name;
        std::optional<std::string> content;
    } cases[] = {
        {"a.txt", "A"},
        {"sub/b.txt", "B"},
        {"./sub//b.txt", "B"},
        {"file-link", std::nullopt},
        {"folder-link/x.txt", std::nullopt},
        {"hostname", std::nullopt},
        {"inside-link", std::nullopt},
        {"pipe", std::nullopt},
        {"sub", std::nullopt},
        {"../outside/secret.txt", std::nullopt},
        {"sub/../a.txt", std::nullopt},
        {at("box/a.txt"), std::nullopt},
        {std::string("a.txt\0x", 7), std::nullopt},
        {"", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileManager::readFileInFolder(at("box"), c.name), c.content);
    }
    // The folder itself may be named through a link.
    fs::create_symlink(at("box"), at("alias"));
    // Only links below the folder are refused. A link that names the folder itself is followed.
    EXPECT_EQ(FileManager::readFileInFolder(at("alias"), "sub/b.txt"), "B");

    // Creating never goes through a link either: the file outside stays as it was.
    EXPECT_LT(FileManager::openFileInFolder(at("box"), "file-link", O_WRONLY | O_CREAT | O_TRUNC),
              0);
    EXPECT_EQ(FileManager::readFile(at("outside/secret.txt")), "SECRET");
    // openFileInFolder returns a raw descriptor, negative on refusal, which the caller must close.
    const int made = FileManager::openFileInFolder(at("box"), "new.txt", O_WRONLY | O_CREAT);
    ASSERT_GE(made, 0);
    EXPECT_EQ(::write(made, "N", 1), 1);
    ::close(made);
    EXPECT_EQ(FileManager::readFile(at("box/new.txt")), "N");
    // isRegularFile does not follow links, so a link to a regular file is not one, and neither is
    // a directory.
    EXPECT_TRUE(FileManager::isRegularFile(at("box/new.txt")));
    EXPECT_FALSE(FileManager::isRegularFile(at("box/inside-link")));
    EXPECT_FALSE(FileManager::isRegularFile(at("box/sub")));
}

TEST_F(FileManagerTest, FolderSizeCountsFilesBelowWithoutFollowingLinks) {
    write("tree/a", std::string(10, 'a'));
    write("tree/sub/b", std::string(200, 'b'));
    write("tree/sub/deeper/c", std::string(3000, 'c'));
    write("outside/big", std::string(50'000, 'o'));
    std::filesystem::create_symlink(at("outside/big"), at("tree/link-to-file"));
    std::filesystem::create_directory_symlink(at("outside"), at("tree/link-to-folder"));

    // 10 + 200 + 3000 = 3210. The 50,000-byte file reachable through either link is not counted.
    EXPECT_EQ(FileManager::folderSize(at("tree")), 3210u);
    // Given a regular file, folderSize returns that file's size. A missing path gives 0, not a
    // failure value.
    EXPECT_EQ(FileManager::folderSize(at("tree/sub/b")), 200u);
    EXPECT_EQ(FileManager::folderSize(at("missing")), 0u);
    EXPECT_EQ(FileManager::fileSize(at("tree/sub/deeper/c")), 3000u);
}

TEST_F(FileManagerTest, SizesBeyondFourGigabytesAreExact) {
    // A sparse file: its size is counted without taking the space.
    constexpr std::uint64_t kSize = 5ull * 1024 * 1024 * 1024 + 7;
    write("sparse/huge", "");
    // truncate extends the empty file without writing data, so the file is sparse.
    ASSERT_EQ(truncate(at("sparse/huge").c_str(), static_cast<off_t>(kSize)), 0);
    write("sparse/small", "12345");
    EXPECT_EQ(FileManager::fileSize(at("sparse/huge")), kSize);
    // The folder total adds the 5-byte small file to the huge one.
    EXPECT_EQ(FileManager::folderSize(at("sparse")), kSize + 5);
}

TEST_F(FileManagerTest, RemoveItemRemovesFilesAndTrees) {
    write("tree/sub/file", "x");
    write("single", "y");
    EXPECT_TRUE(FileManager::removeItem(at("single")));
    EXPECT_TRUE(FileManager::removeItem(at("tree")));
    EXPECT_FALSE(FileManager::fileExists(at("tree")));
    EXPECT_FALSE(FileManager::fileExists(at("single")));
    // A second removal of the same path fails, because it no longer exists.
    EXPECT_FALSE(FileManager::removeItem(at("tree")));
}

TEST_F(FileManagerTest, MoveItemNeverReplaces) {
    write("from", "source");
    write("to", "destination");
    // The destination exists, so the move is refused and both files keep their contents.
    EXPECT_FALSE(FileManager::moveItem(at("from"), at("to")));
    EXPECT_EQ(FileManager::readFile(at("from")), "source");
    EXPECT_EQ(FileManager::readFile(at("to")), "destination");

    EXPECT_TRUE(FileManager::moveItem(at("from"), at("moved")));
    EXPECT_FALSE(FileManager::fileExists(at("from")));
    EXPECT_EQ(FileManager::readFile(at("moved")), "source");
    // The source is gone after a successful move, so moving it again fails.
    EXPECT_FALSE(FileManager::moveItem(at("from"), at("again")));

    write("folder/inner", "i");
    // Directories move with their contents.
    EXPECT_TRUE(FileManager::moveItem(at("folder"), at("folder2")));
    EXPECT_EQ(FileManager::readFile(at("folder2/inner")), "i");
}

TEST_F(FileManagerTest, DirectoriesAndListings) {
    EXPECT_TRUE(FileManager::createDirectories(at("a/b/c")));
    // Creating directories that already exist succeeds.
    EXPECT_TRUE(FileManager::createDirectories(at("a/b/c")));  // already there
    EXPECT_TRUE(FileManager::isDirectory(at("a/b/c")));
    write("a/file", "f");
    // An existing regular file at the path, or anywhere along it, makes creation fail.
    EXPECT_FALSE(FileManager::createDirectories(at("a/file")));
    EXPECT_FALSE(FileManager::createDirectories(at("a/file/below")));
    EXPECT_FALSE(FileManager::isDirectory(at("a/file")));
    EXPECT_TRUE(FileManager::fileExists(at("a/file")));

    write("a/Zed", "");
    write("a/alpha", "");
    // The expected order is byte order: uppercase "Zed" sorts before every lowercase name.
    EXPECT_EQ(FileManager::contentsOfDirectory(at("a")), (Names{"Zed", "alpha", "b", "file"}));
    // A missing path and a regular file both give no listing, not an empty one.
    EXPECT_FALSE(FileManager::contentsOfDirectory(at("missing")).has_value());
    EXPECT_FALSE(FileManager::contentsOfDirectory(at("a/file")).has_value());
}

TEST_F(FileManagerTest, BadPathsFailWithoutThrowing) {
    write("file", "f");
    // Paths to try: empty, below a regular file, under a missing directory, a name with an
    // embedded NUL, and a 5000-character name far longer than one name may be on common file
    // systems.
    const std::vector<std::string> paths = {"", at("file/below"), at("missing/deeper"),
                                            std::string("\0x", 2), std::string(5000, 'n')};
    for (const auto& path : paths) {
        // The 5000-character name is replaced in the trace so failures stay readable.
        SCOPED_TRACE(path.size() > 80 ? "a very long name" : path);
        EXPECT_NO_THROW({
            EXPECT_FALSE(FileManager::fileExists(path));
            EXPECT_FALSE(FileManager::isDirectory(path));
            EXPECT_FALSE(FileManager::removeItem(path));
            EXPECT_FALSE(FileManager::moveItem(path, at("elsewhere")));
            EXPECT_FALSE(FileManager::moveItem(at("file"), path));
            EXPECT_FALSE(FileManager::readFile(path).has_value());
            EXPECT_FALSE(FileManager::writeFileAtomically(path, "x"));
            EXPECT_FALSE(FileManager::fileSize(path).has_value());
            EXPECT_EQ(FileManager::folderSize(path), 0u);
            EXPECT_FALSE(FileManager::contentsOfDirectory(path).has_value());
        });
    }
    // moveItem was handed this file as a source with each bad destination, and it must still be in
    // place and unchanged.
    EXPECT_EQ(FileManager::readFile(at("file")), "f");
}

}  // namespace
