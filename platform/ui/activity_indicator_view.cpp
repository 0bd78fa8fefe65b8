/*
 * Keeps an activity indicator's visibility in step with its animating flag: it starts hidden and
 * ignores touches, and starting or stopping shows or hides it only while hidesWhenStopped_ is set.
 * Changing the style resizes the frame to that style's fixed size and keeps its origin.
 */
#include "platform/ui/activity_indicator_view.h"

namespace platform::ui {

Size ActivityIndicatorView::sizeForStyle(ActivityIndicatorViewStyle style) {
    // WhiteLarge is 37 by 37; every other style is 20 by 20.
    return style == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(Point{}, sizeForStyle(style))), style_(style) {
    setHidden(true);
    setUserInteractionEnabled(false);
}

// Keeps the given frame's size until a style is set.
ActivityIndicatorView::ActivityIndicatorView(const Rect& frame)
    : View(frame), style_(ActivityIndicatorViewStyle::White) {
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    setFrame(Rect(frame().origin, sizeForStyle(style)));
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating the view stays shown; a stopped view is hidden or shown at once to match.
    if (!animating_) setHidden(hides);
}

// The offered size is ignored; only the style decides.
Size ActivityIndicatorView::sizeThatFits(Size) const {
    return sizeForStyle(style_);
}

std::string ActivityIndicatorView::description() const {
    return describe(animating_ ? "animating" : "stopped");
}

}  // namespace platform::ui
