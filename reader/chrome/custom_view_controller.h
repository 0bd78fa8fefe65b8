#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view_controller.h"

namespace kalvani {

class CustomNavigationController;

// The base of the screens that carry the custom navigation chrome (the phone's news lists, the
// article page, the Live screen): the platform's back button hidden, the bar rebuilt by the
// navigation controller whenever the screen appears or rotates.
class CustomViewController : public platform::ui::ViewController {
  public:
    explicit CustomViewController(std::optional<std::string> nibName = std::nullopt);

    // A tablet turns to every orientation; a phone to all but portrait upside down.
    bool shouldAutorotateToInterfaceOrientation(
        platform::ui::InterfaceOrientation orientation) override;
    std::shared_ptr<CustomNavigationController> customNavigationController() const;

    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
};

}  // namespace kalvani
