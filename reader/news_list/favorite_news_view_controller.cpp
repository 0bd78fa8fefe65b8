#include "reader/news_list/favorite_news_view_controller.h"

namespace kalvani {

FavoriteNewsViewController::FavoriteNewsViewController() {
    setTitle(std::string("FavoriteNews"));
}

std::shared_ptr<FavoriteNewsViewController> FavoriteNewsViewController::fromNib() {
    return std::make_shared<FavoriteNewsViewController>();
}

}  // namespace kalvani
