#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/graphics/color.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"

namespace kalvani {

// Pieces that the interface files of the settings screen's popups share, so that they look
// alike: the bar at their top and their text styles.

// The height of a popup's bar.
inline constexpr float kPopupBarHeight = 44;
// Popups are drawn for the phone's screen under the status bar and resize with their screen.
inline constexpr float kPopupWidth = 320;
inline constexpr float kPopupHeight = 460;

// The popups' background.
inline const platform::graphics::Color kPopupPaper =
    platform::graphics::Color::fromBytes(247, 247, 245);

// The bar at the top of a popup: it stands for the screen's navigation bar while the popup
// covers the screen.
class PopupBar : public platform::ui::View {
  public:
    using View::View;
    platform::ui::ScreenRole screenRole() const override {
        return platform::ui::ScreenRole::NavigationBar;
    }
    std::string className() const override { return "PopupBar"; }
};

// The bar at the top of a popup, as wide as the popup: the navigation bar's picture behind it
// (answered too), the title in the middle, and the back button "Назад" on the left, whose tap
// runs `back`.
std::pair<std::shared_ptr<PopupBar>, std::shared_ptr<platform::ui::ImageView>> makePopupBar(
    platform::ui::InterfaceLoadContext& context, const std::string& title,
    std::function<void()> back);

// The popup of an interface file: a full-size, paper-coloured view (the file's top-level
// object) with its bar, whose back button runs the popup's `back`. Answers the bar's picture
// too.
template <class Popup>
std::pair<std::shared_ptr<Popup>, std::shared_ptr<platform::ui::ImageView>> makePopup(
    platform::ui::InterfaceLoadContext& context, const std::string& title) {
    auto popup = context.makeTopLevel<Popup>();
    popup->setFrame(platform::graphics::Rect(0, 0, kPopupWidth, kPopupHeight));
    popup->setBackgroundColor(kPopupPaper);
    popup->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                               platform::ui::Autoresizing::FlexibleHeight);
    std::weak_ptr<Popup> weak = popup;
    auto [bar, picture] = makePopupBar(context, title, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    popup->addSubview(bar);
    return {popup, picture};
}

// A label of the popups' body text (wrapping, dark grey on clear).
std::shared_ptr<platform::ui::Label> makePopupText(platform::ui::InterfaceLoadContext& context,
                                                   const platform::graphics::Rect& frame,
                                                   const std::string& text, float fontSize = 14);
// A label that opens something on a tap (the link colour; touches on).
std::shared_ptr<platform::ui::Label> makePopupLink(platform::ui::InterfaceLoadContext& context,
                                                   const platform::graphics::Rect& frame,
                                                   const std::string& text);
// A small bold heading.
std::shared_ptr<platform::ui::Label> makePopupHeading(platform::ui::InterfaceLoadContext& context,
                                                      const platform::graphics::Rect& frame,
                                                      const std::string& text);

}  // namespace kalvani
