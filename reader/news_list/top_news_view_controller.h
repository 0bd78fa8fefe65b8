#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/news_list/news_view_controller.h"
#include "reader/ports/community_screens.h"

namespace kalvani {

// The top-news list, root of the phone's first tab: the stored top posts, paged from the top
// source. Its bar shows the logo and the settings button, which opens the settings screen.
class TopNewsViewController : public NewsViewController, public SettingsViewControllerDelegate {
  public:
    explicit TopNewsViewController(ScreenContext context,
                                   std::optional<std::string> nibName = std::nullopt);
    // A controller with the interface file "TopNewsViewController".
    static std::shared_ptr<TopNewsViewController> fromNib(const ScreenContext& context);

    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;

    std::vector<std::shared_ptr<Post>> postsArray() override;
    std::optional<ThreadSource> currentSource() override;

    // The logo for the status bar's orientation as the bar's title, and the settings button
    // (the interface file "SettingsButton", owned by this controller) on its right.
    void updateLogo();
    // The settings screen, presented modally over this list's navigation controller.
    void showSettings();
    void settingsViewControllerDone() override;
};

}  // namespace kalvani
