/*
 * Tests alert views through a recording delegate and a click handler set on each alert. Before
 * each test the fixture makes a window and a delegate. showQuestion builds and shows a two-button
 * alert, which the tests then tap by index, by title or by a real touch, or cancel. A shown alert
 * stays alive in a process-wide list, oldest first, until a tap or cancel takes it down, and the
 * delegate and handler hear of that once.
 */
#include "platform/ui/alert_view.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/touch_driver.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;

// Records delegate calls: the indices of clicked buttons in order and the number of cancels, so a
// test can tell a click from a cancel.
class AlertDelegate : public AlertViewDelegate {
  public:
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    void alertViewCancel(AlertView&) override { ++cancelled; }
    std::vector<int> clicked;
    int cancelled = 0;
};

class AlertViewTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
        delegate = std::make_shared<AlertDelegate>();
    }

    // "Открыть в Safari?" with "Нет" (cancel, 0) and "Да" (1); the handler records its taps.
    std::shared_ptr<AlertView> showQuestion() {
        auto alert = std::make_shared<AlertView>("Открыть в Safari?", std::nullopt, delegate, "Нет",
                                                 std::vector<std::string>{"Да"});
        alert->setClickHandler([this](AlertView&, int index) { handled.push_back(index); });
        alert->show();
        return alert;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<AlertDelegate> delegate;
    std::vector<int> handled;
};

TEST_F(AlertViewTest, ButtonsAreNumberedCancelFirst) {
    AlertView alert(std::nullopt, "Вы уверены, что хотите выйти?", {}, "Нет", {"Да"});
    // The cancel button takes index 0 and the other buttons follow it. An index past the end has
    // no title, and an added button gets the next index, 2 here.
    EXPECT_EQ(alert.numberOfButtons(), 2);
    EXPECT_EQ(alert.cancelButtonIndex(), 0);
    EXPECT_EQ(alert.firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert.buttonTitleAtIndex(0), "Нет");
    EXPECT_EQ(alert.buttonTitleAtIndex(1), "Да");
    EXPECT_EQ(alert.buttonTitleAtIndex(2), std::nullopt);
    EXPECT_EQ(alert.addButtonWithTitle("Ещё"), 2);

    // With no cancel title the cancel index is -1 and the first other button is 0.
    AlertView noCancel("Ошибка", "message", {}, std::nullopt, {"ОК"});
    EXPECT_EQ(noCancel.cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel.firstOtherButtonIndex(), 0);
}

TEST_F(AlertViewTest, AlertStaysUpAndAliveUntilAButtonIsTapped) {
    // Only a weak pointer is held here, so if the alert survives, something else, such as the
    // visible-alerts list, must own it.
    std::weak_ptr<AlertView> weak = showQuestion();  // the caller keeps no reference
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front(), weak.lock());
    EXPECT_TRUE(alerts.front()->isVisible());
    EXPECT_EQ(window->subviews().back(), alerts.front());
    // Drops the strong copies taken from the list. Advancing 60 seconds shows the alert does not
    // go away on a timeout.
    alerts.clear();
    advance(60);
    EXPECT_FALSE(weak.expired());

    // The tap reaches the handler and the delegate with index 1, removes the alert from the list
    // and lets it be freed.
    EXPECT_TRUE(weak.lock()->tapButtonAtIndex(1));
    EXPECT_EQ(handled, std::vector<int>{1});
    EXPECT_EQ(delegate->clicked, std::vector<int>{1});
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(weak.expired());  // gone once nothing else holds it
}

TEST_F(AlertViewTest, TapRunsTheHandlerExactlyOnce) {
    auto alert = showQuestion();
    EXPECT_TRUE(alert->tapButtonWithTitle("Нет"));
    // Once an alert has been tapped, every later tap by index or title is refused and nothing runs
    // again.
    EXPECT_FALSE(alert->tapButtonAtIndex(0));
    EXPECT_FALSE(alert->tapButtonWithTitle("Да"));
    EXPECT_EQ(handled, std::vector<int>{0});
    EXPECT_EQ(delegate->clicked, std::vector<int>{0});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alert->superview(), nullptr);
}

