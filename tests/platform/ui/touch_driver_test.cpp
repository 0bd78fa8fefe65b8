/*
 * Tests how a TouchDriver routes synthetic touches from a window to views, controls and gesture
 * recognizers. The fixture resets the shared application and builds a window holding a full-size
 * container, which holds a custom button at (100, 100, 60, 30). The button's TouchUpInside action
 * and every tap added with addTap append to one log, whose order shows who handled a touch. Small
 * delegates refuse touches on buttons, allow simultaneous recognition or refuse to begin. A
 * recording view takes touches itself. Together these let each test arrange which recognizer or
 * view wins.
 */
#include "platform/ui/touch_driver.h"

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// Refuses touches that land on a button (or a subclass of one).
class RefuseButtons : public GestureRecognizerDelegate {
  public:
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
        // dynamic_cast yields null for any view that is not a Button or a subclass of one, so only
        // touches on such views are accepted.
        return dynamic_cast<Button*>(touch.view().get()) == nullptr;
    }
};

class Simultaneous : public GestureRecognizerDelegate {
  public:
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                            GestureRecognizer&) override {
        // Returning true lets this recognizer fire alongside another recognizer that also
        // recognized the same touches.
        return true;
    }
};

class NeverBegin : public GestureRecognizerDelegate {
  public:
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
};

// A view that takes touches itself (as a scroll view does) and records them.
class TouchView : public View {
  public:
    using View::View;
    // Each phase handler logs its name through record, which always returns true.
    bool touchesBegan(const TouchList&) override { return record("began"); }
    bool touchesMoved(const TouchList&) override { return record("moved"); }
    bool touchesEnded(const TouchList&) override { return record("ended"); }
    bool touchesCancelled(const TouchList&) override { return record("cancelled"); }
    std::vector<std::string> log;

  private:
    bool record(const char* what) {
        log.push_back(what);
        return true;
    }
};

class TouchDriverTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // Runs before each test. DefaultsToTheKeyWindowAndTypesIntoItsFirstResponder expects to
        // start with no key window.
        Application::shared().resetForTesting();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        container = std::make_shared<View>(Rect(0, 0, 320, 480));
        window->addSubview(container);
        button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(Rect(100, 100, 60, 30));
        container->addSubview(button);
        button->addAction([this](Control&) { log.push_back("button"); },
                          ControlEvent::TouchUpInside);
    }

    std::shared_ptr<TapGestureRecognizer> addTap(View& view, const std::string& name) {
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->addAction([this, name](GestureRecognizer&) { log.push_back(name); });
        view.addGestureRecognizer(tap);
        return tap;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> container;
    std::shared_ptr<Button> button;
    std::vector<std::string> log;
};

TEST_F(TouchDriverTest, TapOnAButtonReachesItWhenTheRecognizerRefusesButtons) {
    auto tap = addTap(*container, "tap");
    auto delegate = std::make_shared<RefuseButtons>();
    tap->setDelegate(delegate);
    TouchDriver driver(window);

    // tap(View&) returns the view that was hit. With buttons refused, the recognizer stays out and
    // the button gets TouchUpInside.
    EXPECT_EQ(driver.tap(*button), button);
    EXPECT_EQ(log, std::vector<std::string>{"button"});

    log.clear();
    driver.tap(Point{10, 400});  // elsewhere the recognizer works
    EXPECT_EQ(log, std::vector<std::string>{"tap"});
}

TEST_F(TouchDriverTest, RecognizerThatTakesTheTouchCancelsItInTheButton) {
    addTap(*container, "tap");
    std::vector<std::string> buttonEvents;
    button->addAction([&](Control&) { buttonEvents.push_back("cancel"); },
                      ControlEvent::TouchCancel);
    TouchDriver driver(window);
    // The container's tap recognizes the touch, so the button gets TouchCancel instead of
    // TouchUpInside and drops its highlight.
    driver.tap(*button);
    EXPECT_EQ(log, std::vector<std::string>{"tap"});
    EXPECT_EQ(buttonEvents, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(TouchDriverTest, NotCancellingTouchesLetsBothRun) {
    auto tap = addTap(*container, "tap");
    // With cancelling off, the tap fires first and the button still receives TouchUpInside
    // afterwards.
    tap->setCancelsTouchesInView(false);
    TouchDriver driver(window);
    driver.tap(*button);
    EXPECT_EQ(log, (std::vector<std::string>{"tap", "button"}));
}

TEST_F(TouchDriverTest, DeepestRecognizerWinsUnlessSimultaneousOrItDeclines) {
    auto label = std::make_shared<Label>(Rect(0, 300, 320, 40));
    label->setUserInteractionEnabled(true);
    container->addSubview(label);
    auto inner = addTap(*label, "inner");
    auto outer = addTap(*container, "outer");
    TouchDriver driver(window);

    // The label's recognizer is deeper than the container's, so by default only inner fires.
    driver.tap(*label);
    EXPECT_EQ(log, std::vector<std::string>{"inner"});

    log.clear();
    auto together = std::make_shared<Simultaneous>();
    outer->setDelegate(together);
    driver.tap(*label);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));

    log.clear();
    // An empty weak_ptr clears outer's delegate, so it is no longer simultaneous.
    outer->setDelegate(std::weak_ptr<GestureRecognizerDelegate>());
    auto never = std::make_shared<NeverBegin>();
    // inner now declines to begin, which leaves the touch to outer.
    inner->setDelegate(never);
    driver.tap(*label);
    EXPECT_EQ(log, std::vector<std::string>{"outer"});

    log.clear();
    // inner still declines and outer is disabled, so no recognizer fires.
    outer->setEnabled(false);
    driver.tap(*label);
    EXPECT_TRUE(log.empty());

    // A label without interaction passes the touch to its superview's recognizers.
    outer->setEnabled(true);
    label->setUserInteractionEnabled(false);
    log.clear();
    driver.tap(*label);
    EXPECT_EQ(log, std::vector<std::string>{"outer"});
}

