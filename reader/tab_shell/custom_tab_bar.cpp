/*
 * Keeps the four tab buttons' selection in step with taps, forwards each choice to a weakly held
 * delegate, and lays the buttons out in equal widths across the bar. The interface file fills the
 * button and separator members through setOutlet. buttons() returns them in tab order, and
 * setSelectedIndex, setSelected and layoutSubviews all index by that order. A tap on the button
 * that is already selected sends only the second-tap call and leaves the selection as it is.
 */
#include "reader/tab_shell/custom_tab_bar.h"

#include <cmath>

#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::EdgeInsets;
using platform::ui::Button;

// Where the first button starts. It is subtracted twice in the width formula, once for each side.
constexpr float kTabBarMargin = 6;
// Counted three times in the button width, once for each separator.
constexpr float kSeparatorWidth = 1;

// Image and title insets of the four buttons, portrait then landscape: they put each title
// below its image.
struct ButtonInsets {
    EdgeInsets imagePortrait, imageLandscape, titlePortrait, titleLandscape;
};
// Row i belongs to the button at index i of buttons(), so the rows follow the tab order.
constexpr ButtonInsets kInsets[] = {
    {{-5, 22, 0, 0}, {-5, 37, 0, 0}, {25, -33, 0, 0}, {25, -37, 0, 0}},
    {{-6, 20, 0, 0}, {-6, 38, 0, 0}, {25, -33, 0, 0}, {25, -36, 0, 0}},
    {{-7, 21, 0, 0}, {-7, 38, 0, 0}, {25, -33, 0, 0}, {25, -38, 0, 0}},
    {{-7, 21, 0, 0}, {-7, 38, 0, 0}, {25, -33, 0, 0}, {25, -38, 0, 0}},
};

}  // namespace

CustomTabBar::CustomTabBar() = default;

std::vector<std::shared_ptr<Button>> CustomTabBar::buttons() const {
    // This order fixes each button's tab index. An unset outlet stays in its slot as null, so the
    // other indices do not shift.
    return {buttonMain, buttonNews, buttonFavorite, buttonLive};
}

// Matches by pointer identity. A null or foreign pointer leaves every button deselected.
void CustomTabBar::setSelected(const Button* selected) {
    for (const auto& button : buttons()) {
        // Skips outlets the interface file has not set yet.
        if (!button) continue;
        button->setSelected(button.get() == selected);
        button->setHighlighted(false);
    }
}

void CustomTabBar::setSelectedIndex(int index) {
    const auto all = buttons();
    // An out-of-range index is ignored, and the current selection stays.
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    setSelected(all[static_cast<size_t>(index)].get());
}

void CustomTabBar::buttonSelected(Button& button) {
    button.setHighlighted(false);
    auto delegate = delegate_.lock();
    // A tap on the selected button is a second tap. The selection stays, and only the delegate
    // hears of it.
    if (button.isSelected()) {
        if (delegate) delegate->customTabBarSecondTap();
        return;
    }
    // The selection changes even when the delegate is gone, so the bar still shows the tap.
    setSelected(&button);
    if (!delegate) return;
    if (&button == buttonMain.get()) {
        delegate->customTabBarDidSelectMain();
    } else if (&button == buttonNews.get()) {
        delegate->customTabBarDidSelectNews();
    } else if (&button == buttonFavorite.get()) {
        delegate->customTabBarDidSelectFavorite();
    } else if (&button == buttonLive.get()) {
        delegate->customTabBarDidSelectLive();
    }
}

void CustomTabBar::buttonTouchUp(Button& button) {
    button.setHighlighted(false);
}

void CustomTabBar::buttonDragged(Button& button) {
    button.setHighlighted(false);
}

void CustomTabBar::layoutSubviews() {
    const auto all = buttons();
    const std::shared_ptr<platform::ui::ImageView> separators[] = {separator1, separator2,
                                                                   separator3};
    // If any button is missing, nothing is laid out at all, not even the buttons that are present.
    for (const auto& button : all)
        if (!button) return;
    // Example at a width of 320: (320 - 12 - 3) / 4 = 76.25, which rounds to 76. The buttons start
    // at 6, 83, 160 and 237, and the last one ends at 313.
    const float w = std::round((utils::width(*this) - 2 * kTabBarMargin - 3 * kSeparatorWidth) / 4);
    const bool landscape = utils::landscape();
    float left = kTabBarMargin;
    for (size_t i = 0; i < all.size(); ++i) {
        // A separator sits between two buttons, and the next button starts at its right edge. A
        // missing separator lets two buttons touch.
        if (i > 0 && separators[i - 1]) {
            utils::setLeft(*separators[i - 1], left);
            left = utils::right(*separators[i - 1]);
        }
        Button& button = *all[i];
        utils::setLeft(button, left);
        utils::setWidth(button, w);
        left = utils::right(button);
        // Each call reads the current orientation, so layout must run again after a rotation to
        // pick up the other insets.
        button.setImageEdgeInsets(landscape ? kInsets[i].imageLandscape : kInsets[i].imagePortrait);
        button.setTitleEdgeInsets(landscape ? kInsets[i].titleLandscape : kInsets[i].titlePortrait);
    }
}

bool CustomTabBar::setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) {
    if (name == "buttonMain") {
        buttonMain = object.as<Button>();
    } else if (name == "buttonNews") {
        buttonNews = object.as<Button>();
    } else if (name == "buttonFavorite") {
        buttonFavorite = object.as<Button>();
    } else if (name == "buttonLive") {
        buttonLive = object.as<Button>();
    } else if (name == "separator1") {
        separator1 = object.as<platform::ui::ImageView>();
    } else if (name == "separator2") {
        separator2 = object.as<platform::ui::ImageView>();
    } else if (name == "separator3") {
        separator3 = object.as<platform::ui::ImageView>();
    } else {
        // Any other name is refused and leaves every member unchanged.
        return false;
    }
    return true;
}

}  // namespace kalvani
