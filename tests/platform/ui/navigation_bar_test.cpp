/*
 * Checks the navigation bar. It shows the top item's title as a centred label, or the item's own
 * title view in its place, and it places the left and right bar button views. It takes the back
 * button's title from the item below and asks its delegate before popping. Bar button items either
 * call a method on a weakly held target or run a closure. They build their button once and stop
 * sending when disabled or when the target is gone. The Black style recolours the bar and its
 * bordered buttons.
 */
#include "platform/ui/navigation_bar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/touch_driver.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;

class NavigationBarTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Each test gets a fresh 320 by 44 bar; every position checked below is measured against
        // that width and height.
        bar = std::make_shared<NavigationBar>(Rect(0, 0, 320, 44));
    }
    std::shared_ptr<NavigationBar> bar;
};

// Something with a method a bar button item can call.
struct Screen {
    // Counts calls of the action form that takes no arguments.
    void save() { ++saves; }
    // Records the sender, which checks the action form that receives the item itself.
    void back(BarButtonItem& sender) { senders.push_back(&sender); }
    int saves = 0;
    std::vector<BarButtonItem*> senders;
};

TEST_F(NavigationBarTest, ShowsTheTopItemsTitleCentredAndItsButtons) {
    auto item = std::make_shared<NavigationItem>("Избранное");
    bar->pushNavigationItem(item, false);
    auto title = std::dynamic_pointer_cast<Label>(bar->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Избранное");
    EXPECT_EQ(title->superview(), bar);
    EXPECT_GT(title->frame().width(), 0);
    // The label's x is its centring position rounded, so an odd leftover width does not give a
    // fractional origin.
    EXPECT_EQ(title->frame().origin.x, std::round((320 - title->frame().width()) / 2));

    // A title view takes the title's place, centred by its own size.
    auto logo = std::make_shared<View>(Rect(0, 0, 101, 30));
    item->setTitleView(logo);
    EXPECT_EQ(bar->titleView(), logo);
    EXPECT_EQ(title->superview(), nullptr);
    // Width 101 leaves 219 points; half of that is 109.5, which rounds to 110. Height 30 in the
    // 44-point bar gives y 7.
    EXPECT_EQ(logo->frame(), Rect(110, 7, 101, 30));

    auto settings = std::make_shared<View>(Rect(0, 0, 40, 30));
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(settings));
    EXPECT_EQ(bar->rightView(), settings);
    // The 40-wide right view ends at 315, 5 points in from the bar's right edge, and is centred
    // vertically at y 7 like the logo.
    EXPECT_EQ(settings->frame(), Rect(275, 7, 40, 30));
    EXPECT_EQ(bar->leftView(), nullptr);

    item->setRightBarButtonItem(nullptr);
    // Clearing the item also takes the old view off the bar, not only out of rightView.
    EXPECT_EQ(settings->superview(), nullptr);
    EXPECT_EQ(bar->rightView(), nullptr);
}

// The Black style darkens the bar and turns its bordered buttons, those shown now and those
// shown later, to white titles on dark; a custom view is left as it is.
TEST_F(NavigationBarTest, TheBlackStyleDarkensTheBarAndItsBorderedButtons) {
    EXPECT_EQ(bar->barStyle(), BarStyle::Default);
    EXPECT_EQ(bar->backgroundColor(), std::nullopt);
    auto item = std::make_shared<NavigationItem>("1 из 3");
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        std::string("Назад"), BarButtonItemStyle::Bordered, [](BarButtonItem&) {}));
    auto custom = std::make_shared<View>(Rect(0, 0, 40, 30));
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(custom));
    bar->pushNavigationItem(item, false);
    auto left = std::dynamic_pointer_cast<Button>(bar->leftView());
    ASSERT_NE(left, nullptr);
    // In the Default style a bordered button has a white background; switching to Black below must
    // turn it dark.
    EXPECT_EQ(left->backgroundColor(), Color::white());

    bar->setBarStyle(BarStyle::Black);
    ASSERT_TRUE(bar->backgroundColor().has_value());
    EXPECT_LT(bar->backgroundColor()->r, 0.2f);
    EXPECT_EQ(bar->backgroundColor()->a, 1.0f);
    EXPECT_EQ(left->titleColorForState(ControlState::Normal), Color::white());
    EXPECT_LT(left->backgroundColor()->r, 0.5f);
    EXPECT_EQ(custom->backgroundColor(), std::nullopt);

    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        std::string("Сохранить"), BarButtonItemStyle::Bordered, [](BarButtonItem&) {}));
    auto right = std::dynamic_pointer_cast<Button>(bar->rightView());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->titleColorForState(ControlState::Normal), Color::white());
}

