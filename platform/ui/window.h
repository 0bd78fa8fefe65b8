#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace platform::ui {

class ViewController;

// The root of a view tree that the application shows. A window has no superview; its frame is
// in screen coordinates. It keeps the first responder of its tree and its root view controller.
class Window : public View {
  public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // The root view controller (owned by the window). Setting it stores the controller and
    // then runs the root-controller hook, through which the controller layer puts the
    // controller's view into the window as its first subview.
    const std::shared_ptr<ViewController>& rootViewController() const {
        return rootViewController_;
    }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Installed once by the controller layer (view_controller.cpp): called after the root
    // controller changed, with the previous one (possibly null).
    using RootControllerHook = void (*)(Window& window,
                                        const std::shared_ptr<ViewController>& previous);
    static void setRootViewControllerHook(RootControllerHook hook);

    // Makes this window the application's key window and shows it (hidden = false).
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The view that receives typed text; empty when none.
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }

    std::string className() const override { return "UIWindow"; }

  private:
    friend class View;
    void setFirstResponder(const std::shared_ptr<View>& view) { firstResponder_ = view; }

    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<View> firstResponder_;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace platform::ui
