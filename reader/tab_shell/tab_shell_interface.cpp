/*
 * Registers a builder for the "CustomTabBar" interface file that creates the bar in code. It
 * builds a 320 by 49 bar, a stretching background, and four tab buttons, with a separator after
 * each of the first three. Each object is passed to the bar through context.setOutlet under the
 * names CustomTabBar::setOutlet accepts, so the members get filled as if from a loaded file. The
 * left edges and widths given here are only starting values, since CustomTabBar::layoutSubviews
 * places the buttons and separators again.
 */
#include "reader/tab_shell/tab_shell_interface.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/control.h"
#include "platform/ui/interface_file_registry.h"
#include "reader/tab_shell/custom_tab_bar.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::ImageView;
using platform::ui::InterfaceObject;

constexpr float kBarWidth = 320;
constexpr float kTabShellBarHeight = 49;
constexpr float kTabShellTitleFontSize = 10;

struct Tab {
    const char* outlet;
    const char* title;
    const char* image;
};
// The outlet names must match the ones CustomTabBar::setOutlet checks. The row order is the tab
// order of buttons() and kInsets.
constexpr Tab kTabs[] = {
    {"buttonMain", "Главное", "tab_main"},
    {"buttonNews", "Новости", "tab_news"},
    {"buttonFavorite", "Избранное", "tab_favorite"},
    {"buttonLive", "Live", "tab_live"},
};

std::shared_ptr<Button> makeTabButton(platform::ui::InterfaceLoadContext& context,
                                      const std::shared_ptr<CustomTabBar>& bar, const Tab& tab) {
    // The width of 76 holds only until layoutSubviews gives each button its computed width.
    auto button = context.make<Button>(Rect(0, 0, 76, kTabShellBarHeight));
    button->setImage(Bitmap::imageNamed(tab.image), ControlState::Normal);
    // The selected image name is the base name plus "_selected", for example "tab_main_selected".
    button->setImage(Bitmap::imageNamed(std::string(tab.image) + "_selected"),
                     ControlState::Selected);
    // Selected and Selected with Highlighted get the same image, background and title colour, so
    // touching the selected button keeps its look.
    button->setImage(Bitmap::imageNamed(std::string(tab.image) + "_selected"),
                     ControlState::Selected | ControlState::Highlighted);
    button->setBackgroundImage(Bitmap::imageNamed("tabbar_selected"), ControlState::Selected);
    button->setBackgroundImage(Bitmap::imageNamed("tabbar_selected"),
                               ControlState::Selected | ControlState::Highlighted);
    button->setTitle(tab.title, ControlState::Normal);
    button->setTitleColor(Color::fromBytes(150, 150, 150), ControlState::Normal);
    button->setTitleColor(Color::white(), ControlState::Selected);
    button->setTitleColor(Color::white(), ControlState::Selected | ControlState::Highlighted);
    button->setFont(platform::graphics::Font::boldSystemFont(kTabShellTitleFontSize));
    button->setAdjustsImageWhenHighlighted(false);
    // A tap released inside chooses the tab. A release outside, a cancel or a drag out only clears
    // the highlight.
    button->addTarget(bar, &CustomTabBar::buttonSelected, ControlEvent::TouchUpInside);
    button->addTarget(bar, &CustomTabBar::buttonTouchUp,
                      ControlEvent::TouchUpOutside | ControlEvent::TouchCancel);
    button->addTarget(bar, &CustomTabBar::buttonDragged, ControlEvent::TouchDragExit);
    // Each button is added before its separator, so the bar's subviews alternate button and
    // separator after the background.
    bar->addSubview(button);
    context.setOutlet(InterfaceObject(bar), tab.outlet, InterfaceObject(button));
    return button;
}

}  // namespace

void registerTabShellInterfaceFiles() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "CustomTabBar", [](platform::ui::InterfaceLoadContext& context) {
            auto bar = context.makeTopLevel<CustomTabBar>();
            bar->setFrame(Rect(0, 0, kBarWidth, kTabShellBarHeight));
            // The bar stretches with its superview's width and keeps its distance from the bottom.
            // layoutSubviews then divides the new width.
            bar->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
            auto background = context.make<ImageView>(Bitmap::imageNamed("tabbar"));
            background->setFrame(Rect(0, 0, kBarWidth, kTabShellBarHeight));
            background->setAutoresizingMask(Autoresizing::FlexibleWidth);
            bar->addSubview(background);
            // For i = 0, 1 and 2, a separator named "separator1" to "separator3" follows the
            // button. The break after the fourth button leaves no separator at the end.
            for (int i = 0; i < 4; ++i) {
                makeTabButton(context, bar, kTabs[i]);
                if (i == 3) break;
                auto separator = context.make<ImageView>(Bitmap::imageNamed("tabbar_separator"));
                // One point wide, the same width that kSeparatorWidth takes out of the button
                // width.
                separator->setFrame(Rect(0, 0, 1, kTabShellBarHeight));
                bar->addSubview(separator);
                context.setOutlet(InterfaceObject(bar), "separator" + std::to_string(i + 1),
                                  InterfaceObject(separator));
            }
        });
}

}  // namespace kalvani
