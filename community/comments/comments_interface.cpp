/*
 * Registers under "CommentsViewController" a builder that makes the comments panel in code rather
 * than from a stored layout. The builder makes a white root view that resizes freely, a full-size
 * table with no separators and no selection, and a grey spinner centred in the panel. It binds
 * these to the outlets "view", "tableView" and "activityIndicator". When the loading owner is a
 * CommentsViewController, that controller becomes the table's data source and delegate.
 */
#include "community/comments/comments_interface.h"

#include "community/comments/comments_view_controller.h"
#include "platform/graphics/color.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/table_view.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::ActivityIndicatorView;
using platform::ui::ActivityIndicatorViewStyle;
using platform::ui::Autoresizing;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;

// The panel is laid out for a phone in portrait; it takes the article view's size.
constexpr float kPanelWidth = 320;
// Gives a spinner centre of (160, 208).
constexpr float kPanelHeight = 416;
// Margins that flex on every side keep the spinner at the panel's centre as the root view resizes.
constexpr unsigned kCentred = Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                              Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin;

void buildPanel(InterfaceLoadContext& context) {
    auto panel = context.owner().as<CommentsViewController>();
    auto root = context.makeTopLevel<platform::ui::View>(Rect(0, 0, kPanelWidth, kPanelHeight));
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->setBackgroundColor(Color::white());

    // The article view takes the first subview as the comments table.
    auto table = context.make<platform::ui::TableView>(root->bounds());
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table->setBackgroundColor(Color::white());
    table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    // Rows take no selection: the cells act on swipes and taps of their own.
    table->setAllowsSelection(false);
    root->addSubview(table);

    auto spinner = context.make<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    spinner->setCenter({kPanelWidth / 2, kPanelHeight / 2});
    spinner->setAutoresizingMask(kCentred);
    root->addSubview(spinner);

    // The owner finds the built views by these outlet names, so they must match the owner's
    // outlets.
    context.setOutlet("view", InterfaceObject(root));
    context.setOutlet("tableView", InterfaceObject(table));
    context.setOutlet("activityIndicator", InterfaceObject(spinner));
    // With an owner of any other type the table is built with no data source and no delegate.
    if (panel) {
        table->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(panel));
        table->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(panel));
    }
}

}  // namespace

void registerCommentsInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    registry.registerFile("CommentsViewController", buildPanel);
}

}  // namespace kalvani
