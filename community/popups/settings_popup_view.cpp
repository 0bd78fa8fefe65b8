/*
 * Implements the overlay's fade-out dismissal and builds mail-draft addresses by filling the two
 * placeholders of a fixed template.
 */
#include "community/popups/settings_popup_view.h"

#include "platform/foundation/url_escape.h"
#include "platform/ui/application.h"

namespace kalvani {

namespace {

constexpr const char* kMailDraftFormat = "mailto:?body=%@&to=%@";
constexpr const char* kMailBody = "\n\nОтправлено из приложения Kalvani";

}  // namespace

void SettingsPopupView::back() {
    // Both closures hold the view weakly, so a popup released mid-fade is neither faded nor
    // removed.
    std::weak_ptr<platform::ui::View> weak = weak_from_this();
    View::animate(
        kFadeOutDuration,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

std::string SettingsPopupView::mailDraftUrl(const std::string& recipient) {
    std::string url = kMailDraftFormat;
    const std::string body = platform::escapeUrlParameter(kMailBody);
    url.replace(url.find("%@"), 2, body);
    // The second search starts at "&to=", so the recipient fills the remaining placeholder: "a@b"
    // gives "mailto:?body=<escaped body>&to=a@b".
    url.replace(url.find("%@", url.find("&to=")), 2, recipient);
    return url;
}

void SettingsPopupView::openUrl(const std::string& url) {
    (void)platform::ui::Application::shared().openURL(url);
}

}  // namespace kalvani
