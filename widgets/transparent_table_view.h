#pragma once

#include "platform/ui/table_view.h"

namespace kalvani {

// A table without a background: when it wakes from its interface file it drops its background
// view, takes the clear colour and stops being opaque.
class TransparentTableView : public platform::ui::TableView {
  public:
    using TableView::TableView;

    void awakeFromNib() override;

    std::string className() const override { return "TransparentTableView"; }
};

}  // namespace kalvani
