/*
 * Checks BlockAlertView, an alert that acts as its own delegate and runs a cancel closure or a
 * submit closure depending on the button tapped. Alerts are either built hidden with withTitle or
 * shown at once with showTitle, after which the fixture finds them as the last entry of
 * AlertView::visibleAlerts. The fixture's two closures count their runs, so each case checks which
 * closure ran and how often. Further tests cover the delegate callback by raw index, dismissal
 * without a tap, ownership of a shown alert and its closures, and a closure that replaces an
 * action while it runs.
 */
#include "widgets/block_alert_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::ui::AlertView;

class BlockAlertViewTest : public kalvani::testing::MainThreadFixture {
  protected:
    // The alert shown last, as a block alert.
    static std::shared_ptr<BlockAlertView> shownAlert() {
        auto alerts = AlertView::visibleAlerts();
        if (alerts.empty()) return nullptr;
        return std::dynamic_pointer_cast<BlockAlertView>(alerts.back());
    }

  public:
    int cancelled = 0;
    int submitted = 0;
    // Both closures capture the fixture through this and only bump its counters, so every
    // expectation reads cancelled and submitted.
    BlockAlertView::Action cancel = [this] { ++cancelled; };
    BlockAlertView::Action submit = [this] { ++submitted; };
};

TEST_F(BlockAlertViewTest, ButtonsAreTheCancelButtonThenTheSubmitButton) {
    // A missing submit title gives a single button, and that button is the cancel button at index
    // 0.
    auto one = BlockAlertView::withTitle("Ошибка", "Нет связи", "ОК", std::nullopt);
    EXPECT_EQ(one->title(), "Ошибка");
    EXPECT_EQ(one->message(), "Нет связи");
    EXPECT_EQ(one->numberOfButtons(), 1);
    EXPECT_EQ(one->cancelButtonIndex(), 0);
    EXPECT_FALSE(one->isVisible());  // made, not shown

    auto two =
        BlockAlertView::withTitle(std::nullopt, "Вы уверены, что хотите выйти?", "Нет", "Да");
    EXPECT_EQ(two->title(), std::nullopt);
    EXPECT_EQ(two->numberOfButtons(), 2);
    EXPECT_EQ(two->buttonTitleAtIndex(0), "Нет");
    EXPECT_EQ(two->buttonTitleAtIndex(1), "Да");
    // The alert is its own delegate.
    EXPECT_EQ(two->delegate().get(), static_cast<platform::ui::AlertViewDelegate*>(two.get()));
}

TEST_F(BlockAlertViewTest, EachShowFormRunsTheRightClosureForTheTappedButton) {
    struct Case {
        const char* name;
        std::function<void(BlockAlertViewTest&)> show;
        int buttons;
        int tapped;
        int expectedCancelled;
        int expectedSubmitted;
    };
    // With only a submit action, tapping cancel runs nothing. With both actions, each button runs
    // only its own closure. Every row's show call makes a fresh alert, so the same titles can
    // appear in two rows.
    const std::vector<Case> cases = {
        {"one button, no action",
         [](BlockAlertViewTest&) { BlockAlertView::showTitle("Ошибка", "text", "ОК"); }, 1, 0, 0,
         0},
        {"one button with action",
         [](BlockAlertViewTest& t) { BlockAlertView::showTitle("Ошибка", "text", "ОК", t.cancel); },
         1, 0, 1, 0},
        {"submit only, cancel tapped",
         [](BlockAlertViewTest& t) {
             BlockAlertView::showTitle("Открыть в Safari?", std::nullopt, "Нет", "Да", t.submit);
         },
         2, 0, 0, 0},
        {"submit only, submit tapped",
         [](BlockAlertViewTest& t) {
             BlockAlertView::showTitle("Открыть в Safari?", std::nullopt, "Нет", "Да", t.submit);
         },
         2, 1, 0, 1},
        {"both, cancel tapped",
         [](BlockAlertViewTest& t) {
             BlockAlertView::showTitle(std::nullopt, "text", "Отмена", "Удалить", t.submit,
                                       t.cancel);
         },
         2, 0, 1, 0},
        {"both, submit tapped",
         [](BlockAlertViewTest& t) {
             BlockAlertView::showTitle(std::nullopt, "text", "Отмена", "Удалить", t.submit,
                                       t.cancel);
         },
         2, 1, 0, 1},
    };
    for (const auto& c : cases) {
        // The counters are shared by all rows and are reset here, so each row counts only its own
        // runs.
        cancelled = submitted = 0;
        c.show(*this);
        auto alert = shownAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        EXPECT_EQ(alert->numberOfButtons(), c.buttons) << c.name;
        // The first tap reports true because the alert was showing, and the tap dismisses it.
        EXPECT_TRUE(alert->tapButtonAtIndex(c.tapped)) << c.name;
        EXPECT_FALSE(alert->isVisible()) << c.name;
        // A second tap on the dismissed alert runs nothing more.
        EXPECT_FALSE(alert->tapButtonAtIndex(c.tapped)) << c.name;
        EXPECT_EQ(cancelled, c.expectedCancelled) << c.name;
        EXPECT_EQ(submitted, c.expectedSubmitted) << c.name;
        // A dismissed alert is no longer listed, so the next row's shownAlert cannot return this
        // one.
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << c.name;
    }
}

