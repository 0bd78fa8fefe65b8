/*
 * Drives the application as the platform and a finger would, pairing each delegate callback with
 * the application state it expects. Waits settle the simulator between steps. launch() creates the
 * delegate and the touch driver on its window, and most other members dereference them, so they
 * need a launch first. relaunch() and TearDown() release both before the application stops.
 */
#include "tests/support/screens/screen_fixture.h"

#include <regex>

#include "community/community_screens.h"
#include "core/local_model.h"
#include "core/synchronizer.h"
#include "platform/foundation/activity.h"
#include "platform/foundation/device.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/simulator/idle.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"

namespace kalvani::testing {

using platform::ui::Application;
using platform::ui::ApplicationState;

void ScreenFixture::SetUp() {
    registerCommunityScreens();
    SiteAppFixture::SetUp();
}

void ScreenFixture::TearDown() {
    // Lets outstanding work finish while the delegate still exists, then drops the touch driver
    // before the delegate whose window it was made on.
    waitIdle();
    touch_.reset();
    delegate_.reset();
    SiteAppFixture::TearDown();
}

void ScreenFixture::launch(std::optional<nlohmann::json> pushPayload) {
    auto& application = Application::shared();
    delegate_ = std::make_shared<AppDelegate>();
    application.setDelegate(delegate_);
    platform::ui::LaunchOptions options;
    // The payload is copied into a shared JSON object carried by the launch options as the remote
    // notification.
    if (pushPayload) options.remoteNotification = std::make_shared<nlohmann::json>(*pushPayload);
    // The state is Inactive during didFinishLaunchingWithOptions and Active before
    // applicationDidBecomeActive.
    application.setApplicationState(ApplicationState::Inactive);
    delegate_->didFinishLaunchingWithOptions(application, options);
    application.setApplicationState(ApplicationState::Active);
    delegate_->applicationDidBecomeActive(application);
    // The touch driver is made only after start-up, once the delegate has a window to give it.
    touch_ = std::make_unique<platform::ui::TouchDriver>(delegate_->window());
    waitIdle();
}

void ScreenFixture::relaunch(const std::function<void()>& betweenRuns) {
    waitIdle();
    auto& application = Application::shared();
    // Without a launched delegate no termination is reported, but the application is still
    // restarted.
    if (delegate_) {
        application.setApplicationState(ApplicationState::Background);
        delegate_->applicationWillTerminate(application);
    }
    touch_.reset();
    delegate_.reset();
    // Only with betweenRuns does the application stop here. Pending tasks drain first, and the
    // callback runs after App::stop().
    if (betweenRuns) {
        drain();
        App::stop();
        betweenRuns();
    }
    // restartApp() starts from the same options and container, then launch() makes a new delegate
    // and touch driver.
    restartApp();
    launch();
}

void ScreenFixture::enterBackground() {
    auto& application = Application::shared();
    application.setApplicationState(ApplicationState::Inactive);
    delegate_->applicationWillResignActive(application);
    application.setApplicationState(ApplicationState::Background);
    delegate_->applicationDidEnterBackground(application);
}

void ScreenFixture::becomeActive() {
    auto& application = Application::shared();
    // From Background the application passes through Inactive with applicationWillEnterForeground.
    // From Inactive it goes straight to Active.
    if (application.applicationState() == ApplicationState::Background) {
        application.setApplicationState(ApplicationState::Inactive);
        delegate_->applicationWillEnterForeground(application);
    }
    application.setApplicationState(ApplicationState::Active);
    delegate_->applicationDidBecomeActive(application);
}

void ScreenFixture::receivePush(const nlohmann::json& payload, bool whileActive) {
    auto& application = Application::shared();
    // An active application gets the notification with no change of state.
    if (whileActive) {
        delegate_->didReceiveRemoteNotification(application, payload);
        return;
    }
    // Otherwise the push is tapped from the background. An active application is first sent there,
    // then comes forward, sees the notification while Inactive, and becomes active.
    if (application.applicationState() == ApplicationState::Active) enterBackground();
    application.setApplicationState(ApplicationState::Inactive);
    delegate_->applicationWillEnterForeground(application);
    delegate_->didReceiveRemoteNotification(application, payload);
    application.setApplicationState(ApplicationState::Active);
    delegate_->applicationDidBecomeActive(application);
}

// Settles, waits for the unseen activity total to reach zero, then settles again, so work queued
// as that activity ended is settled too. The first step that times out ends the chain with false.
bool ScreenFixture::waitIdle(double timeoutSeconds) {
    // As a simulator script settles: animations end at once, time moves only by wait(). A test
    // also waits for the work that changes no screen (a push registration), so that what it
    // sent is there to check.
    return platform::simulator::settle(timeoutSeconds,
                                       platform::simulator::AnimationEnds::AtOnce) &&
           platform::MainExecutor::shared().pumpUntil(
               [] { return platform::Activity::unseenTotal() == 0; }, timeoutSeconds) &&
           platform::simulator::settle(timeoutSeconds, platform::simulator::AnimationEnds::AtOnce);
}

// Null when the window's root is another kind of controller.
std::shared_ptr<CustomTabBarController> ScreenFixture::phoneTabs() const {
    return std::dynamic_pointer_cast<CustomTabBarController>(window().rootViewController());
}

// Each step may give null: no navigation controller, a top controller that is not a slider, or a
// current page that is not an article page.
std::shared_ptr<ArticleViewController> ScreenFixture::articlePageInFront() const {
    const auto navigation = delegate_->navigationController();
    const auto slider = navigation ? std::dynamic_pointer_cast<ArticleSliderViewController>(
                                         navigation->topViewController())
                                   : nullptr;
    return slider ? std::dynamic_pointer_cast<ArticleViewController>(slider->currentController())
                  : nullptr;
}

// at() throws std::out_of_range for an index past the last tab, and a negative index converts to a
// huge one.
std::shared_ptr<platform::ui::NavigationController> ScreenFixture::phoneTab(int index) const {
    return std::dynamic_pointer_cast<platform::ui::NavigationController>(
        phoneTabs()->viewControllers().at(static_cast<std::size_t>(index)));
}

std::string ScreenFixture::screenText() {
    return screen().text;
}

// Each '[n] ' match marks a numbered element, and the text right after it is compared with
// textStart. Example: in 'x [3] Sport news', textStart 'Sport' returns 3.
int ScreenFixture::elementNumber(const std::string& textStart) {
    const std::string shown = screenText();
    // Compiled once and shared by every call.
    static const std::regex number(R"(\[(\d+)\] )");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), number);
         it != std::sregex_iterator(); ++it) {
        const auto text = static_cast<std::size_t>(it->position() + it->length());
        if (shown.compare(text, textStart.size(), textStart) == 0) return std::stoi((*it)[1].str());
    }
    return 0;
}

platform::simulator::ScreenSnapshot ScreenFixture::screen() {
    // The reader is told 'tablet' or 'phone' by the device idiom at the time of the call.
    const bool tablet = platform::Device::isTabletIdiom();
    return platform::simulator::readScreen(window(), tablet ? "tablet" : "phone");
}

bool ScreenFixture::tapElement(int number) {
    const auto snapshot = screen();
    const auto* element = snapshot.element(number);
    if (!element) return false;
    // An element with its own activate action is triggered directly. Otherwise the touch driver
    // taps its point. Either way the fixture settles before returning true.
    if (element->activate) {
        element->activate();
    } else {
        touch_->tap(element->point);
    }
    waitIdle();
    return true;
}

// Unlike advance(), which only runs what became ready, this also waits until the simulator
// settles.
void ScreenFixture::wait(double seconds) {
    advance(seconds);
    waitIdle();
}

}  // namespace kalvani::testing
