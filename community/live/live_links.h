#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class NavigationController;
}

namespace kalvani {

// A link the reader tapped in the Live page: thread links open as articles on
// `navigationController`, other addresses ask before they open outside the application.
void openLiveLink(const std::string& url,
                  const std::shared_ptr<platform::ui::NavigationController>& navigationController);

}  // namespace kalvani
