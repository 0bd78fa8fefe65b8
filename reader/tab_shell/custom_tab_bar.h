#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/view.h"

namespace kalvani {

// Told which tab the user chose, or that the selected button was tapped again.
class CustomTabBarDelegate {
  public:
    virtual ~CustomTabBarDelegate() = default;
    virtual void customTabBarDidSelectMain() = 0;
    virtual void customTabBarDidSelectNews() = 0;
    virtual void customTabBarDidSelectFavorite() = 0;
    virtual void customTabBarDidSelectLive() = 0;
    virtual void customTabBarSecondTap() = 0;
};

// The phone's own tab bar, laid over the hidden system bar: four image-and-title buttons (top
// news, all news, favourites, Live) with one-point image separators between them. Exactly one
// button is selected: the current tab. Loaded from its interface file "CustomTabBar".
class CustomTabBar : public platform::ui::View, public platform::ui::OutletReceiver {
  public:
    CustomTabBar();

    std::shared_ptr<CustomTabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomTabBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // buttonMain, buttonNews, buttonFavorite, buttonLive: a button's index is its tab.
    std::vector<std::shared_ptr<platform::ui::Button>> buttons() const;
    // Selects exactly that button (by identity) and clears every highlight.
    void setSelected(const platform::ui::Button* button);
    void setSelectedIndex(int index);

    // The buttons' actions: a tap chooses the button (or is a second tap on the selected one);
    // a touch that ends or is dragged clears the highlight.
    void buttonSelected(platform::ui::Button& button);
    void buttonTouchUp(platform::ui::Button& button);
    void buttonDragged(platform::ui::Button& button);

    // Four equal buttons between 6-point margins and the separators, insets by orientation.
    void layoutSubviews() override;
    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;
    std::string className() const override { return "CustomTabBar"; }
    platform::ui::ScreenRole screenRole() const override {
        return platform::ui::ScreenRole::TabBar;
    }

    std::shared_ptr<platform::ui::Button> buttonMain, buttonNews, buttonFavorite, buttonLive;
    std::shared_ptr<platform::ui::ImageView> separator1, separator2, separator3;

  private:
    std::weak_ptr<CustomTabBarDelegate> delegate_;
};

}  // namespace kalvani
