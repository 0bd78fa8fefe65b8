#pragma once

namespace platform {

// The status bar's network-activity indicator: shown while the application works on the
// network in the background. The application sets it from the main thread; anyone may read it.
class NetworkActivityIndicator {
  public:
    static bool isVisible();
    static void setVisible(bool visible);
};

}  // namespace platform
