#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace kalvani {

// The button bar at the bottom of an article page: add to favourites or (filled) remove from
// them, the font size, sharing. The buttons fire the page's actions (connected by the interface
// file); the bar only shows and hides them.
class BottomPanel : public platform::ui::View {
  public:
    BottomPanel() = default;

    const std::shared_ptr<platform::ui::Button>& favoriteButton() const { return favoriteButton_; }
    const std::shared_ptr<platform::ui::Button>& favoriteFullButton() const {
        return favoriteFullButton_;
    }
    const std::shared_ptr<platform::ui::Button>& fontButton() const { return fontButton_; }
    const std::shared_ptr<platform::ui::Button>& shareButton() const { return shareButton_; }
    void setFavoriteButton(std::shared_ptr<platform::ui::Button> button) {
        favoriteButton_ = std::move(button);
    }
    void setFavoriteFullButton(std::shared_ptr<platform::ui::Button> button) {
        favoriteFullButton_ = std::move(button);
    }
    void setFontButton(std::shared_ptr<platform::ui::Button> button) {
        fontButton_ = std::move(button);
    }
    void setShareButton(std::shared_ptr<platform::ui::Button> button) {
        shareButton_ = std::move(button);
    }

    // Not a favourite yet.
    void awakeFromNib() override;
    // Exactly one of the two favourite buttons shows: the filled one for a favourite.
    void setFavorite(bool favorite);
    // The font button shows only while the article is in front.
    void setFontButtonEnabled(bool enabled);

    std::string className() const override { return "BottomPanel"; }

  private:
    std::shared_ptr<platform::ui::Button> favoriteButton_;
    std::shared_ptr<platform::ui::Button> favoriteFullButton_;
    std::shared_ptr<platform::ui::Button> fontButton_;
    std::shared_ptr<platform::ui::Button> shareButton_;
};

}  // namespace kalvani
