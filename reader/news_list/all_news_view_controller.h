#pragma once

#include <memory>

#include "reader/chrome/custom_view_controller.h"

namespace kalvani {

// The AllNews list of the phone (a first form: the list itself replaces it).
class AllNewsViewController : public CustomViewController {
  public:
    AllNewsViewController();
    static std::shared_ptr<AllNewsViewController> fromNib();
};

}  // namespace kalvani
