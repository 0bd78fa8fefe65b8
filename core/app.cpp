/*
 * Keeps the process's current App in a mutex-guarded slot, and lets start() replace it after
 * putting the platform's process state, container, device and info values in place. The App guards
 * its shared objects with its own mutex: setters swap in the model and the synchronizer, while the
 * response cache and the store coordinator are made on first request. An old object is released
 * only after the lock that held it is let go, so its teardown can call back into the App or
 * current() without deadlocking on the non-recursive mutex.
 */
#include "core/app.h"

#include <utility>

#include "core/local_model.h"
#include "core/pelm_cache.h"
#include "core/synchronizer.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/process_reset.h"
#include "platform/foundation/user_defaults.h"

namespace kalvani {

namespace {

struct CurrentApp {
    std::mutex mutex;
    std::shared_ptr<App> app;
};

CurrentApp& currentApp() {
    // A function-local static is initialised exactly once, even when several threads call this
    // together.
    static CurrentApp c;
    return c;
}

// Takes the current application out, so that it ends outside the lock.
std::shared_ptr<App> takeCurrent() {
    CurrentApp& c = currentApp();
    std::lock_guard lock(c.mutex);
    // Moving leaves the slot empty, so the next current() makes a new App.
    return std::move(c.app);
}

}  // namespace

std::map<std::string, std::string> infoValuesForSite(const std::string& siteBaseUrl) {
    return {
        {"siteBaseUrl", siteBaseUrl},
        {"appBaseUrl", siteBaseUrl + "/app/"},
        {"liveBlogBaseUrl", siteBaseUrl + "/live"},
        {"pollScriptBaseUrl", siteBaseUrl + "/polls/"},
        {"storePageUrl", siteBaseUrl + "/store/kalvani"},
        {"analyticsCollectorUrl", siteBaseUrl + "/collect"},
    };
}

std::shared_ptr<App> App::current() {
    CurrentApp& c = currentApp();
    std::lock_guard lock(c.mutex);
    // Made with default options only; unlike start(), this resets and configures nothing in the
    // platform's state.
    if (!c.app) c.app = std::make_shared<App>(AppOptions{});
    return c.app;
}

std::shared_ptr<App> App::start(AppOptions options) {
    // The old application is released first, outside any lock, before anything of the platform is
    // reset.
    stop();
    platform::resetProcessState();
    if (options.home) {
        // The user defaults are reset only when a home folder is given; with no home, the current
        // container and its defaults stay.
        platform::UserDefaults::resetStandard();
        platform::AppContainer::setHome(*options.home);
    }
    // Set even when empty, which leaves the new application without a cloud folder.
    platform::AppContainer::setCloudFolder(options.cloudFolder);
    platform::Device::configure(options.device);
    // The info values are in place before the new App is published to current().
    for (const auto& [key, value] : options.info) platform::Bundle::main().setInfoValue(key, value);

    auto app = std::make_shared<App>(std::move(options));
    CurrentApp& c = currentApp();
    std::lock_guard lock(c.mutex);
    c.app = app;
    return app;
}

void App::stop() {
    // Released outside the lock: its objects may reach current() while they go.
    auto previous = takeCurrent();
    previous.reset();
}

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() = default;

std::shared_ptr<LocalModel> App::localModel() const {
    std::lock_guard lock(mutex_);
    return localModel_;
}

void App::setLocalModel(std::shared_ptr<LocalModel> model) {
    std::shared_ptr<LocalModel> previous;
    {
        std::lock_guard lock(mutex_);
        // The old model stays in previous and is released when the function returns, after the
        // lock has been let go.
        previous = std::exchange(localModel_, std::move(model));
    }
}

std::shared_ptr<Synchronizer> App::synchronizer() const {
    std::lock_guard lock(mutex_);
    return synchronizer_;
}

void App::setSynchronizer(std::shared_ptr<Synchronizer> synchronizer) {
    std::shared_ptr<Synchronizer> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(synchronizer_, std::move(synchronizer));
    }
}

std::shared_ptr<PelmCache> App::responseCache() {
    std::lock_guard lock(mutex_);
    if (!responseCache_) responseCache_ = std::make_shared<PelmCache>();
    return responseCache_;
}

std::shared_ptr<platform::data::PersistentStoreCoordinator> App::storeCoordinator(
    const std::string& path, const StoreOpener& open) {
    std::lock_guard lock(mutex_);
    // A held coordinator is reused only for the same path and only while it is not damaged; a null
    // one from a failed open is returned again for that path.
    if (storeOpened_ && path == storePath_ &&
        !(storeCoordinator_ && storeCoordinator_->isDamaged()))
        return storeCoordinator_;
    storeOpened_ = true;
    storePath_ = path;
    // The old coordinator is released before open runs, so two coordinators are never held here at
    // once.
    storeCoordinator_.reset();
    // open runs under the App's lock, so it must not call storeCoordinator or anything else that
    // takes this lock.
    storeCoordinator_ = open();
    return storeCoordinator_;
}

}  // namespace kalvani
