/*
 * Keeps the process-wide home folder and an optional cloud folder behind one mutex, and derives
 * the standard subfolders from the home, creating each one on request. A home that was never set,
 * or was set to empty, falls back to defaultHome, which is derived from the HOME environment
 * variable.
 */
#include "platform/foundation/app_container.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/file_manager.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

struct ContainerState {
    std::mutex mutex;
    std::optional<std::string> home;
    std::optional<std::string> cloudFolder;
};

ContainerState& containerState() {
    // Never destroyed, so that code running at process exit (the user defaults' final flush)
    // can still ask for paths.
    static ContainerState* instance = new ContainerState;
    return *instance;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When the path cannot be made absolute, it is kept as given rather than failing the call.
    if (ec) return path;
    // Normalizing removes "." and ".." by text alone, e.g. "/a/./b/../c" becomes "/a/c".
    return absolute.lexically_normal().string();
}

std::string folderInHome(const char* relative) {
    std::string path = (fs::path(AppContainer::home()) / relative).string();
    // Each call asks FileManager to create the folder and its parents, so the path exists for the
    // caller when that succeeds.
    FileManager::createDirectories(path);
    return path;
}

}  // namespace

std::string AppContainer::defaultHome() {
    const char* userHome = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp; HOME=/home/u puts the folder under
    // /home/u/.local/share.
    fs::path base =
        (userHome && *userHome) ? fs::path(userHome) / ".local/share" : fs::path("/tmp");
    return (base / "kalvani" / "default-device").string();
}

void AppContainer::setHome(const std::string& path) {
    std::optional<std::string> home;
    // An empty path clears the home, and the path is resolved before the lock is taken.
    if (!path.empty()) home = absolutePath(path);
    std::lock_guard lock(containerState().mutex);
    containerState().home = std::move(home);
}

std::string AppContainer::home() {
    {
        std::lock_guard lock(containerState().mutex);
        // The lock covers only the read; defaultHome reads the environment outside it.
        if (containerState().home) return *containerState().home;
    }
    return defaultHome();
}

std::string AppContainer::documentsPath() {
    return folderInHome("Documents");
}
std::string AppContainer::libraryPath() {
    return folderInHome("Library");
}
std::string AppContainer::cachesPath() {
    return folderInHome("Library/Caches");
}
std::string AppContainer::preferencesPath() {
    return folderInHome("Library/Preferences");
}

void AppContainer::setCloudFolder(std::optional<std::string> path) {
    // An empty string clears the folder, the same as nullopt.
    if (path && path->empty()) path.reset();
    if (path) path = absolutePath(*path);
    std::lock_guard lock(containerState().mutex);
    containerState().cloudFolder = std::move(path);
}

std::optional<std::string> AppContainer::cloudFolder() {
    std::lock_guard lock(containerState().mutex);
    return containerState().cloudFolder;
}

}  // namespace platform
