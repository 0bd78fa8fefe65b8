#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/device.h"

namespace platform::data {
class PersistentStoreCoordinator;
}

namespace kalvani {

class LocalModel;
class PelmCache;
class Synchronizer;

// What a fresh application starts with.
struct AppOptions {
    // The app container's home folder; nothing keeps the current one.
    std::optional<std::string> home;
    // The folder that devices of one user share (nothing: none).
    std::optional<std::string> cloudFolder;
    platform::DeviceFacts device = platform::DeviceFacts::phone();
    // Bundle info values laid over resources/info.json (the site's addresses and the like).
    std::map<std::string, std::string> info;
};

// The bundle info values that point the application at a site laid out as the bundled demo
// site is: the site at `siteBaseUrl` (no trailing "/"), the application host at "/app/", the
// live blog at "/live", poll scripts at "/polls/", the store page at "/store/kalvani" and the
// analytics collector at "/collect".
std::map<std::string, std::string> infoValuesForSite(const std::string& siteBaseUrl);

// The one application object: everything the data side holds once per process. The
// process-wide accessors (LocalModel::shared(), Synchronizer::shared(),
// PelmCache::currentCache(), LocalModel::persistentStoreCoordinator()) all read the current
// App, so that the simulator and the tests start a fresh application with one call to start()
// and never reset globals one by one.
//
// The main LocalModel and the Synchronizer are set by the start-up code (the application
// delegate owns them through here); the response cache and the store coordinator are made on
// first use, under the App's lock, for the container the App was started on.
//
// current() is safe from any thread; start() and stop() run on the main thread while no
// background job of the previous application runs.
class App {
  public:
    // The current application; one made with the process as it is when none was started.
    static std::shared_ptr<App> current();
    // Ends the current application and starts a fresh one: the platform's process state goes
    // back to that of a new process, then the container, the cloud folder, the device and the
    // info values of `options` are put in place.
    static std::shared_ptr<App> start(AppOptions options);
    // Ends the current application; the next current() makes a plain one.
    static void stop();

    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppOptions& options() const { return options_; }

    std::shared_ptr<LocalModel> localModel() const;
    void setLocalModel(std::shared_ptr<LocalModel> model);
    std::shared_ptr<Synchronizer> synchronizer() const;
    void setSynchronizer(std::shared_ptr<Synchronizer> synchronizer);

    // The response disk cache, opened on first use.
    std::shared_ptr<PelmCache> responseCache();
    // The coordinator held for the store file at `path`; when none is held for that path yet,
    // `open` makes it (once, under the App's lock; a failed open is not tried again for the
    // same path). A coordinator that found its file damaged is made again: `open` then moves
    // the file aside and makes a fresh store.
    using StoreOpener =
        std::function<std::shared_ptr<platform::data::PersistentStoreCoordinator>()>;
    std::shared_ptr<platform::data::PersistentStoreCoordinator> storeCoordinator(
        const std::string& path, const StoreOpener& open);

  private:
    AppOptions options_;
    mutable std::mutex mutex_;
    std::shared_ptr<LocalModel> localModel_;
    std::shared_ptr<Synchronizer> synchronizer_;
    std::shared_ptr<PelmCache> responseCache_;
    bool storeOpened_ = false;
    std::string storePath_;
    std::shared_ptr<platform::data::PersistentStoreCoordinator> storeCoordinator_;
};

}  // namespace kalvani