TEST_F(TouchDriverTest, PanOnASuperviewCancelsTheViewsOwnTouchesAndFailsTheTap) {
    // The surface takes touches itself and has its own tap recognizer, while the container above
    // it carries a pan.
    auto surface = std::make_shared<TouchView>(Rect(0, 200, 320, 200));
    container->addSubview(surface);
    addTap(*surface, "tap");
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addAction([this](GestureRecognizer& r) {
        log.push_back("pan" + std::to_string(static_cast<int>(r.state())));
    });
    container->addGestureRecognizer(pan);

    TouchDriver driver(window);
    driver.pan(Point{50, 250}, {{Point{80, 250}, Point{}}, {Point{120, 250}, Point{}}});
    // The numbers are the integer values of r.state() at each of the pan's three action calls.
    EXPECT_EQ(log, (std::vector<std::string>{"pan1", "pan2", "pan3"}));
    // Once the pan recognizes, the surface's own touch is cancelled, and it gets neither moved nor
    // ended.
    EXPECT_EQ(surface->log, (std::vector<std::string>{"began", "cancelled"}));

    // Without a recognizer in the way, the view sees the whole touch.
    container->removeGestureRecognizer(pan);
    surface->log.clear();
    log.clear();
    driver.pan(Point{50, 250}, {{Point{80, 250}, Point{}}});
    EXPECT_EQ(surface->log, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(log.empty());  // the tap failed on the movement
}

TEST_F(TouchDriverTest, TouchesOutsideTheWindowHitNothing) {
    addTap(*container, "tap");
    TouchDriver driver(window);
    // A point beyond the 320x480 window hits no view, so tap returns null and no recognizer sees
    // the touch.
    EXPECT_EQ(driver.tap(Point{500, 500}), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDriverTest, DefaultsToTheKeyWindowAndTypesIntoItsFirstResponder) {
    // Without a window argument, the driver looks up the key window at each call. That is why this
    // one driver works once the window becomes key later.
    TouchDriver driver;
    EXPECT_EQ(driver.tap(Point{10, 10}), nullptr);  // no key window yet
    EXPECT_FALSE(driver.typeText("a"));

    window->makeKeyAndVisible();
    auto field = std::make_shared<TextField>(Rect(0, 0, 200, 31));
    container->addSubview(field);
    EXPECT_FALSE(driver.typeText("a"));  // nobody is first responder
    driver.tap(*field);
    EXPECT_TRUE(driver.typeText("Логин"));
    EXPECT_EQ(field->text(), "Логин");
    // Three backspaces from the five-letter text leave its first two letters.
    EXPECT_TRUE(driver.pressBackspace(3));
    EXPECT_EQ(field->text(), "Ло");
}

TEST_F(TouchDriverTest, LayoutIsDoneBeforeHitTesting) {
    class Placing : public View {
      public:
        std::shared_ptr<View> target = std::make_shared<View>();
        // The target gets its 50x50 frame only in layoutSubviews. The tap at (10, 10) hitting it
        // shows that the driver lays out the window before hit testing.
        void layoutSubviews() override { target->setFrame(Rect(0, 0, 50, 50)); }
    };
    auto placing = std::make_shared<Placing>();
    placing->setFrame(Rect(0, 0, 320, 480));
    placing->addSubview(placing->target);
    window->addSubview(placing);
    TouchDriver driver(window);
    EXPECT_EQ(driver.tap(Point{10, 10}), placing->target);
}

}  // namespace
}  // namespace platform::ui
