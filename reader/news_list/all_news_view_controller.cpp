#include "reader/news_list/all_news_view_controller.h"

namespace kalvani {

AllNewsViewController::AllNewsViewController() {
    setTitle(std::string("AllNews"));
}

std::shared_ptr<AllNewsViewController> AllNewsViewController::fromNib() {
    return std::make_shared<AllNewsViewController>();
}

}  // namespace kalvani
