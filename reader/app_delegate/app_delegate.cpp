/*
 * Starts the reader app and routes its life-cycle and push events. Launch sets up analytics,
 * sharing, the rating prompt, the local model, the synchronizer and a custom URL cache, then
 * builds the window: a tab shell on phones or one navigation stack on tablets. Becoming active
 * clears the badge, updates stale data and refreshes push registration; going to the background or
 * terminating saves the model. A push opens its article through showArticle, which waits briefly
 * and then calls showArticleAfterDelay; that method finds the current stack with
 * navigationController(), pops it to the root and pushes an article slider.
 */
#include "reader/app_delegate/app_delegate.h"

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "core/custom_url_cache.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/number_text.h"
#include "platform/graphics/color.h"
#include "platform/net/url_cache.h"
#include "platform/services/rating_prompt.h"
#include "platform/ui/screen.h"
#include "reader/article/article_view_controller.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/news_list/all_news_view_controller.h"
#include "reader/news_list/favorite_news_view_controller.h"
#include "reader/news_list/top_news_view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/shows_login.h"
#include "reader/reader_interfaces.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "reader/tablet/main_view_controller.h"

namespace kalvani {

namespace {

using platform::ui::Application;
using platform::ui::ApplicationState;

// An update starts on becoming active when the last one is older than this.
constexpr double kUpdateInterval = 300;
// Push notification types: sound 2 + alert 4, no badge.
constexpr unsigned kPushTypes =
    platform::ui::RemoteNotificationType::Alert | platform::ui::RemoteNotificationType::Sound;
// The delays before a pushed article opens, and before the tablet's login popover.
constexpr double kShowArticleDelay = 0.1;
// Tablets whose system version compares numerically below kOldSystemBelow wait this longer delay
// instead of kShowArticleDelay.
constexpr double kShowArticleDelayOldTablet = 1.0;
constexpr const char* kOldSystemBelow = "5.0";
constexpr double kIpadLoginDelay = 0.5;
// The rating prompt asks from the first day, after this many uses.
constexpr double kRateDaysUntilPrompt = 0;
constexpr int kRateUsesUntilPrompt = 10;

// An absent Info key gives an empty string, so analytics and the rating prompt receive "" rather
// than no value.
std::string infoValue(const char* key) {
    return platform::Bundle::main().infoValue(key).value_or("");
}

}  // namespace

AppDelegate::AppDelegate() {
    // The interface files are part of the application's bundle: present before it starts.
    registerReaderInterfaceFiles();
}

AppDelegate::~AppDelegate() = default;

// Null when the application's delegate is not an AppDelegate, because the dynamic cast then fails.
std::shared_ptr<AppDelegate> AppDelegate::shared() {
    return std::dynamic_pointer_cast<AppDelegate>(Application::shared().delegate());
}

// ---- start-up ---------------------------------------------------------------------------------

bool AppDelegate::didFinishLaunchingWithOptions(Application&,
                                                const platform::ui::LaunchOptions& options) {
    Analytics::startWithId(infoValue("analyticsTrackingId"));
    configureSharing();
    configureRate();
    // The model and synchronizer are installed before any controller is created below, so every
    // screen is built after them.
    App::current()->setLocalModel(std::make_shared<LocalModel>());
    App::current()->setSynchronizer(std::make_shared<Synchronizer>());
    // From here every load that asks the shared URL cache, web views included, goes through the
    // CustomURLCache.
    platform::net::URLCache::setSharedURLCache(std::make_shared<CustomURLCache>());

    window_ = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen().bounds());
    window_->setBackgroundColor(platform::graphics::Color::black());
    if (platform::Device::isTabletIdiom()) {
        window_->setRootViewController(createControllerForIpad());
    } else {
        window_->setRootViewController(createController());
    }
    window_->makeKeyAndVisible();

    // A launch through a push opens its article; showArticle defers the push onto the navigation
    // stack, which exists by then. A payload without a positive id opens nothing.
    if (options.remoteNotification) {
        if (auto threadId = threadIdFromPayload(*options.remoteNotification))
            showArticle(*threadId);
    }
    platform::services::RatingPrompt::applicationDidLaunch();
    return true;
}

