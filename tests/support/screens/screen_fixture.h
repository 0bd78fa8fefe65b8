#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/simulator/screen_reader.h"
#include "platform/ui/touch_driver.h"
#include "reader/app_delegate/app_delegate.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
class ArticleViewController;
}  // namespace kalvani

namespace kalvani::testing {

// A person using the application: a fresh application on a temporary container, the demo site
// in this process, the manual clock, the application launched through its delegate as the
// platform launches it, and the touch driver on its window. A test reads like using the phone:
// launch(), tap, swipe, wait, then look at what the screen shows.
class ScreenFixture : public SiteAppFixture {
  protected:
    using SiteAppFixture::SiteAppFixture;

    void SetUp() override;
    void TearDown() override;

    // Launches the application (phone unless restartAs() chose otherwise): the delegate's
    // start-up, then becoming active. A payload launches it from a push. Waits until idle.
    void launch(std::optional<nlohmann::json> pushPayload = std::nullopt);
    // The application leaves (saves) and starts again on the same container, as a new
    // process would: a fresh application object, then launch(). `betweenRuns` runs while no
    // application holds the container (its store closed), as what befalls the device meanwhile.
    void relaunch(const std::function<void()>& betweenRuns = {});

    // Life cycle as the platform drives it.
    void enterBackground();
    void becomeActive();
    // A push: tapped while in the background (the application becomes active after the
    // delegate saw it inactive), or received while active.
    void receivePush(const nlohmann::json& payload, bool whileActive = false);

    // Serves the main executor until no update job runs, the network indicator is off and
    // nothing is ready to run (bounded; answers whether it got there).
    bool waitIdle(double timeoutSeconds = kPumpSeconds);
    // Moves the manual clock and runs what became due, then waits until idle.
    void wait(double seconds);

    // The screen as the simulator prints it (docs/simulator.md), and its numbered elements.
    std::string screenText();
    platform::simulator::ScreenSnapshot screen();
    // A tap on the element numbered `number` in screen(); false when there is none.
    bool tapElement(int number);
    // The number of the first element whose text begins with `textStart` in screenText(), or 0.
    int elementNumber(const std::string& textStart);
    // The article page in front: the current page of the slider on top of the application's
    // navigation, or nullptr.
    std::shared_ptr<ArticleViewController> articlePageInFront() const;

    std::shared_ptr<AppDelegate> appDelegate() const { return delegate_; }
    // What the application hands its screens (its store, update cycle and navigator), for a
    // test that makes a screen itself.
    ScreenContext screenContext() const { return delegate_->screenContext(); }
    // On the phone: the tab bar controller at the window's root, and the navigation controller
    // of its tab `index` (0 top news, then all news, favourites ...).
    std::shared_ptr<CustomTabBarController> phoneTabs() const;
    std::shared_ptr<platform::ui::NavigationController> phoneTab(int index) const;
    platform::ui::Window& window() const { return *delegate_->window(); }
    platform::ui::TouchDriver& touch() { return *touch_; }

  private:
    std::shared_ptr<AppDelegate> delegate_;
    std::unique_ptr<platform::ui::TouchDriver> touch_;
};

}  // namespace kalvani::testing
