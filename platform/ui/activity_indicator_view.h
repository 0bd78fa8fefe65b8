#pragma once

#include <optional>

#include "platform/ui/view.h"

namespace platform::ui {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// A spinner. It spins between startAnimating and stopAnimating; with hidesWhenStopped (the
// default) it is hidden while stopped, including before the first start.
class ActivityIndicatorView : public View {
  public:
    explicit ActivityIndicatorView(
        ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    explicit ActivityIndicatorView(const Rect& frame);

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    // Resizes the view to the style's size (37 points large, 20 points otherwise).
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> color) { color_ = color; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    Size sizeThatFits(Size size) const override;
    std::string className() const override { return "UIActivityIndicatorView"; }
    std::string description() const override;

  private:
    static Size sizeForStyle(ActivityIndicatorViewStyle style);

    ActivityIndicatorViewStyle style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

using ActivityIndicatorViewPtr = std::shared_ptr<ActivityIndicatorView>;

}  // namespace platform::ui
