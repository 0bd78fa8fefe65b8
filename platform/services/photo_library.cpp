/*
 * Saves images as PNG files under fresh numbered names in the container's Photos folder, and
 * reports the outcome through a completion posted to the main executor. A process-wide state keeps
 * each saved name and whether access is denied, and a process reset clears both. The first free
 * name is found by exclusive creates counting up from 1, so a save with N files already there
 * tries N names before it writes.
 */
#include "platform/services/photo_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/foundation/app_container.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/process_reset.h"

namespace platform::services {

namespace {

// More pictures than anyone keeps; past it the library is full.
constexpr int kMaxNumber = 99999;

struct PhotoLibraryState {
    std::vector<std::string> saved;
    bool accessDenied = false;
};

PhotoLibraryState& photoLibraryState() {
    static PhotoLibraryState s;
    return s;
}

const ProcessResetRegistrar photoLibraryReset([] { photoLibraryState() = PhotoLibraryState{}; });

std::string nameForNumber(int number) {
    char name[32];
    // %04d pads to four digits, so 7 gives "IMG_0007.png"; from 10000 on the name grows to five
    // digits, e.g. "IMG_12345.png".
    std::snprintf(name, sizeof name, "IMG_%04d.png", number);
    return name;
}

// Writes all of `bytes` to the descriptor; false on any failure.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    // Success waits for fsync, so a picture is reported saved only once its bytes have reached the
    // disk.
    return ::fsync(fd) == 0;
}

// Claims the first free name with an exclusive create and writes the bytes into it. Answers the
// name, or an error text.
std::optional<std::string> writeFresh(const std::string& folder, const std::string& bytes,
                                      std::string& error) {
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string name = nameForNumber(number);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A taken name moves on to the next number; any other open failure ends the save at
            // once instead of trying further names.
            if (errno == EEXIST) continue;
            error = "the picture could not be written";
            return std::nullopt;
        }
        const bool ok = writeAll(fd, bytes);
        ::close(fd);
        if (!ok) {
            // The half-written file is ours (we created it): take it away again.
            ::unlink(path.c_str());
            error = "the picture could not be written";
            return std::nullopt;
        }
        return name;
    }
    error = "the photo library is full";
    return std::nullopt;
}

}  // namespace

std::string PhotoLibrary::folderPath() {
    return AppContainer::home() + "/" + kFolderName;
}

void PhotoLibrary::writeImageToSavedPhotosAlbum(const graphics::BitmapPtr& image,
                                                Completion completion) {
    std::optional<std::string> error;
    // Errors are checked in this order: no image, denied access, an empty encoding, the folder,
    // then the write; only the first one that applies is reported.
    if (!image) {
        error = "no picture";
    } else if (photoLibraryState().accessDenied) {
        error = "access to the photos was denied";
    } else {
        const std::string folder = folderPath();
        std::string bytes = image->pngData();
        std::string failure;
        if (bytes.empty()) {
            error = "the picture could not be encoded";
        } else if (!FileManager::createDirectories(folder)) {
            error = "the photo library could not be opened";
        } else if (auto name = writeFresh(folder, bytes, failure)) {
            // Only a written file is recorded, so savedNames() never lists a failed save.
            photoLibraryState().saved.push_back(*name);
        } else {
            error = failure;
        }
    }
    // Without a completion the save still happens; with one, the completion runs on a later turn
    // even for an error, never before this call returns.
    if (!completion) return;
    MainExecutor::shared().performNextTurn(
        [completion = std::move(completion), error] { completion(error); });
}

std::vector<std::string> PhotoLibrary::savedNames() {
    return photoLibraryState().saved;
}

void PhotoLibrary::setAccessDenied(bool denied) {
    photoLibraryState().accessDenied = denied;
}

}  // namespace platform::services
