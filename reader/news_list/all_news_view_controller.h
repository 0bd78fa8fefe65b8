#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/news_list/news_filter_view.h"
#include "reader/news_list/news_view_controller.h"

namespace kalvani {

// The all-news list, root of the phone's second tab: the stored posts that are not top news,
// filtered by the prefix chosen in the filter of its bar ("Mac", "iOS", "Cydia", or none for
// all). The loading row pages the Cydia source while "Cydia" is chosen, else the all-news
// source.
class AllNewsViewController : public NewsViewController, public NewsFilterViewDelegate {
  public:
    explicit AllNewsViewController(ScreenContext context,
                                   std::optional<std::string> nibName = std::nullopt);
    // A controller with the interface file "AllNewsViewController".
    static std::shared_ptr<AllNewsViewController> fromNib(const ScreenContext& context);

    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;

    // A post stays when no prefix is chosen or its prefix is exactly the chosen one.
    std::vector<std::shared_ptr<Post>> postsArray() override;
    std::optional<ThreadSource> currentSource() override;

    // A new filter showing the chosen prefix becomes the bar's title (28 points high while the
    // status bar is landscape, else 32).
    void updateLogo();
    // The reader chose a prefix: the list shows its posts from the top.
    void newsFilterViewDidUpdateWithPrefix(const std::optional<std::string>& prefix) override;

    const std::optional<std::string>& prefix() const { return prefix_; }
    void setPrefix(std::optional<std::string> prefix) { prefix_ = std::move(prefix); }

  private:
    std::optional<std::string> prefix_;
};

}  // namespace kalvani
