#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/ui/control.h"

namespace platform::ui {

class ImageView;
class Label;

enum class ButtonType {
    Custom = 0,
    RoundedRect,
    DetailDisclosure,
    InfoLight,
    InfoDark,
    ContactAdd
};

// A control that shows a title and images for each state and sends TouchUpInside when tapped.
//
// Per-state values (title, title colour, title shadow colour, image, background image) are
// looked up by the exact state bits and fall back to the normal state's value when that state
// has none of its own (highlighted | selected falls back to normal, not to selected). The
// current state is the control's state() bits. A custom button's title is white, bold 15.
//
// A disabled button is drawn dimmed where it has no look of its own for the disabled state: its
// image and background image (while adjustsImageWhenDisabled) and its title colour show at 40%.
class Button : public Control {
  public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);

    Button();
    explicit Button(const Rect& frame);

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state);
    std::optional<Color> titleColorForState(unsigned state) const;
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage(graphics::BitmapPtr image, unsigned state);
    graphics::BitmapPtr imageForState(unsigned state) const;
    void setBackgroundImage(graphics::BitmapPtr image, unsigned state);
    graphics::BitmapPtr backgroundImageForState(unsigned state) const;

    // Values for the current state.
    std::optional<std::string> currentTitle() const;
    std::optional<Color> currentTitleColor() const;
    graphics::BitmapPtr currentImage() const;
    graphics::BitmapPtr currentBackgroundImage() const;

    // The label and image view that show the title and the image (made on first use).
    const std::shared_ptr<Label>& titleLabel();
    const std::shared_ptr<ImageView>& imageView();
    // The title font (the title label's font).
    const graphics::Font& font() const;
    void setFont(const graphics::Font& font);

    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts) {
        adjustsImageWhenDisabled_ = adjusts;
        refresh();
    }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }

    // The image (or background image when larger) and the title side by side, plus the
    // content insets.
    Size sizeThatFits(Size size) const override;
    // Places the background, the image and the title (centred, image left of the title).
    void layoutSubviews() override;
    // The background image stretched over the bounds.
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UIButton"; }
    std::string description() const override;

  protected:
    void stateDidChange() override;

  private:
    template <class T>
    using PerState = std::map<unsigned, T>;
    template <class T>
    static const T* lookup(const PerState<T>& values, unsigned state);
    void refresh();
    // Disabled, with images to be dimmed.
    bool dimsImages() const;
    Size titleSize() const;

    ButtonType type_ = ButtonType::Custom;
    PerState<std::string> titles_;  // a stored nullopt is "no title": not kept
    PerState<Color> titleColors_;
    PerState<Color> titleShadowColors_;
    PerState<graphics::BitmapPtr> images_;
    PerState<graphics::BitmapPtr> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentEdgeInsets_;
    EdgeInsets titleEdgeInsets_;
    EdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace platform::ui
