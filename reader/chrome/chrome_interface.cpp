/*
 * Registers the builder of the navigation chrome's interface file with the shared registry.
 */
#include "reader/chrome/chrome_interface.h"

#include "platform/ui/interface_file_registry.h"
#include "reader/chrome/custom_navigation_bar.h"
#include "reader/chrome/custom_navigation_controller.h"

namespace kalvani {

void registerChromeInterfaceFiles() {
    // The navigation controller of every reading screen, with the custom bar.
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "CustomNavigationController", [](platform::ui::InterfaceLoadContext& context) {
            // The controller is the file's top-level object, and the bar goes into its
            // navigationBar outlet, so customNavigationBar() on the loaded controller finds a
            // CustomNavigationBar.
            auto controller = context.makeTopLevel<CustomNavigationController>();
            auto bar = context.make<CustomNavigationBar>();
            context.setOutlet(platform::ui::InterfaceObject(controller), "navigationBar",
                              platform::ui::InterfaceObject(bar));
        });
}

}  // namespace kalvani
