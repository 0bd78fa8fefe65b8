#pragma once

#include <memory>

#include "reader/chrome/custom_view_controller.h"

namespace kalvani {

// The FavoriteNews list of the phone (a first form: the list itself replaces it).
class FavoriteNewsViewController : public CustomViewController {
  public:
    FavoriteNewsViewController();
    static std::shared_ptr<FavoriteNewsViewController> fromNib();
};

}  // namespace kalvani