// Phone layout: four tabs, each wrapped in its own navigation controller, so
// navigationController() later answers the selected tab's stack.
std::shared_ptr<CustomTabBarController> AppDelegate::createController() {
    const ScreenContext context = screenContext();
    auto tabs = std::make_shared<CustomTabBarController>();
    tabs->setViewControllers(
        {
            CustomNavigationController::loadWithRootViewController(
                TopNewsViewController::fromNib(context)),
            CustomNavigationController::loadWithRootViewController(
                AllNewsViewController::fromNib(context)),
            CustomNavigationController::loadWithRootViewController(
                FavoriteNewsViewController::fromNib(context)),
            CustomNavigationController::loadWithRootViewController(
                communityScreens().makeLiveViewController(context)),
        },
        /*animated=*/false);
    return tabs;
}

// Tablet layout: the root is the navigation controller itself, and its first controller is the
// main screen that showIpadLogin asks for the login popover.
std::shared_ptr<platform::ui::NavigationController> AppDelegate::createControllerForIpad() {
    return CustomNavigationController::loadWithRootViewController(
        MainViewController::fromNib(screenContext()));
}

void AppDelegate::configureSharing() {
    communityScreens().configureSharing();
}

void AppDelegate::configureRate() {
    platform::services::RatingPrompt::configure(infoValue(kAppStoreIdKey), kRateDaysUntilPrompt,
                                                kRateUsesUntilPrompt);
}

// ---- life cycle -------------------------------------------------------------------------------

void AppDelegate::applicationDidBecomeActive(Application& application) {
    application.setApplicationIconBadgeNumber(0);
    application.cancelAllLocalNotifications();
    auto sync = synchronizer();
    // No update runs when the setting is off or no synchronizer is installed. Example: an update
    // 301 s ago gives about -301, which is below -300, so it updates; a synchronizer that never
    // updated always updates.
    if (Settings().updateOnLoad() && sync) {
        const auto last = sync->lastUpdate();
        // Only an update older than the interval counts: exactly the interval does not.
        if (!last || last->timeIntervalSinceNow() < -kUpdateInterval) sync->update();
    }
    sendPushSettings();
}

void AppDelegate::applicationDidEnterBackground(Application&) {
    if (auto model = localModel()) model->saveContext();
}

void AppDelegate::applicationWillTerminate(Application&) {
    if (auto model = localModel()) model->saveContext();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(
    Application&, const std::vector<std::uint8_t>& deviceToken) {
    // The token's raw bytes go into the string unchanged; they are not hex-encoded.
    if (auto sync = synchronizer())
        sync->sendPushKey(std::string(deviceToken.begin(), deviceToken.end()));
}

void AppDelegate::didReceiveRemoteNotification(Application& application,
                                               const nlohmann::json& payload) {
    // A push that arrives while the app is active is ignored; only one that arrives while inactive
    // or in the background opens its article.
    if (application.applicationState() == ApplicationState::Active) return;
    if (auto threadId = threadIdFromPayload(payload)) showArticle(*threadId);
}

std::shared_ptr<LocalModel> AppDelegate::localModel() const {
    return App::current()->localModel();
}

std::shared_ptr<Synchronizer> AppDelegate::synchronizer() const {
    return App::current()->synchronizer();
}

// Gives each screen the shared model, the synchronizer and this delegate as its navigator.
// shared_from_this() requires the delegate to be owned by a shared_ptr.
ScreenContext AppDelegate::screenContext() {
    ScreenContext context;
    context.model = LocalModel::shared();
    context.synchronizer = Synchronizer::shared();
    context.navigator = std::static_pointer_cast<Navigator>(shared_from_this());
    return context;
}

// ---- entry points -------------------------------------------------------------------------------

void AppDelegate::sendPushSettings() {
    // With push on, the app registers for alert and sound only; with push off, the synchronizer is
    // sent an empty key instead.
    if (Settings().pushEnabled()) {
        Application::shared().registerForRemoteNotificationTypes(kPushTypes);
    } else if (auto sync = synchronizer()) {
        sync->sendPushKey(std::nullopt);
    }
}

// On tablets the root itself must be a navigation controller. On phones it is the selected tab's
// controller. The result is null before the window exists or when the controller is not a
// navigation controller.
std::shared_ptr<platform::ui::NavigationController> AppDelegate::navigationController() const {
    if (!window_) return nullptr;
    const auto& root = window_->rootViewController();
    if (platform::Device::isTabletIdiom())
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(root);
    auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(root);
    return tabs ? std::dynamic_pointer_cast<platform::ui::NavigationController>(
                      tabs->selectedViewController())
                : nullptr;
}

void AppDelegate::showLogin() {
    if (platform::Device::isTabletIdiom()) {
        showIpadLogin();
    } else {
        showIphoneLogin();
    }
}

void AppDelegate::showIpadLogin() {
    auto navigation = navigationController();
    if (!navigation) return;
    navigation->setNavigationBarHidden(true, /*animated=*/false);
    navigation->popToRootViewControllerAnimated(/*animated=*/true);
    // Weak, so a navigation controller freed during the delay is not kept alive; the callback then
    // does nothing.
    std::weak_ptr<platform::ui::NavigationController> weak = navigation;
    platform::MainExecutor::shared().performAfter(kIpadLoginDelay, [weak] {
        auto current = weak.lock();
        // After the animated pop the first controller is the root. Nothing happens when it does
        // not implement ShowsLogin.
        if (!current || current->viewControllers().empty()) return;
        // The tablet's main screen opens the login popover.
        if (auto main = std::dynamic_pointer_cast<ShowsLogin>(current->viewControllers().front()))
            main->showLogin();
    });
}

void AppDelegate::showIphoneLogin() {
    // On phones the login is a settings screen that shows only the login, presented modally over
    // the root controller with no delegate.
    if (!window_ || !window_->rootViewController()) return;
    auto settings = communityScreens().makeSettingsViewController(
        screenContext(), /*showOnlyLogin=*/true, std::weak_ptr<SettingsViewControllerDelegate>());
    window_->rootViewController()->presentModalViewController(settings, /*animated=*/true);
}

void AppDelegate::showArticle(std::int64_t threadId) {
    // Example: a tablet on "4.3" compares below "5.0" and waits 1.0 s; a tablet on "5.1", or any
    // phone, waits 0.1 s.
    const bool oldTablet =
        platform::Device::isTabletIdiom() &&
        utils::compareNumeric(platform::Device::systemVersion(), kOldSystemBelow) < 0;
    // Weak, so a delegate destroyed before the delay ends opens nothing.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform::MainExecutor::shared().performAfter(
        oldTablet ? kShowArticleDelayOldTablet : kShowArticleDelay, [weak, threadId] {
            if (auto self = weak.lock()) self->showArticleAfterDelay(threadId);
        });
}

