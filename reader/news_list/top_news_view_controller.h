#pragma once

#include <memory>

#include "reader/chrome/custom_view_controller.h"

namespace kalvani {

// The TopNews list of the phone (a first form: the list itself replaces it).
class TopNewsViewController : public CustomViewController {
  public:
    TopNewsViewController();
    static std::shared_ptr<TopNewsViewController> fromNib();
};

}  // namespace kalvani
