#pragma once

// Helpers over the web view.

#include <memory>
#include <string>

#include "platform/ui/scroll_view.h"

namespace platform::ui {
class WebView;
}

namespace kalvani::utils {

// The web view's first subview, in subview order, that is a scroll view; nullptr when none.
std::shared_ptr<platform::ui::ScrollView> scrollView(platform::ui::WebView& webView);

// Loads a plain request (default cache policy and time-out) for the address `url`. An address
// that cannot be loaded fails as any load does: the delegate hears didFailLoadWithError.
void loadRequestWithString(platform::ui::WebView& webView, const std::string& url);

}  // namespace kalvani::utils