TEST_F(BlockAlertViewTest, ButtonIndexesChooseTheAction) {
    auto alert = BlockAlertView::withTitle("t", "m", "Нет", "Да");
    alert->setCancelAction(cancel);
    alert->setSubmitAction(submit);
    // The delegate callback is called directly on an alert that was never shown, and the counts
    // add up across rows. Index -1 runs nothing, 0 runs cancel, and 1, 2 and 7 each run submit,
    // giving submit counts 1, 2 and 3.
    const std::vector<std::pair<int, std::pair<int, int>>> cases = {
        {-1, {0, 0}}, {0, {1, 0}}, {1, {1, 1}}, {2, {1, 2}}, {7, {1, 3}}};
    for (const auto& [index, counts] : cases) {
        alert->alertViewClickedButtonAtIndex(*alert, index);
        EXPECT_EQ(cancelled, counts.first) << "index " << index;
        EXPECT_EQ(submitted, counts.second) << "index " << index;
    }
}

TEST_F(BlockAlertViewTest, DismissalWithoutATapRunsTheCancelAction) {
    BlockAlertView::showTitle("t", "m", "Нет", "Да", submit, cancel);
    auto alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // cancel dismisses the alert without a button tap and still runs the cancel closure once.
    alert->cancel();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(submitted, 0);
    alert->cancel();  // already down
    EXPECT_EQ(cancelled, 1);

    // Without a cancel action nothing runs.
    BlockAlertView::showTitle("t", "m", "Нет", "Да", submit);
    // The counts stay at 1 and 0 from the first alert, showing the submit action is not run on
    // dismissal either.
    shownAlert()->cancel();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(submitted, 0);
}

TEST_F(BlockAlertViewTest, AShownAlertLivesWithItsClosuresUntilDismissed) {
    // After the reset only the closure owns the token. The test keeps just weak pointers to the
    // alert, so whatever tracks visible alerts is what keeps it alive.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weakToken = token;
    BlockAlertView::showTitle("t", "m", "ОК", [token] { ++*token; });
    token.reset();
    std::weak_ptr<AlertView> weakAlert = AlertView::visibleAlerts().back();

    EXPECT_FALSE(weakAlert.expired());
    EXPECT_FALSE(weakToken.expired());
    EXPECT_EQ(*weakToken.lock(), 0);

    // The tap dismisses the alert and both pointers expire together: nothing else held the alert,
    // and destroying it frees the closure and its captured token.
    ASSERT_TRUE(weakAlert.lock()->tapButtonAtIndex(0));
    EXPECT_TRUE(weakAlert.expired());
    EXPECT_TRUE(weakToken.expired());
}

TEST_F(BlockAlertViewTest, AClosureMayReplaceTheActionsWhileItRuns) {
    auto alert = BlockAlertView::withTitle("t", "m", "ОК", std::nullopt);
    std::weak_ptr<BlockAlertView> weak = alert;
    // The closure captures the alert weakly; a strong capture would make the alert own a closure
    // that owns the alert.
    alert->setCancelAction([this, weak] {
        ++cancelled;
        if (auto strong = weak.lock()) strong->setCancelAction(nullptr);
    });
    alert->show();
    // Clearing the cancel action from inside the running closure does not cut the run short: the
    // count still reaches 1 and the action ends up empty.
    alert->tapButtonAtIndex(0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(static_cast<bool>(alert->cancelAction()));
}

}  // namespace
}  // namespace kalvani
