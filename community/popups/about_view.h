#pragma once

#include <memory>

#include "community/popups/settings_popup_view.h"
#include "platform/ui/label.h"

namespace kalvani {

// The About popup: what the application is, the developer, the site. Its three labels open the
// developer's profile page, the site's home page and a mail draft to the developer.
class AboutView : public SettingsPopupView {
  public:
    std::shared_ptr<platform::ui::Label> dornex7Label;
    std::shared_ptr<platform::ui::Label> KalvaniLabel;
    std::shared_ptr<platform::ui::Label> quenlovLabel;

    // Reports the page view "About" and attaches the labels' tap targets.
    void awakeFromNib() override;

    std::string className() const override { return "AboutView"; }
};

}  // namespace kalvani
