#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/app.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/device.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"

namespace kalvani::testing {

// A fresh application for each test: a temporary app container, the main executor on the
// test thread with the manual clock, the platform's process state as in a new process, and a
// fresh App (a phone unless the test restarts it as another device). Nothing else needs
// resetting, before or after.
class AppFixture : public MainThreadFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application again on the same container, as a relaunch of the process would
    // (the store, files and defaults stay; process-wide objects are made afresh).
    void restartApp();
    // The same as another device (the device facts are fixed per process).
    void restartAs(const platform::DeviceFacts& device);

    // Called after every start of the application (SetUp() and the restarts), for what the
    // test's application holds: the main LocalModel, recording services and the like.
    virtual void didStartApp() {}

    // What restartApp() starts with; a subclass may add info values before SetUp() runs.
    AppOptions& appOptions() { return options_; }

    TempContainer container_;

  private:
    AppOptions options_;
};

// AppFixture with the demo site running in this process and the application pointed at it.
class SiteAppFixture : public AppFixture {
  protected:
    SiteAppFixture() = default;
    // The site serves the fixtures of the data folder `siteData` in place of its bundled ones.
    explicit SiteAppFixture(const std::filesystem::path& siteData) : site_(siteData) {}

    void SetUp() override;
    void TearDown() override;

    demo::DemoSite site_;
};

}  // namespace kalvani::testing
