#pragma once

#include <optional>
#include <string>

namespace platform {

// The application's home folder and the standard folders inside it:
//   <home>/Documents
//   <home>/Library
//   <home>/Library/Caches
//   <home>/Library/Preferences
// One home per process. The simulator gives each simulated device a folder of its own; tests
// use a temporary one (kalvani::testing::TempContainer).
//
// When no home was set, the home is "$HOME/.local/share/kalvani/default-device" (or
// "/tmp/kalvani/default-device" when HOME is not set). home() itself creates nothing; each
// folder getter creates its folder (and the home) on demand and returns the path even when the
// folder could not be made, so that the caller's own file operation reports the failure.
//
// Devices of one user may share a cloud folder, where the cloud key-value store keeps its data.
// It is not created here.
//
// All functions are safe to call from any thread.
class AppContainer {
  public:
    // Chooses the home folder. A relative path is made absolute; an empty path returns to the
    // default home. Code that caches paths or files of the old home (UserDefaults::standard)
    // must be reset by the caller.
    static void setHome(const std::string& path);
    static std::string home();

    static std::string documentsPath();
    static std::string libraryPath();
    static std::string cachesPath();
    static std::string preferencesPath();

    // The folder shared by the user's devices, if any (nothing or an empty path clears it).
    static void setCloudFolder(std::optional<std::string> path);
    static std::optional<std::string> cloudFolder();

    // The home used when none was set.
    static std::string defaultHome();
};

}  // namespace platform
