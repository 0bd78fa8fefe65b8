/*
 * Gives each screen that carries the custom chrome three shared behaviours. The platform back
 * button is hidden, rotation is limited to the supported orientations, and the screen's custom
 * navigation controller is asked to rebuild the bar whenever the screen appears or is about to
 * rotate.
 */
#include "reader/chrome/custom_view_controller.h"

#include "platform/ui/navigation_item.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::ui::InterfaceOrientation;

CustomViewController::CustomViewController(std::optional<std::string> nibName)
    : ViewController(std::move(nibName)) {
    // This is set at construction, so every screen of this base starts with the platform back
    // button hidden; the custom bar shows its own back button instead.
    navigationItem()->setHidesBackButton(true);
}

bool CustomViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return utils::isSupportedOrientation(orientation);
}

std::shared_ptr<CustomNavigationController> CustomViewController::customNavigationController()
    const {
    // This is null when the screen sits in a plain navigation controller or in none; both callers
    // below then skip the bar update.
    return std::dynamic_pointer_cast<CustomNavigationController>(navigationController());
}

void CustomViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto navigation = customNavigationController()) navigation->updateBarFromController(*this);
}

void CustomViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                            double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // The coming orientation is passed so the bar is laid out for it rather than for the current
    // status-bar orientation.
    if (auto navigation = customNavigationController())
        navigation->updateBarFromController(*this, orientation);
}

}  // namespace kalvani
