// The host of the Kalvani application: prepares the process for the simulated device (a fresh
// application object on the device's container) and answers the application's delegate.
#include <filesystem>
#include <system_error>

#include "app/application_host.h"
#include "community/community_screens.h"
#include "core/app.h"
#include "platform/foundation/device.h"
#include "reader/app_delegate/app_delegate.h"

namespace kalvani::app {

namespace {

std::string trimmedSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

class KalvaniHost : public ApplicationHost {
  public:
    // On a refusal nothing is registered and no delegate is made; the community screens are
    // registered after the process is prepared and before the delegate is created.
    Launch prepare(const DeviceSetup& setup) override {
        Launch launch;
        if (auto error = prepareProcess(setup); !error.empty()) {
            launch.refusal = error;
            return launch;
        }
        registerCommunityScreens();
        launch.delegate = std::make_shared<AppDelegate>();
        return launch;
    }
};

}  // namespace

// at() throws std::out_of_range when infoValuesForSite answers without any one of the six keys.
SiteAddresses SiteAddresses::forSite(const std::string& base) {
    const auto info = infoValuesForSite(trimmedSlash(base));
    SiteAddresses addresses;
    addresses.siteBaseUrl = info.at("siteBaseUrl");
    addresses.appBaseUrl = info.at("appBaseUrl");
    addresses.liveBlogBaseUrl = info.at("liveBlogBaseUrl");
    addresses.pollScriptBaseUrl = info.at("pollScriptBaseUrl");
    addresses.storePageUrl = info.at("storePageUrl");
    addresses.analyticsCollectorUrl = info.at("analyticsCollectorUrl");
    return addresses;
}

std::string prepareProcess(const DeviceSetup& setup) {
    std::error_code error;
    // The error_code overloads report failure without throwing; is_directory is checked as well,
    // so success means a folder is really there, and an empty path is refused.
    std::filesystem::create_directories(setup.home, error);
    if (error || !std::filesystem::is_directory(setup.home))
        return "cannot make the device folder " + setup.home;
    std::filesystem::create_directories(setup.cloudFolder, error);
    if (error || !std::filesystem::is_directory(setup.cloudFolder))
        return "cannot make the cloud folder " + setup.cloudFolder;

    AppOptions options;
    options.home = setup.home;
    options.cloudFolder = setup.cloudFolder;
    // Only Tablet selects the tablet facts; every other kind gets the phone's.
    options.device = setup.device == DeviceKind::Tablet ? platform::DeviceFacts::tablet()
                                                        : platform::DeviceFacts::phone();
    // The six keys match the SiteAddresses fields one for one, so the output of forSite passes
    // through unchanged.
    options.info = {
        {"siteBaseUrl", setup.site.siteBaseUrl},
        {"appBaseUrl", setup.site.appBaseUrl},
        {"liveBlogBaseUrl", setup.site.liveBlogBaseUrl},
        {"pollScriptBaseUrl", setup.site.pollScriptBaseUrl},
        {"storePageUrl", setup.site.storePageUrl},
        {"analyticsCollectorUrl", setup.site.analyticsCollectorUrl},
    };
    // The empty answer means success, and it is returned only once App::start has returned.
    App::start(std::move(options));
    return {};
}

std::unique_ptr<ApplicationHost> makeKalvaniHost() {
    return std::make_unique<KalvaniHost>();
}

}  // namespace kalvani::app
