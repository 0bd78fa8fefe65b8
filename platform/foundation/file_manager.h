#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Small file-system helpers. Paths are UTF-8 texts. No function throws: a failure is reported
// by the return value (false, nothing, or zero where documented).
class FileManager {
  public:
    // Whether anything (file, folder, other) exists at the path. A dangling symbolic link
    // counts as existing.
    static bool fileExists(const std::string& path);

    // Whether the path names a folder (following symbolic links).
    static bool isDirectory(const std::string& path);

    // Creates the folder and any missing parents. True when the folder exists afterwards.
    static bool createDirectories(const std::string& path);

    // Removes a file or a whole folder tree. False when nothing was there or when anything
    // could not be removed (part of a tree may then be gone).
    static bool removeItem(const std::string& path);

    // Moves a file or folder. Never replaces: false when the destination already exists.
    // Between file systems the item is copied and the source removed afterwards.
    static bool moveItem(const std::string& from, const std::string& to);

    // The whole contents of a regular file; nothing when it is missing or cannot be read.
    static std::optional<std::string> readFile(const std::string& path);

    // Whether the path names a regular file itself (a symbolic link, also one to a regular
    // file, does not count).
    static bool isRegularFile(const std::string& path);

    // Opens the regular file that `relative` names inside `folder`, never through a symbolic
    // link: the folder is resolved once, every component of `relative` is opened below it
    // without following links (O_NOFOLLOW), and the opened file's own location must lie under
    // the resolved folder. An empty, absolute or ".." component, or a NUL byte, names nothing;
    // "." and repeated "/" count for nothing. `flags` are open(2)'s (O_CREAT makes a missing
    // last component as a new regular file with `mode`; O_NOFOLLOW and O_CLOEXEC are always
    // added). The open descriptor, which the caller closes, or -1 with errno set.
    static int openFileInFolder(const std::string& folder, const std::string& relative, int flags,
                                unsigned mode = 0644);
    // The whole contents of that file, opened as openFileInFolder() does; nothing when it is
    // missing, not a regular file, reached through a link or cannot be read.
    static std::optional<std::string> readFileInFolder(const std::string& folder,
                                                       const std::string& relative);

    // Replaces the file with exactly these bytes: writes a temporary file in the same folder,
    // flushes it to the disk and renames it over the target, so a reader sees either the old
    // or the new contents, never a part. The folder must exist. New files are readable and
    // writable by the owner only. On failure the temporary file is removed and the old file
    // is left as it was.
    static bool writeFileAtomically(const std::string& path, const std::string& bytes);

    // The same replacement for a file that can be fetched or made again (a cache): nothing is
    // flushed to the disk, so a crash of the system (not of the process) may leave the old
    // contents, the new ones or an empty file, never a mixture.
    static bool writeCacheFileAtomically(const std::string& path, const std::string& bytes);

    // The size of a regular file in bytes; nothing when it is not a regular file.
    static std::optional<std::uint64_t> fileSize(const std::string& path);

    // The total size of the regular files below a folder (recursive, symbolic links are not
    // followed). Zero for a missing folder; unreadable parts are skipped. A regular file
    // gives its own size.
    static std::uint64_t folderSize(const std::string& path);

    // The names (not paths) of the entries of a folder, sorted; nothing when the folder
    // cannot be read.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);
};

}  // namespace platform