TEST_F(NavigationBarTest, BackButtonIsTitledByTheItemBelow) {
    struct Case {
        const char* name;
        std::optional<std::string> belowTitle;
        std::optional<std::string> belowBackItemTitle;
        std::string expected;
    };
    // In the first case the item below gives its title. In the second, an untitled item below
    // gives the default Back. In the third, the below item's own back bar button item wins over
    // its title.
    const Case cases[] = {
        {"titled", "News", std::nullopt, "News"},
        {"untitled", std::nullopt, std::nullopt, "Back"},
        {"own back item", "News", "Назад", "Назад"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto below = std::make_shared<NavigationItem>(c.belowTitle);
        if (c.belowBackItemTitle) {
            below->setBackBarButtonItem(std::make_shared<BarButtonItem>(
                c.belowBackItemTitle, BarButtonItemStyle::Bordered, nullptr));
        }
        // setItems replaces the whole stack each round, so each case's back button is built from
        // its own pair of items.
        bar->setItems({below, std::make_shared<NavigationItem>("Top")}, false);
        auto back = std::dynamic_pointer_cast<Button>(bar->backButton());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->titleForState(ControlState::Normal), c.expected);
        EXPECT_EQ(back->superview(), bar);
    }
}

TEST_F(NavigationBarTest, BackButtonPopsTheItemWhenTheDelegateAgrees) {
    struct Delegate : NavigationBarDelegate {
        bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) override {
            ++asked;
            return allow;
        }
        bool allow = false;
        int asked = 0;
    };
    auto delegate = std::make_shared<Delegate>();
    bar->setDelegate(delegate);
    auto top = std::make_shared<NavigationItem>("Top");
    bar->setItems({std::make_shared<NavigationItem>("Root"), top}, false);

    // The direct call is refused: the delegate is asked once and the top item stays.
    bar->tapBackButton();
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(bar->topItem(), top);

    delegate->allow = true;
    auto window = makeWindow();
    window->addSubview(bar);
    // The second attempt is a real touch through a window, which shows the button is wired to the
    // same delegate check.
    TouchDriver(window).tap(*bar->backButton());
    EXPECT_EQ(delegate->asked, 2);
    EXPECT_EQ(bar->items().size(), 1u);
    // After the pop, the popped item no longer points at the bar, and with one item left there is
    // no back button.
    EXPECT_EQ(top->navigationBar(), nullptr);
    EXPECT_EQ(bar->backButton(), nullptr);
}

TEST_F(NavigationBarTest, TitleItemSendsItsActionWhileTheTargetLives) {
    auto screen = std::make_shared<Screen>();
    auto save =
        BarButtonItem::withTitle("Сохранить", BarButtonItemStyle::Bordered, screen, &Screen::save);
    auto back =
        BarButtonItem::withTitle("Назад", BarButtonItemStyle::Bordered, screen, &Screen::back);
    auto item = std::make_shared<NavigationItem>();
    item->setLeftBarButtonItem(back);
    item->setRightBarButtonItem(save);
    bar->pushNavigationItem(item, false);
    auto window = makeWindow();
    window->addSubview(bar);

    auto saveButton = std::dynamic_pointer_cast<Button>(bar->rightView());
    ASSERT_NE(saveButton, nullptr);
    EXPECT_EQ(saveButton->titleForState(ControlState::Normal), "Сохранить");
    // barView returns the very button the bar shows, so the item builds it once and the bar reuses
    // it.
    EXPECT_EQ(save->barView(), saveButton);  // made once
    TouchDriver driver(window);
    driver.tap(*saveButton);
    driver.tap(*bar->leftView());
    EXPECT_EQ(screen->saves, 1);
    EXPECT_EQ(screen->senders, std::vector<BarButtonItem*>{back.get()});

    save->setEnabled(false);
    // A disabled item sends nothing, even when asked directly.
    save->sendAction();
    EXPECT_EQ(screen->saves, 1);
    save->setEnabled(true);

    screen.reset();  // the weak target is gone: nothing runs, nothing breaks
    save->sendAction();
    driver.tap(*saveButton);
}

TEST_F(NavigationBarTest, ItemWithoutTargetAlwaysRunsAndCustomViewItemShowsItsView) {
    int runs = 0;
    // With a closure and no target, the action runs every time it is sent.
    BarButtonItem plain("Done", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++runs; });
    plain.sendAction();
    EXPECT_EQ(runs, 1);

    auto view = std::make_shared<View>(Rect(0, 0, 30, 30));
    BarButtonItem custom(view);
    EXPECT_EQ(custom.barView(), view);
    EXPECT_FALSE(custom.hasAction());
    custom.sendAction();  // no action: nothing
}

}  // namespace
}  // namespace platform::ui
