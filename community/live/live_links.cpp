#include "community/live/live_links.h"

#include <cstdint>
#include <string_view>

#include "core/util/block_alert_view.h"
#include "platform/foundation/number_text.h"
#include "platform/ui/application.h"
#include "reader/app_delegate/app_delegate.h"

namespace kalvani {

namespace {

// Until the article page's router lands: the thread of a thread link opens as an article in
// the current tab, and any other address asks first.
constexpr std::string_view kThreadMarkers[] = {
    "showthread.php?t=", "showthread?t=", "tt://threadTableView/"};

std::int64_t threadIdOfLink(const std::string& url) {
    for (std::string_view marker : kThreadMarkers) {
        if (const size_t at = url.find(marker); at != std::string::npos)
            return platform::longLongValue(url.substr(at + marker.size()));
    }
    return 0;
}

}  // namespace

void openLiveLink(const std::string& url,
                  const std::shared_ptr<platform::ui::NavigationController>&) {
    if (const std::int64_t threadId = threadIdOfLink(url); threadId > 0) {
        if (auto delegate = AppDelegate::shared()) delegate->showArticleAfterDelay(threadId);
        return;
    }
    BlockAlertView::showTitle("Открыть в Safari?", url, "Нет", "Да",
                              [url] { platform::ui::Application::shared().openURL(url); });
}

}  // namespace kalvani
