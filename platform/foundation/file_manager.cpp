/*
 * Wraps POSIX calls and std::filesystem into FileManager's helpers, each reporting failure through
 * its return value instead of throwing. UniqueFd owns every descriptor opened here, so an early
 * return closes it. Reads go through readAll() and writes through writeAll(), and both retry when
 * a signal interrupts them. openFileInFolder() opens a relative name one component at a time below
 * a resolved folder, and readFileInFolder() builds on it. Both atomic writers share replaceFile(),
 * which flushes the data and the folder only for the durable one.
 */
#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Owns one POSIX file descriptor.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    // Moving leaves the source at -1, so only one object ever closes a given descriptor.
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // The self-check keeps a self-move from closing its own descriptor; otherwise the held
        // descriptor is closed before the other's is taken.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }

    // Closes now and reports whether the close succeeded (a failed close may mean lost data).
    bool close() {
        if (fd_ < 0) return true;
        // The field is cleared before closing, so the destructor never closes the same number
        // again, even after a failed close.
        int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

  private:
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    int fd_ = -1;
};

// Loops because write(2) may write fewer bytes than asked; EINTR retries, and any other error
// gives false with part of the data possibly written.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Appends to `out` 64 KiB at a time until end of file; on a read error it returns false, and `out`
// may hold part of the contents.
bool readAll(int fd, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        out.append(buffer, static_cast<size_t>(got));
    }
}

// Flushes the folder's entries so that a rename into it survives a system crash; failures to open
// or flush are not reported.
void syncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Uses the link's own status, so a dangling symbolic link counts as existing; an error reading the
// status counts as absent.
bool existsNoFollow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Copies an item to a destination that does not exist yet, then removes the source. On a
// failed copy the partial destination is removed and the source is kept.
bool copyThenRemove(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // copy_symlinks copies links as links rather than the items they point at.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return false;
    }
    // If removing the source fails, the complete copy stays in place and false is returned.
    fs::remove_all(from, ec);
    return !ec;
}

// The absolute path of an open descriptor, as the kernel resolved it.
std::optional<std::string> pathOfDescriptor(int fd) {
    // readlink(2) adds no terminating NUL, so the string is built from the returned length.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link.c_str(), target, PATH_MAX);
    if (length <= 0) return std::nullopt;
    return std::string(target, static_cast<size_t>(length));
}

