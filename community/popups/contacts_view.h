#pragma once

#include <memory>

#include "community/popups/settings_popup_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kalvani {

// The contacts popup: the site's mailboxes and its staff, each opening a mail draft, and the
// store's review page, in a scrolling area that fades at its top and bottom.
class ContactsView : public SettingsPopupView {
  public:
    // Space below the lowest block, and the width of the fading edges.
    static constexpr float kBottomMargin = 30.0f;
    static constexpr float kFadingSize = 30.0f;

    std::shared_ptr<platform::ui::ScrollView> scrollView;
    // The lowest block of the content.
    std::shared_ptr<platform::ui::View> bottomView;
    // These four show their own mailboxes.
    std::shared_ptr<platform::ui::Label> advLabel;
    std::shared_ptr<platform::ui::Label> supportLabel;
    std::shared_ptr<platform::ui::Label> orvastLabel;
    std::shared_ptr<platform::ui::Label> lumbrexLabel;
    std::shared_ptr<platform::ui::Label> reviewLabel;
    // The staff, whose mailboxes are the setting "staffMailboxes" in this order (with
    // marduvin last).
    std::shared_ptr<platform::ui::Label> brastok;
    std::shared_ptr<platform::ui::Label> vendriq;
    std::shared_ptr<platform::ui::Label> polmark;
    std::shared_ptr<platform::ui::Label> treskal;
    std::shared_ptr<platform::ui::View> containerView;
    std::shared_ptr<platform::ui::Label> marduvin;

    // Reports the page view "Contacts" and sets up the tap targets.
    void awakeFromNib() override;
    // The scrolling height reaches 30 points below the lowest block; the container fades 30
    // points at its top and bottom.
    void layoutSubviews() override;

    std::string className() const override { return "ContactsView"; }
};

}  // namespace kalvani
