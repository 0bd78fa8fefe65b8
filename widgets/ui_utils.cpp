/*
 * Implements the stateless view, text, image and device helpers declared in ui_utils.h. Most frame
 * setters read the view's current frame, replace one component and write the whole rectangle back
 * through the two private setters below. Class names come from the runtime type name, demangled
 * through the C++ ABI, then stripped of template arguments and namespaces. Text heights are
 * measured against an effectively unlimited height, so only the width shapes the wrapping. Both
 * stretchable-image helpers share one half-size rounding rule for their caps, and the orientation
 * check builds on the tablet query.
 */
#include "widgets/ui_utils.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/foundation/device.h"
#include "platform/graphics/font.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"

namespace kalvani::utils {

using platform::graphics::BitmapPtr;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

namespace {

// Used as the height bound so the measured height depends on the text and width alone.
constexpr float kUnlimitedHeight = std::numeric_limits<float>::max();

// The superview's frame size; zero without a superview.
Size superviewSize(const View& view) {
    auto superview = view.superview();
    return superview ? superview->frame().size : Size{};
}

// Reads the full frame first so the size carries over unchanged into the single setFrame call.
void setFrameOrigin(View& view, float x, float y) {
    Rect frame = view.frame();
    frame.origin = Point{x, y};
    view.setFrame(frame);
}

void setFrameSize(View& view, float width, float height) {
    Rect frame = view.frame();
    frame.size = Size{width, height};
    view.setFrame(frame);
}

// Half of `length`, rounded to the nearest integer with halves away from zero.
int halfRounded(float length) {
    // Example: a width of 25 gives 12.5 and so a cap of 13, while a width of 3 gives 1.5 and so 2.
    return static_cast<int>(std::lround(length / 2));
}

}  // namespace

std::string classNameOf(const std::type_info& type) {
    int status = 0;
    // The demangled buffer is malloc'd by the ABI call, so it is freed below. A non-zero status or
    // a null result falls back to the raw mangled name, and std::free on null does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // The cut at the first '<' happens before the search for '::', so namespaces inside template
    // arguments are never taken for the class's own. For example, "kalvani::Cell<std::string>"
    // becomes "kalvani::Cell" and then "Cell". Without a '<', find gives npos and substr keeps the
    // whole string.
    name = name.substr(0, name.find('<'));
    const auto separator = name.rfind("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

// ---- frame components ----------------------------------------------------------------------

bool visible(const View& view) {
    return !view.isHidden();
}
void setVisible(View& view, bool visible) {
    view.setHidden(!visible);
}

float top(const View& view) {
    return view.frame().origin.y;
}
void setTop(View& view, float value) {
    setFrameOrigin(view, view.frame().origin.x, value);
}

float bottom(const View& view) {
    const Rect frame = view.frame();
    return frame.origin.y + frame.size.height;
}

// Example: with frame y 10 and height 30, a value of 100 with changeHeight gives height 90;
// without it, y becomes 70 and the height stays 30.
void setBottom(View& view, float value, bool changeHeight) {
    const Rect frame = view.frame();
    if (changeHeight) {
        setFrameSize(view, frame.size.width, value - frame.origin.y);
    } else {
        setFrameOrigin(view, frame.origin.x, value - frame.size.height);
    }
}

float left(const View& view) {
    return view.frame().origin.x;
}
void setLeft(View& view, float value) {
    setFrameOrigin(view, value, view.frame().origin.y);
}

float right(const View& view) {
    const Rect frame = view.frame();
    return frame.origin.x + frame.size.width;
}

void setRight(View& view, float value, bool changeWidth) {
    const Rect frame = view.frame();
    if (changeWidth) {
        setFrameSize(view, value - frame.origin.x, frame.size.height);
    } else {
        setFrameOrigin(view, value - frame.size.width, frame.origin.y);
    }
}

float width(const View& view) {
    return view.frame().size.width;
}
void setWidth(View& view, float value) {
    setFrameSize(view, value, view.frame().size.height);
}
float height(const View& view) {
    return view.frame().size.height;
}
void setHeight(View& view, float value) {
    setFrameSize(view, view.frame().size.width, value);
}

Point origin(const View& view) {
    return view.frame().origin;
}
void setOrigin(View& view, Point origin) {
    setFrameOrigin(view, origin.x, origin.y);
}
Size size(const View& view) {
    return view.frame().size;
}
void setSize(View& view, Size size) {
    setFrameSize(view, size.width, size.height);
}

float centerX(const View& view) {
    return view.center().x;
}
void setCenterX(View& view, float value) {
    view.setCenter(Point{value, view.center().y});
}
float centerY(const View& view) {
    return view.center().y;
}
void setCenterY(View& view, float value) {
    view.setCenter(Point{view.center().x, value});
}

float rightOffset(const View& view) {
    const Rect frame = view.frame();
    // Without a superview the parent counts as zero-sized. For example, a view at x 10 with width
    // 50 then has a rightOffset of -60.
    return superviewSize(view).width - frame.origin.x - frame.size.width;
}

// Example: with a superview width of 320, a value of 10 and a frame at x 20 with width 100,
// changeWidth gives width 290; otherwise x becomes 210.
void setRightOffset(View& view, float value, bool changeWidth) {
    const Rect frame = view.frame();
    const float superWidth = superviewSize(view).width;
    if (changeWidth) {
        setFrameSize(view, superWidth - value - frame.origin.x, frame.size.height);
    } else {
        setFrameOrigin(view, superWidth - value - frame.size.width, frame.origin.y);
    }
}

float bottomOffset(const View& view) {
    const Rect frame = view.frame();
    return superviewSize(view).height - frame.origin.y - frame.size.height;
}

void setBottomOffset(View& view, float value, bool changeHeight) {
    const Rect frame = view.frame();
    const float superHeight = superviewSize(view).height;
    if (changeHeight) {
        setFrameSize(view, frame.size.width, superHeight - value - frame.origin.y);
    } else {
        setFrameOrigin(view, frame.origin.x, superHeight - value - frame.size.height);
    }
}

void removeAllSubviews(View& view) {
    // A copy: removing changes the list being walked.
    const std::vector<platform::ui::ViewPtr> subviews = view.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
}

void lineUpSubviews(const std::vector<platform::ui::ViewPtr>& views, float padding) {
    // Views are placed in order, so each one uses its predecessor's already updated bottom and the
    // spacing cascades down the list. A null on either side skips only that pair, and the view
    // after a null then serves as the anchor where it stands.
    for (std::size_t i = 1; i < views.size(); ++i) {
        if (!views[i] || !views[i - 1]) continue;
        setTop(*views[i], bottom(*views[i - 1]) + padding);
    }
}

// ---- text ------------------------------------------------------------------------------------

void heightToFit(platform::ui::Label& label) {
    // The width is taken from the frame at call time, so it must be set first. The measured width
    // is discarded.
    const Size measured = platform::text::sizeWithFont(
        label.text(), label.font(), Size{width(label), kUnlimitedHeight}, label.lineBreakMode());
    setHeight(label, measured.height);
}

float heightWithSystemFont(std::string_view text, float fontSize, float width) {
    return platform::text::sizeWithFont(text, platform::graphics::Font::systemFont(fontSize),
                                        Size{width, kUnlimitedHeight},
                                        platform::graphics::LineBreakMode::TailTruncation)
        .height;
}

// ---- images ----------------------------------------------------------------------------------

BitmapPtr stretchableImageByWidth(const BitmapPtr& image) {
    if (!image) return nullptr;
    return image->stretchableImageWithLeftCapWidth(halfRounded(image->size().width), 0);
}

BitmapPtr stretchableImageByWidthAndHeight(const BitmapPtr& image) {
    if (!image) return nullptr;
    const Size size = image->size();
    return image->stretchableImageWithLeftCapWidth(halfRounded(size.width),
                                                   halfRounded(size.height));
}

BitmapPtr scaleForDimension(const BitmapPtr& image, float dimension) {
    if (!image) return nullptr;
    const Size size = image->size();
    const float smaller = size.width < size.height ? size.width : size.height;
    // A zero side makes the scale infinite, and a zero side times an infinite scale is NaN. The
    // check below rejects both, since NaN fails every comparison. For example, 200x100 with a
    // dimension of 50 gives a scale of 0.5 and a size of 100x50.
    const float scale = dimension / smaller;
    const float newWidth = std::trunc(size.width * scale);
    const float newHeight = std::trunc(size.height * scale);
    // A size that is not a finite positive number of points makes no image.
    if (!(newWidth >= 1 && newHeight >= 1 && std::isfinite(newWidth) && std::isfinite(newHeight))) {
        return nullptr;
    }
    return image->redrawnAtSize(Size{newWidth, newHeight}, 1);
}

// ---- device and orientation ----------------------------------------------------------------

bool landscape() {
    return platform::Device::isLandscape();
}

bool isTabletIdiom() {
    return platform::Device::isTabletIdiom();
}

bool isSupportedOrientation(platform::ui::InterfaceOrientation orientation) {
    // On a phone only PortraitUpsideDown is refused; every other orientation value passes.
    if (isTabletIdiom()) return true;
    return orientation != platform::ui::InterfaceOrientation::PortraitUpsideDown;
}

}  // namespace kalvani::utils