// The components of a relative name; nothing when one of them could leave the folder.
std::optional<std::vector<std::string>> componentsOf(const std::string& relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` makes the text after the last '/' a component too; "a//./b/" gives {"a", "b"}, while
    // "a/../b" gives nothing because ".." is refused anywhere.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    // A name made only of "." and slashes, such as "./", names the folder itself and is refused.
    if (parts.empty()) return std::nullopt;
    return parts;
}

}  // namespace

bool FileManager::fileExists(const std::string& path) {
    return !path.empty() && existsNoFollow(path);
}

bool FileManager::isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool FileManager::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // Checks the outcome rather than the error, so an existing folder gives true and a file in the
    // way gives false.
    return fs::is_directory(path, ec);
}

bool FileManager::removeItem(const std::string& path) {
    if (path.empty() || !existsNoFollow(path)) return false;
    std::error_code ec;
    auto removed = fs::remove_all(path, ec);
    // remove_all returns uintmax_t(-1) on failure, which is checked beside the error code.
    return !ec && removed != static_cast<std::uintmax_t>(-1);
}

bool FileManager::moveItem(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !existsNoFollow(from)) return false;
    // RENAME_NOREPLACE makes the kernel refuse an existing destination in the same step as the
    // rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // The file system cannot rename without replacing: check first, then rename.
        if (existsNoFollow(to)) return false;
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
        error = errno;
    }
    // EXDEV means the paths lie on different file systems, where rename cannot work, so the item
    // is copied instead.
    if (error == EXDEV && !existsNoFollow(to)) return copyThenRemove(from, to);
    return false;
}

std::optional<std::string> FileManager::readFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Non-blocking so that a named pipe at the path cannot hang the caller.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    // Opening a named pipe non-blocking succeeds at once, and this check then refuses it along
    // with folders and devices.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string contents;
    // The size is only a capacity hint; readAll() still reads to end of file, so a file that grows
    // meanwhile is read whole.
    if (info.st_size > 0) contents.reserve(static_cast<size_t>(info.st_size));
    if (!readAll(fd.get(), contents)) return std::nullopt;
    return contents;
}

bool FileManager::isRegularFile(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, unlike fileSize(), which follows them.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int FileManager::openFileInFolder(const std::string& folder, const std::string& relative, int flags,
                                  unsigned mode) {
    const auto parts = componentsOf(relative);
    if (folder.empty() || !parts) {
        errno = EINVAL;
        return -1;
    }
    char resolved[PATH_MAX];
    // The folder may itself be reached through links; its resolved path is the root that the final
    // location check compares against.
    if (::realpath(folder.c_str(), resolved) == nullptr) return -1;
    const std::string root = resolved;

    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return -1;
    // Every component but the last must be a real folder, opened relative to the previous one;
    // assigning to `dir` closes the previous descriptor.
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
        UniqueFd next(::openat(dir.get(), (*parts)[i].c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return -1;
        dir = std::move(next);
    }
    // Non-blocking while opening, so that a named pipe cannot hang the caller.
    UniqueFd file(::openat(dir.get(), parts->back().c_str(),
                           flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode)));
    if (!file.valid()) return -1;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const auto location = pathOfDescriptor(file.get());
    // The trailing slash keeps a root of "/data/app" from accepting "/data/app2/x"; a root of "/"
    // already ends in one.
    if (!location || !location->starts_with(root == "/" ? root : root + "/")) {
        errno = EXDEV;
        return -1;
    }
    // O_NONBLOCK was added only for opening and is cleared again unless the caller asked for it.
    if ((flags & O_NONBLOCK) == 0) {
        const int current = ::fcntl(file.get(), F_GETFL);
        if (current < 0 || ::fcntl(file.get(), F_SETFL, current & ~O_NONBLOCK) != 0) return -1;
    }
    // Ownership passes to the caller; every earlier return closes the file through UniqueFd.
    return file.release();
}

std::optional<std::string> FileManager::readFileInFolder(const std::string& folder,
                                                         const std::string& relative) {
    UniqueFd fd(openFileInFolder(folder, relative, O_RDONLY));
    if (!fd.valid()) return std::nullopt;
    std::string contents;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0)
        contents.reserve(static_cast<size_t>(info.st_size));
    if (!readAll(fd.get(), contents)) return std::nullopt;
    return contents;
}

namespace {

// Temporary file beside the target, renamed over it. `durable` flushes the file before the
// rename and the folder after it.
bool replaceFile(const std::string& path, const std::string& bytes, bool durable) {
    if (path.empty()) return false;
    fs::path target(path);
    // A path ending in '/' has no file name and is refused.
    if (!target.has_filename()) return false;
    fs::path folder = target.parent_path();
    // A bare name such as "b.json" lies in the current folder.
    if (folder.empty()) folder = ".";

    // The temporary file lies in the target's folder, so the rename stays on one file system;
    // "/a/b.json" gives "/a/.b.json.tmp-XXXXXX", and mkostemp replaces the X's in the buffer in
    // place.
    std::string tempPath = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    UniqueFd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (!fd.valid()) return false;

    bool written =
        writeAll(fd.get(), bytes.data(), bytes.size()) && (!durable || ::fsync(fd.get()) == 0);
    // close() is evaluated first, so the descriptor is closed even after a failed write; a failed
    // close also counts as a failed write.
    written = fd.close() && written;
    if (!written || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Flushing the folder after the rename makes the new entry itself survive a crash.
    if (durable) syncFolder(folder);
    return true;
}

}  // namespace

bool FileManager::writeFileAtomically(const std::string& path, const std::string& bytes) {
    return replaceFile(path, bytes, /*durable=*/true);
}

bool FileManager::writeCacheFileAtomically(const std::string& path, const std::string& bytes) {
    return replaceFile(path, bytes, /*durable=*/false);
}

std::optional<std::uint64_t> FileManager::fileSize(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular file gives the target's size.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::uint64_t FileManager::folderSize(const std::string& path) {
    if (path.empty()) return 0;
    std::error_code ec;
    // With the link's own status, a link at `path`, even one to a folder, gives zero.
    auto status = fs::symlink_status(path, ec);
    if (ec) return 0;
    if (fs::is_regular_file(status)) return fileSize(path).value_or(0);
    if (!fs::is_directory(status)) return 0;

    std::uint64_t total = 0;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    // increment(ec) ends the walk on an error and keeps the sum so far; skip_permission_denied
    // passes over unreadable folders instead of failing.
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // Links are skipped, and the iterator does not descend into linked folders by default.
        if (it->is_symlink(entryError) || !it->is_regular_file(entryError)) continue;
        auto size = it->file_size(entryError);
        if (!entryError) total += static_cast<std::uint64_t>(size);
    }
    return total;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    // An error part-way through gives nothing rather than a partial list; "." and ".." are never
    // listed.
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    if (ec) return std::nullopt;
    // Sorted by the bytes of the UTF-8 names, not by locale.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
