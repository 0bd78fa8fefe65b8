#include "reader/news_list/top_news_view_controller.h"

namespace kalvani {

TopNewsViewController::TopNewsViewController() {
    setTitle(std::string("TopNews"));
}

std::shared_ptr<TopNewsViewController> TopNewsViewController::fromNib() {
    return std::make_shared<TopNewsViewController>();
}

}  // namespace kalvani
