#include "widgets/web_view_utils.h"

#include "platform/net/url_request.h"
#include "platform/ui/web_view.h"

namespace kalvani::utils {

std::shared_ptr<platform::ui::ScrollView> scrollView(platform::ui::WebView& webView) {
    // The web view puts its scroll view among its subviews on first use.
    webView.scrollView();
    for (const auto& subview : webView.subviews()) {
        if (auto scroll = std::dynamic_pointer_cast<platform::ui::ScrollView>(subview))
            return scroll;
    }
    return nullptr;
}

void loadRequestWithString(platform::ui::WebView& webView, const std::string& url) {
    webView.loadRequest(platform::net::URLRequest(url));
}

}  // namespace kalvani::utils
