/*
 * Builds the settings screen's view tree when the interface file "SettingsViewController" is
 * loaded, and wires it to its owner when the owner is a SettingsViewController. The root view is
 * 320 by 460 points. A 44-point navigation bar sits at the top, a grouped table fills the
 * remaining 416 points below it, and an activity indicator sits at the centre. Everything
 * stretches or keeps its margins on resize. Only with an owner does the bar get a Done button, the
 * table a delegate, and the owner its three outlets. Without one, the tree is built but left
 * unconnected.
 */
#include "community/settings/settings_interface.h"

#include "community/settings/settings_view_controller.h"
#include "platform/graphics/color.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_item.h"
#include "reader/chrome/custom_navigation_bar.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::InterfaceObject;

// The design size of the screen. The table's frame and the spinner's centre are derived from these
// values.
constexpr float kSettingsWidth = 320;
constexpr float kSettingsHeight = 460;
constexpr float kBarHeight = 44;

// The same colour is used for the root view and the table, so the rest of the screen matches the
// grouped table.
const Color kTableBackground = Color::fromBytes(215, 219, 226);

}  // namespace

void registerSettingsInterfaceFiles() {
    // The screen: the bar with its title and the Done button, the grouped table below it (the
    // controller its delegate) and an activity indicator in the middle.
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "SettingsViewController", [](platform::ui::InterfaceLoadContext& context) {
            // This is null when the owner is missing or is not a SettingsViewController. Every
            // owner-dependent step below is skipped in that case.
            auto owner = context.owner().as<SettingsViewController>();
            auto view =
                context.make<platform::ui::View>(Rect(0, 0, kSettingsWidth, kSettingsHeight));
            view->setBackgroundColor(kTableBackground);
            view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

            // The table starts right under the bar: y 44, height 460 - 44 = 416.
            auto table = context.make<platform::ui::TableView>(
                Rect(0, kBarHeight, kSettingsWidth, kSettingsHeight - kBarHeight),
                platform::ui::TableViewStyle::Grouped);
            table->setBackgroundColor(kTableBackground);
            table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
            view->addSubview(table);

            auto bar = context.make<CustomNavigationBar>(Rect(0, 0, kSettingsWidth, kBarHeight));
            bar->setAutoresizingMask(Autoresizing::FlexibleWidth);
            auto item = std::make_shared<platform::ui::NavigationItem>(
                owner ? owner->title() : std::string("Настройки"));
            bar->setTitleFromNavigationItem(*item, /*showBack=*/false,
                                            platform::ui::InterfaceOrientation::Portrait);
            view->addSubview(bar);

            auto spinner = context.make<platform::ui::ActivityIndicatorView>(
                platform::ui::ActivityIndicatorViewStyle::Gray);
            // The centre is (160, 230), the middle of the whole view rather than of the table.
            // Flexible margins on every side keep it centred on resize.
            spinner->setCenter({kSettingsWidth / 2, kSettingsHeight / 2});
            spinner->setAutoresizingMask(
                Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
            view->addSubview(spinner);

            if (owner) {
                // Done calls the owner's done(), which either tells the owner's delegate or
                // dismisses the screen.
                item->setRightBarButtonItem(platform::ui::BarButtonItem::withTitle(
                    std::string("Готово"), platform::ui::BarButtonItemStyle::Done, owner,
                    &SettingsViewController::done));
                table->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(owner));
                // The owner's setOutlet handles "tableView" and "activityIndicator" itself and
                // passes "view" on to its base class.
                context.setOutlet("view", InterfaceObject(view));
                context.setOutlet("tableView", InterfaceObject(table));
                context.setOutlet("activityIndicator", InterfaceObject(spinner));
            }
            // The item is pushed last, after the Done button has been set on it.
            bar->pushNavigationItem(item, /*animated=*/false);
        });
}

}  // namespace kalvani
