/*
 * Implements the favourites list on top of NewsViewController. postsArray reads the model's
 * favourite posts. No source and a false canLoadMore keep the list from paging, and canBeEmpty
 * lets it show no rows. Each appearance reloads, so favourites saved from other screens show up. A
 * swiped row reaches commitEditingStyle, which deletes through FavoriteManager before it touches
 * the rows or the table.
 */
#include "reader/news_list/favorite_news_view_controller.h"

#include "core/favorite_manager.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/util/analytics.h"
#include "platform/ui/navigation_item.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

constexpr const char* kTitle = "Избранное";

}  // namespace

FavoriteNewsViewController::FavoriteNewsViewController(ScreenContext context,
                                                       std::optional<std::string> nibName)
    : NewsViewController(std::move(context), std::move(nibName)) {}

std::shared_ptr<FavoriteNewsViewController> FavoriteNewsViewController::fromNib(
    const ScreenContext& context) {
    return std::make_shared<FavoriteNewsViewController>(
        context, utils::classNameOf<FavoriteNewsViewController>());
}

void FavoriteNewsViewController::viewDidLoad() {
    NewsViewController::viewDidLoad();
    navigationItem()->setTitle(std::string(kTitle));
}

void FavoriteNewsViewController::viewWillAppear(bool animated) {
    NewsViewController::viewWillAppear(animated);
    Analytics::trackPageView("Favorite");
    // Reloaded on every appearance because the favourites can change while this tab is hidden.
    reloadData();
}

std::vector<std::shared_ptr<Post>> FavoriteNewsViewController::postsArray() {
    auto model = context().localModel();
    return model ? model->favoritePosts() : std::vector<std::shared_ptr<Post>>{};
}

std::optional<ThreadSource> FavoriteNewsViewController::currentSource() {
    // No source: there is nothing for this list to page in from the network.
    return std::nullopt;
}

bool FavoriteNewsViewController::canLoadMore() {
    return false;
}

bool FavoriteNewsViewController::canBeEmpty() {
    return true;
}

bool FavoriteNewsViewController::canEditRowAtIndexPath(platform::ui::TableView&,
                                                       const platform::ui::IndexPath&) {
    return true;
}

bool FavoriteNewsViewController::commitEditingStyle(platform::ui::TableView& tableView,
                                                    platform::ui::TableViewCellEditingStyle,
                                                    const platform::ui::IndexPath& indexPath) {
    const auto& rows = news();
    // A row outside the shown list returns false and removes nothing.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows.size())) return false;
    Analytics::trackEvent("SaveToFavorite", "RemoveFromList");
    // A copy of the pointer, so the item stays held while the rows are replaced.
    const auto removed = rows[static_cast<std::size_t>(indexPath.row)];
    // A favourite the store could not delete stays in the list.
    if (!FavoriteManager().removeFromFavorites(*removed)) return true;
    // The data loses the row through setNews before the table deletes it, so both have the same
    // count afterwards. Example: with 5 rows and row 2 swiped, the 4 remaining are the old rows 0,
    // 1, 3 and 4.
    auto remaining = rows;
    remaining.erase(remaining.begin() + indexPath.row);
    setNews(std::move(remaining));
    tableView.deleteRowsAtIndexPaths({indexPath}, platform::ui::TableViewRowAnimation::Top);
    return true;
}

}  // namespace kalvani
