#pragma once

#include <memory>

#include "community/popups/settings_popup_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kalvani {

// The user-agreement popup: the agreement's short text in a scrolling area that fades at its
// top and bottom, and a link to the full agreement on the site.
class AgreementView : public SettingsPopupView {
  public:
    // The address of the full agreement, after the site's base address.
    static constexpr const char* kAgreementPath = "/index.php?pageid=soglashenie";

    std::shared_ptr<platform::ui::Label> agreementLabel;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::View> containerView;

    // Reports the page view "Agreement".
    void awakeFromNib() override;
    // Opens the full agreement on the site.
    void more();
    // The label takes its text's height; the scrolling height is that plus the label's top
    // above and below it; the container fades at the top and bottom over the label's top.
    void layoutSubviews() override;

    std::string className() const override { return "AgreementView"; }
};

}  // namespace kalvani