TEST_F(AlertViewTest, TapsThatMatchNoButtonLeaveTheAlertUp) {
    auto alert = showQuestion();
    // A negative index, an index past the end and an unknown title are all refused, and the alert
    // stays up.
    EXPECT_FALSE(alert->tapButtonAtIndex(2));
    EXPECT_FALSE(alert->tapButtonAtIndex(-1));
    EXPECT_FALSE(alert->tapButtonWithTitle("Maybe"));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(handled.empty());
}

TEST_F(AlertViewTest, TouchesOnTheButtonsTapThemAndTheScreenBelowIsBlocked) {
    auto screen = std::make_shared<Button>(Rect(0, 0, 320, 480));
    int screenTaps = 0;
    screen->addAction([&](Control&) { ++screenTaps; }, ControlEvent::TouchUpInside);
    window->addSubview(screen);
    auto alert = showQuestion();

    TouchDriver driver(window);
    // The shown alert keeps the touch at (5, 5) from reaching the full-window button beneath it.
    driver.tap(Point{5, 5});
    EXPECT_EQ(screenTaps, 0);
    EXPECT_TRUE(alert->isVisible());

    // Find the "Да" button among the alert's views and tap it as a user would.
    std::shared_ptr<Button> yes;
    // Searches depth-first from the alert down through all subviews and stops at the first button
    // whose state-0 title is the yes title.
    std::vector<ViewPtr> pending{alert};
    while (!pending.empty() && !yes) {
        auto view = pending.back();
        pending.pop_back();
        if (auto button = std::dynamic_pointer_cast<Button>(view);
            button && button->titleForState(0) == "Да")
            yes = button;
        for (const auto& subview : view->subviews()) pending.push_back(subview);
    }
    ASSERT_NE(yes, nullptr);
    driver.tap(*yes);
    EXPECT_EQ(handled, std::vector<int>{1});
    EXPECT_FALSE(alert->isVisible());
    // With the alert gone, the same point now reaches the screen button.
    driver.tap(Point{5, 5});
    EXPECT_EQ(screenTaps, 1);
}

TEST_F(AlertViewTest, CancelTakesTheAlertDownWithoutAClick) {
    auto alert = showQuestion();
    // Cancel tells the delegate once and runs neither click path. A second cancel or a later tap
    // does nothing.
    alert->cancel();
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_TRUE(delegate->clicked.empty());
    EXPECT_TRUE(handled.empty());
    EXPECT_FALSE(alert->tapButtonAtIndex(0));
    alert->cancel();
    EXPECT_EQ(delegate->cancelled, 1);
}

TEST_F(AlertViewTest, AlertsAreListedOldestFirstAndAHandlerMayShowTheNext) {
    auto first = showQuestion();
    std::shared_ptr<AlertView> next;
    // Replaces the first alert's handler so that tapping it shows a new alert from inside the
    // handler.
    first->setClickHandler([&](AlertView&, int) {
        next = std::make_shared<AlertView>("Ошибка", "Нет соединения",
                                           std::weak_ptr<AlertViewDelegate>(), "ОК");
        next->show();
    });
    auto second = showQuestion();
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<AlertViewPtr>{first, second}));
    first->tapButtonAtIndex(0);
    // The tapped alert leaves the list, and the alert shown from its handler is added after the
    // second one, so the list stays oldest first.
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<AlertViewPtr>{second, next}));
}

TEST_F(AlertViewTest, ShownWithoutAWindowItIsStillListedAndTappable) {
    // After the reset there is no window for the alert, so the shown alert gets no superview.
    Application::shared().resetForTesting();
    auto alert = showQuestion();
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(alert->tapButtonAtIndex(1));
    EXPECT_EQ(handled, std::vector<int>{1});
}

}  // namespace
}  // namespace platform::ui