void AppDelegate::showArticleAfterDelay(std::int64_t threadId) {
    // The article page serves as the slider's data source; the slider is the controller that gets
    // pushed.
    auto page = ArticleViewController::fromNib(screenContext());
    page->updateWithNews(News::createWithThreadId(threadId));
    auto slider = std::make_shared<ArticleSliderViewController>();
    slider->setDataSource(page);
    // A modal screen on a phone is closed first without animation, so the pushed article is not
    // hidden under it.
    dismissCurrentModelController();
    auto navigation = navigationController();
    if (!navigation) return;
    // The pop is not animated, so only the push of the slider is seen.
    navigation->popToRootViewControllerAnimated(/*animated=*/false);
    navigation->pushViewController(slider, /*animated=*/true);
}

void AppDelegate::dismissCurrentModelController() {
    if (platform::Device::isTabletIdiom()) return;
    auto navigation = navigationController();
    if (navigation && navigation->modalViewController())
        navigation->dismissModalViewControllerAnimated(/*animated=*/false);
}

// Accepts the id as a signed, unsigned, floating-point or string number. Examples: 42 and "42"
// give 42; 2^64-1 clamps to INT64_MAX; 3.9 truncates to 3; 0.5, NaN and 1e19 give nothing.
// Booleans, null, arrays and objects leave the id at 0 and give nothing.
std::optional<std::int64_t> AppDelegate::threadIdFromPayload(const nlohmann::json& payload) {
    if (!payload.is_object()) return std::nullopt;
    const auto it = payload.find("id");
    if (it == payload.end()) return std::nullopt;
    std::int64_t id = 0;
    if (it->is_number_integer()) {
        id = it->get<std::int64_t>();
    } else if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        id = value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                           : static_cast<std::int64_t>(value);
    } else if (it->is_number_float()) {
        const double value = it->get<double>();
        // The negated test also rejects NaN. The upper bound keeps the cast below INT64_MAX, which
        // is about 9.22e18.
        if (!(value >= 1 && value < 9.2e18)) return std::nullopt;
        id = static_cast<std::int64_t>(value);
    } else if (it->is_string()) {
        id = platform::longLongValue(it->get<std::string>());
    }
    // A push without a usable thread id opens nothing.
    if (id <= 0) return std::nullopt;
    return id;
}

}  // namespace kalvani
