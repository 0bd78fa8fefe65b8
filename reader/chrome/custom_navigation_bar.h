#pragma once

#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view_controller.h"

namespace kalvani {

// The navigation bar of every reading screen: a bundle bitmap as background (by orientation),
// a centred title label with a fixed font and shadow, and a custom back button titled "Назад".
class CustomNavigationBar : public platform::ui::NavigationBar {
  public:
    CustomNavigationBar();
    explicit CustomNavigationBar(const platform::graphics::Rect& frame);

    void awakeFromNib() override;
    // The background for the status bar's orientation over the whole bar; nothing else.
    void drawRect(const platform::graphics::Rect& rect) override;
    // The base layout, then the title label centred by its own width (rounded left edge).
    void layoutSubviews() override;

    // A new title label over the bar's bounds (grey bold 20, white shadow one point down).
    std::shared_ptr<platform::ui::Label> createCustomTitle() const;
    // A new back button for the orientation: 70 x 31 points, or 70 x 25 with the landscape
    // images on a phone in landscape; a tap sends back().
    std::shared_ptr<platform::ui::Button> createCustomBackButtonForOrientation(
        platform::ui::InterfaceOrientation orientation);
    // A new title label with the item's title becomes its title view; with showBack the item's
    // left button becomes a new back button for the orientation (else it is left as it is).
    void setTitleFromNavigationItem(platform::ui::NavigationItem& item, bool showBack,
                                    platform::ui::InterfaceOrientation orientation);
    // Tells the delegate (its navigation controller) to go back.
    void back();

    const platform::graphics::BitmapPtr& backgroundImage() const { return backgroundImage_; }
    const platform::graphics::BitmapPtr& backgroundImageLandscape() const {
        return backgroundImageLandscape_;
    }
    const std::shared_ptr<platform::ui::Label>& customTitle() const { return customTitle_; }

    std::string className() const override { return "CustomNavigationBar"; }

  private:
    platform::graphics::BitmapPtr backgroundImage_;
    platform::graphics::BitmapPtr backgroundImageLandscape_;
    std::shared_ptr<platform::ui::Label> customTitle_;
};

}  // namespace kalvani
