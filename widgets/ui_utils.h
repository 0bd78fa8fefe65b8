#pragma once

// Helpers over the screen toolkit that every screen uses: loading a view or a controller from
// the interface file named after its class, reading and changing one component of a view's
// frame at a time, measuring text for labels, making stretchable and rescaled images, and the
// device questions (landscape, tablet, supported orientation). They keep no state and run on
// the main thread. The table and web-view helpers are in table_utils.h and web_view_utils.h.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Label;
}

namespace kalvani::utils {

// ---- loading from interface files --------------------------------------------------------
//
// An interface file of a class is named exactly like the class, without its namespaces
// ("NewsCell" for kalvani::NewsCell).

// The class name of a type, without namespaces or template arguments.
std::string classNameOf(const std::type_info& type);
template <class T>
std::string classNameOf() {
    return classNameOf(typeid(T));
}

// Views: loads the interface file `name` with `owner` (empty: none) and answers its first
// top-level object as T (nullptr when it is not a T). A name that is not registered throws
// platform::Exception ("NSInternalInconsistencyException").
template <class T = platform::ui::View>
std::shared_ptr<T> fromNib(const std::string& name, const platform::ui::InterfaceObject& owner) {
    return platform::ui::InterfaceFileRegistry::shared().loadFirst<T>(name, owner);
}

// Views: fromNib with the class's own name.
template <class T>
std::shared_ptr<T> fromNibWithOwner(const platform::ui::InterfaceObject& owner) {
    static_assert(std::is_base_of_v<platform::ui::View, T>, "fromNibWithOwner loads views");
    return fromNib<T>(classNameOf<T>(), owner);
}

// Controllers: a new controller of class T initialised with the interface file `name` (T is
// constructible from std::optional<std::string>, as ViewController is). The file is loaded
// when the controller's view is first asked for.
template <class T>
requires std::is_base_of_v<platform::ui::ViewController, T> std::shared_ptr<T> fromNib(
    const std::string& name) {
    return std::make_shared<T>(std::optional<std::string>(name));
}

// A view loaded from its class's file with no owner, or a controller initialised with its
// class's file.
template <class T>
std::shared_ptr<T> fromNib() {
    if constexpr (std::is_base_of_v<platform::ui::ViewController, T>) {
        return fromNib<T>(classNameOf<T>());
    } else {
        return fromNibWithOwner<T>(platform::ui::InterfaceObject());
    }
}

// ---- frame components ----------------------------------------------------------------------
//
// Each reads or writes one component of the view's frame (its rectangle in the superview's
// coordinates), or of its centre, and keeps the others.

// Whether the view is not hidden / hides it when `visible` is false.
bool visible(const platform::ui::View& view);
void setVisible(platform::ui::View& view, bool visible);

// Frame y / moves the view to that y.
float top(const platform::ui::View& view);
void setTop(platform::ui::View& view, float value);
// Frame y plus height. With changeHeight the top stays and the height becomes value - y;
// otherwise the view moves so that its bottom is at value.
float bottom(const platform::ui::View& view);
void setBottom(platform::ui::View& view, float value, bool changeHeight = false);

// Frame x / moves the view to that x.
float left(const platform::ui::View& view);
void setLeft(platform::ui::View& view, float value);
// Frame x plus width. With changeWidth the left edge stays and the width becomes value - x;
// otherwise the view moves so that its right edge is at value.
float right(const platform::ui::View& view);
void setRight(platform::ui::View& view, float value, bool changeWidth = false);

float width(const platform::ui::View& view);
void setWidth(platform::ui::View& view, float value);
float height(const platform::ui::View& view);
void setHeight(platform::ui::View& view, float value);

platform::graphics::Point origin(const platform::ui::View& view);
void setOrigin(platform::ui::View& view, platform::graphics::Point origin);
platform::graphics::Size size(const platform::ui::View& view);
void setSize(platform::ui::View& view, platform::graphics::Size size);

// The centre's x / y; setting one keeps the other.
float centerX(const platform::ui::View& view);
void setCenterX(platform::ui::View& view, float value);
float centerY(const platform::ui::View& view);
void setCenterY(platform::ui::View& view, float value);

// The gap between the view's right edge and its superview's: superview frame width - left -
// width (a view without a superview counts its width as 0). Setting it moves the view, or with
// changeWidth keeps the left edge and changes the width.
float rightOffset(const platform::ui::View& view);
void setRightOffset(platform::ui::View& view, float value, bool changeWidth = false);
// The gap below the view: superview frame height - top - height (0 without a superview).
// Setting it moves the view, or with changeHeight keeps the top and changes the height.
float bottomOffset(const platform::ui::View& view);
void setBottomOffset(platform::ui::View& view, float value, bool changeHeight = false);

// Removes every subview, going through the list as it was when the call began.
void removeAllSubviews(platform::ui::View& view);
// Every view after the first gets its top set to the previous view's bottom plus `padding`;
// the first stays where it is.
void lineUpSubviews(const std::vector<platform::ui::ViewPtr>& views, float padding);

// ---- text ------------------------------------------------------------------------------------

// Sets the label's frame height to the height of its text in its font at its frame width, with
// its own line-break mode and unlimited height; origin and width stay.
void heightToFit(platform::ui::Label& label);

// The height of `text` in the system font of `fontSize`, wrapped within `width` with unlimited
// height and tail truncation (which then measures like word wrap). The empty text is 0 high.
float heightWithSystemFont(std::string_view text, float fontSize, float width);

// ---- images ----------------------------------------------------------------------------------
//
// Each answers nullptr for a null image.

// A stretchable copy with left cap width = half the width rounded (halves away from zero) and
// top cap height 0.
platform::graphics::BitmapPtr stretchableImageByWidth(const platform::graphics::BitmapPtr& image);
// The same with top cap height = half the height, rounded the same way.
platform::graphics::BitmapPtr stretchableImageByWidthAndHeight(
    const platform::graphics::BitmapPtr& image);
// The image redrawn (scale 1) so that its smaller side (the height when the sides are equal)
// equals `dimension`: both sides times dimension / smaller side, truncated to whole points.
// nullptr when the new size is empty.
platform::graphics::BitmapPtr scaleForDimension(const platform::graphics::BitmapPtr& image,
                                                float dimension);

// ---- device and orientation ----------------------------------------------------------------

// Whether the status bar shows a landscape orientation (3 landscape right or 4 landscape left).
bool landscape();
// Whether the device is a tablet (decided once per process).
bool isTabletIdiom();
// Whether a screen turns to `orientation`: a tablet takes every orientation, a phone all but
// portrait upside down.
bool isSupportedOrientation(platform::ui::InterfaceOrientation orientation);

}  // namespace kalvani::utils
