#pragma once

#include <optional>
#include <string>

namespace kalvani::testing {

// A fresh, empty app container for one test: makes a temporary folder, makes it the app
// container's home (with no cloud folder) and re-opens the shared user defaults there. On
// destruction the shared user defaults are written and closed, the previous home and cloud
// folder come back and the temporary folder is removed.
class TempContainer {
  public:
    TempContainer();
    ~TempContainer();
    TempContainer(const TempContainer&) = delete;
    TempContainer& operator=(const TempContainer&) = delete;

    // The temporary home folder.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previousHome_;
    std::optional<std::string> previousCloudFolder_;
};

}  // namespace kalvani::testing
