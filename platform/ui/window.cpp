/*
 * Keeps a window's root view controller and reports each change to one process-wide hook.
 * Key-window status is not stored here: it is handed to the shared Application, and isKeyWindow
 * asks it back.
 */
#include "platform/ui/window.h"

#include "platform/ui/application.h"

namespace platform::ui {

namespace {
Window::RootControllerHook rootControllerHook = nullptr;
}

Window::Window() = default;

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // Setting the controller already held returns early, so the hook never runs for a change that
    // changes nothing.
    if (controller == rootViewController_) return;
    auto previous = std::move(rootViewController_);
    rootViewController_ = std::move(controller);
    if (rootControllerHook) rootControllerHook(*this, previous);
}

void Window::setRootViewControllerHook(RootControllerHook hook) {
    rootControllerHook = hook;
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    Application::shared().windowBecameKey(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

}  // namespace platform::ui
