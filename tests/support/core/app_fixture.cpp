/*
 * Brings the application up and down around each test on the main-thread fixture. One AppOptions
 * serves every start, so a restart reuses the same container home and info values.
 */
#include "tests/support/core/app_fixture.h"

namespace kalvani::testing {

void AppFixture::SetUp() {
    MainThreadFixture::SetUp();
    options_.home = container_.path();
    App::start(options_);
    didStartApp();
}

void AppFixture::TearDown() {
    // Queued main-executor tasks run before App::stop(), so none is left waiting on the stopped
    // application.
    drain();
    App::stop();
    MainThreadFixture::TearDown();
}

void AppFixture::restartApp() {
    drain();
    App::start(options_);
    didStartApp();
}

void AppFixture::restartAs(const platform::DeviceFacts& device) {
    options_.device = device;
    restartApp();
}

void SiteAppFixture::SetUp() {
    site_.start();
    for (const auto& [key, value] : infoValuesForSite(site_.baseUrl()))
        appOptions().info[key] = value;
    appOptions().info["liveBlogBaseUrl"] = site_.liveBlogBaseUrl();
    appOptions().info["storePageUrl"] = site_.storePageUrl();
    AppFixture::SetUp();
}

void SiteAppFixture::TearDown() {
    AppFixture::TearDown();
    site_.stop();
}

}  // namespace kalvani::testing
