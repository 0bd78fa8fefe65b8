#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class ApplicationDelegate;
}  // namespace platform::ui

namespace kalvani::app {

enum class DeviceKind { Phone, Tablet };

// The addresses the application is pointed at: the site and its neighbours, as the keys of
// resources/info.json name them.
struct SiteAddresses {
    std::string siteBaseUrl;        // no "/" at the end
    std::string appBaseUrl;         // ends in "/"
    std::string liveBlogBaseUrl;    // no "/" at the end
    std::string pollScriptBaseUrl;  // ends in "/"
    std::string storePageUrl;
    std::string analyticsCollectorUrl;

    // The addresses of a site laid out as the demo site is (demo-site/README.md) at `base`.
    static SiteAddresses forSite(const std::string& base);
};

// What the simulated device is, as the simulator starts it.
struct DeviceSetup {
    std::string home;         // the application's container (Documents, Library...)
    std::string cloudFolder;  // the cloud key-value store shared by the user's devices
    DeviceKind device = DeviceKind::Phone;
    SiteAddresses site;
};

// Prepares the process for a simulated device, as installing and starting the application on
// it would: the app container's home and the cloud folder, the device facts (idiom, screen,
// system version), the shared user defaults re-opened in the home, and the bundle's info
// values pointed at the site (siteBaseUrl, appBaseUrl, liveBlogBaseUrl, pollScriptBaseUrl,
// storePageUrl, analyticsCollectorUrl). Call it once, before anything reads the device.
// Answers an error message, empty on success (the home must be a folder that can be made).
std::string prepareProcess(const DeviceSetup& setup);

// What the simulator launches: the application behind one seam.
class ApplicationHost {
  public:
    struct Launch {
        // The delegate the platform starts (didFinishLaunching, becoming active...).
        std::shared_ptr<platform::ui::ApplicationDelegate> delegate;
        // When there is no delegate: one line saying why the device cannot start.
        std::string refusal;
    };

    virtual ~ApplicationHost() = default;
    // Prepares the process for `setup` (prepareProcess) and answers the delegate to launch,
    // or a refusal.
    virtual Launch prepare(const DeviceSetup& setup) = 0;
};

// The host of the Kalvani application (app/kalvani_host.cpp).
std::unique_ptr<ApplicationHost> makeKalvaniHost();

}  // namespace kalvani::app
