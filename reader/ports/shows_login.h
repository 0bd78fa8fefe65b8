#pragma once

namespace kalvani {

// A root screen that opens the forum login itself (the tablet's main screen, in a popover).
class ShowsLogin {
  public:
    virtual ~ShowsLogin() = default;
    virtual void showLogin() = 0;
};

}  // namespace kalvani
