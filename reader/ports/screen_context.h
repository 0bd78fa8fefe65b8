#pragma once

#include <memory>

#include "platform/ui/navigation_controller.h"

namespace kalvani {

class LocalModel;
class Synchronizer;

// What the screens need of the application's root: the navigation stack to push onto and the
// forum login, wherever the device shows them. Main thread.
class Navigator {
  public:
    virtual ~Navigator() = default;
    // The navigation controller that screens push onto: the tablet's root, the phone's
    // selected tab (nullptr before the window has a root screen).
    virtual std::shared_ptr<platform::ui::NavigationController> navigationController() const = 0;
    // The forum login: a popover on the tablet, a modal login-only settings screen on a phone.
    virtual void showLogin() = 0;
    // Push on: registers for alert and sound; off: tells the site with the stored token.
    virtual void sendPushSettings() = 0;
};

// The services a screen uses, handed to it when it is made and passed on to the screens it
// makes. The links do not own: the application keeps the store, the update cycle and the root,
// and a screen that outlives them finds them gone (each accessor then answers nullptr).
struct ScreenContext {
    std::weak_ptr<LocalModel> model;
    std::weak_ptr<Synchronizer> synchronizer;
    std::weak_ptr<Navigator> navigator;

    std::shared_ptr<LocalModel> localModel() const { return model.lock(); }
    std::shared_ptr<Synchronizer> updateCycle() const { return synchronizer.lock(); }
    std::shared_ptr<Navigator> root() const { return navigator.lock(); }
    // The navigator's navigation controller, nullptr without one.
    std::shared_ptr<platform::ui::NavigationController> navigationController() const {
        auto current = root();
        return current ? current->navigationController() : nullptr;
    }
};

}  // namespace kalvani
