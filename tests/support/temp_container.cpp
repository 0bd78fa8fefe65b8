/*
 * Makes a unique folder with mkdtemp and puts it in place as the app container's home, with no
 * cloud folder, for the object's life. The member initializers save the previous home and cloud
 * folder before the constructor body changes them. The destructor restores both.
 */
#include "tests/support/temp_container.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/app_container.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"

namespace kalvani::testing {

namespace {

std::string makeTemporaryFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp replaces the trailing XXXXXX in place, so pattern ends up holding the created
    // folder's path.
    std::string pattern = (base / "kalvani-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder in " + base.string());
    }
    return pattern;
}

}  // namespace

TempContainer::TempContainer()
    : path_(makeTemporaryFolder()),
      previousHome_(platform::AppContainer::home()),
      previousCloudFolder_(platform::AppContainer::cloudFolder()) {
    platform::UserDefaults::resetStandard();
    platform::AppContainer::setHome(path_);
    platform::AppContainer::setCloudFolder(std::nullopt);
}

TempContainer::~TempContainer() {
    platform::UserDefaults::resetStandard();
    platform::AppContainer::setHome(previousHome_);
    platform::AppContainer::setCloudFolder(previousCloudFolder_);
    // The folder is removed last, once the home no longer points at it.
    platform::FileManager::removeItem(path_);
}

}  // namespace kalvani::testing
