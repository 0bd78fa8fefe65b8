#pragma once

// Test helpers for the controller layer: controllers that write every life-cycle, appearance and
// rotation call into a shared log, and a fixture that starts each test from a fresh platform.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui::testing {

// The calls seen, in order, as "name.call(argument)".
struct CallLog {
    std::vector<std::string> calls;

    void add(std::string call) { calls.push_back(std::move(call)); }
    // The calls so far, leaving the log empty.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

inline int number(InterfaceOrientation orientation) {
    return static_cast<int>(orientation);
}

// Base (ViewController or a container) with every hook recorded. Rotation lines carry the
// status bar's orientation at the time of the call ("bar=N").
template <class Base>
class Recording : public Base {
  public:
    template <class... Args>
    Recording(std::string name, std::shared_ptr<CallLog> log, Args&&... args)
        : Base(std::forward<Args>(args)...), name_(std::move(name)), log_(std::move(log)) {}

    const std::string& name() const { return name_; }
    // The orientations shouldAutorotateToInterfaceOrientation accepts (unless set, the base
    // class answers).
    void setSupported(std::set<InterfaceOrientation> supported) {
        supported_ = std::move(supported);
    }

    void viewDidLoad() override {
        Base::viewDidLoad();
        record("viewDidLoad");
    }
    void viewDidUnload() override {
        Base::viewDidUnload();
        record("viewDidUnload");
    }
    void viewWillAppear(bool animated) override {
        Base::viewWillAppear(animated);
        record("willAppear", animated);
    }
    void viewDidAppear(bool animated) override {
        Base::viewDidAppear(animated);
        record("didAppear", animated);
    }
    void viewWillDisappear(bool animated) override {
        Base::viewWillDisappear(animated);
        record("willDisappear", animated);
    }
    void viewDidDisappear(bool animated) override {
        Base::viewDidDisappear(animated);
        record("didDisappear", animated);
    }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override {
        record("shouldAutorotate", number(orientation));
        if (!supported_) return Base::shouldAutorotateToInterfaceOrientation(orientation);
        return supported_->count(orientation) != 0;
    }
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration) override {
        Base::willRotateToInterfaceOrientation(orientation, duration);
        log_->add(name_ + ".willRotate(" + std::to_string(number(orientation)) +
                  ") bar=" + std::to_string(Application::shared().statusBarOrientation()));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override {
        Base::didRotateFromInterfaceOrientation(from);
        log_->add(name_ + ".didRotate(" + std::to_string(number(from)) +
                  ") bar=" + std::to_string(Application::shared().statusBarOrientation()));
    }

  private:
    void record(const std::string& call) { log_->add(name_ + "." + call); }
    void record(const std::string& call, int argument) {
        log_->add(name_ + "." + call + "(" + std::to_string(argument) + ")");
    }

    std::string name_;
    std::shared_ptr<CallLog> log_;
    std::optional<std::set<InterfaceOrientation>> supported_;
};

using RecordingController = Recording<ViewController>;

// A fresh phone in portrait, an empty interface-file registry, no alerts, a manual clock.
class ControllerTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        InterfaceFileRegistry::shared().resetForTesting();
        log = std::make_shared<CallLog>();
    }
    void TearDown() override {
        InterfaceFileRegistry::shared().resetForTesting();
        MainThreadFixture::TearDown();
    }

    std::shared_ptr<RecordingController> controller(const std::string& name) {
        return std::make_shared<RecordingController>(name, log);
    }

    // A screen-sized key window.
    std::shared_ptr<Window> makeWindow() {
        auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        return window;
    }

    std::shared_ptr<CallLog> log;
};

}  // namespace platform::ui::testing
