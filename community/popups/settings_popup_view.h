#pragma once

#include <string>

#include "platform/ui/view.h"

namespace kalvani {

// The base of the settings screen's overlays (the information popups and the login popup): a
// full-size view laid over the settings screen, faded in by the screen that opens it and
// closed by `back`. Main thread only.
class SettingsPopupView : public platform::ui::View {
  public:
    // The fade-out of `back`.
    static constexpr double kFadeOutDuration = 0.5;

    // Fades the popup out, then removes it from its superview.
    virtual void back();

    // The mail-draft address of a tap target: "mailto:?body=%@&to=%@" with the body (two line
    // breaks and "Отправлено из приложения Kalvani", percent-escaped in UTF-8) and the
    // recipient as it is.
    static std::string mailDraftUrl(const std::string& recipient);
    // Opens the address through the application's URL opener; its answer is not looked at.
    static void openUrl(const std::string& url);

    std::string className() const override { return "SettingsPopupView"; }
};

}  // namespace kalvani
