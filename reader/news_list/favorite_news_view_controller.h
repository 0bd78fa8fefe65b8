#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/news_list/news_view_controller.h"

namespace kalvani {

// The favourites list, root of the phone's third tab: the stored favourite copies, titled
// "Избранное". It never loads more, may be empty (no spinner, no warning), reloads whenever it
// appears, and removes a favourite when its row is swiped away.
class FavoriteNewsViewController : public NewsViewController {
  public:
    explicit FavoriteNewsViewController(ScreenContext context,
                                        std::optional<std::string> nibName = std::nullopt);
    // A controller with the interface file "FavoriteNewsViewController".
    static std::shared_ptr<FavoriteNewsViewController> fromNib(const ScreenContext& context);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::vector<std::shared_ptr<Post>> postsArray() override;
    std::optional<ThreadSource> currentSource() override;
    bool canLoadMore() override;
    bool canBeEmpty() override;

    bool canEditRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
    // Rows are swiped away (the table then offers its delete button).
    bool commitsEditingStyle(platform::ui::TableView&) override { return true; }
    // Removes the favourite of the row (its copy and its cloud entry) and that one row, which
    // slides up. A favourite the store refuses to delete keeps its row.
    bool commitEditingStyle(platform::ui::TableView& tableView,
                            platform::ui::TableViewCellEditingStyle style,
                            const platform::ui::IndexPath& indexPath) override;
};

}  // namespace kalvani
