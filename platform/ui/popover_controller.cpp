/*
 * Shows a content controller in a panel placed next to an anchor rectangle, with a full-window
 * dimming view behind it that turns a tap into tapOutside. presentPopoverFromRect stores the
 * anchor in window coordinates, adds both views, lays out the panel and begins the content's
 * appearance transition. layoutPanel chooses the arrow direction and the panel frame.
 * dismissPopoverAnimated removes the views and runs the disappearance transition. A process-wide
 * list of weak pointers records shown popovers; dismissal and the destructor both remove this one
 * from it.
 */
#include "platform/ui/popover_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/exception.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

constexpr unsigned kPopoverFlexibleSize =
    Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight;

// The entries are weak so that listing a popover never keeps it alive.
std::vector<std::weak_ptr<PopoverController>>& registry() {
    // Never destroyed: a popover still shown when the process ends goes with the application's
    // objects, after the other statics are gone, and still unregisters.
    static auto* popovers = new std::vector<std::weak_ptr<PopoverController>>();
    return *popovers;
}

void unregister(const PopoverController* popover) {
    auto& popovers = registry();
    // Expired entries are pruned as well. In the destructor this popover can no longer be locked,
    // so its own entry leaves through the expired test.
    popovers.erase(std::remove_if(popovers.begin(), popovers.end(),
                                  [popover](const std::weak_ptr<PopoverController>& entry) {
                                      auto strong = entry.lock();
                                      return !strong || strong.get() == popover;
                                  }),
                   popovers.end());
}

float clampTo(float value, float low, float high) {
    // When the window is smaller than the panel plus its margins, high falls below low and low
    // wins; std::clamp requires low <= high. Example: clampTo(5, 18, 10) gives 18.
    return high < low ? low : std::clamp(value, low, high);
}

}  // namespace

// The panel's frame and the arrow pointing at the anchor, as the platform draws them: a dark
// frame with round corners around the content, and the arrow from its outer edge to the anchor.
const Color kPanelFrame = Color::fromWhite(0.16f);
constexpr float kPanelBorder = 1;
constexpr float kFrameWidth = 8;
constexpr float kFrameRadius = 8;
constexpr float kArrowDepth = 12;
constexpr float kArrowHalfWidth = 13;
// How far the frame keeps from the window's edges.
constexpr float kLayoutMargin = 10;

// The panel that holds the content's view (its bounds are the content's). Outside its bounds
// it draws the frame around the content and the arrow that points at the anchor; a touch on
// the frame belongs to the popover.
class PopoverController::PanelView : public View {
  public:
    explicit PanelView(const Rect& frame) : View(frame) {
        layer()->setBorderWidth(kPanelBorder);
        layer()->setBorderColor(kPanelFrame);
        setBackgroundColor(kPanelFrame);
    }

    bool pointInside(Point point) const override {
        // The hit area includes the frame outside the bounds. Example: with bounds 0,0,100,50, x
        // is accepted from -8 up to just below 108.
        const Rect outer = bounds().insetBy(-kFrameWidth, -kFrameWidth);
        return point.x >= outer.minX() && point.x < outer.maxX() && point.y >= outer.minY() &&
               point.y < outer.maxY();
    }

    // The arrow's direction and where its tip points, in window coordinates.
    void setArrow(unsigned direction, Point tip) {
        direction_ = direction;
        tip_ = tip;
        setNeedsDisplay();
    }

    void drawRect(const Rect&) override {
        auto context = graphics::GraphicsContext::current();
        if (!context || direction_ == PopoverArrowDirection::Unknown) return;
        const Rect own = bounds().insetBy(-kFrameWidth, -kFrameWidth);
        // tip_ is stored in window coordinates and is turned into the panel's own coordinates
        // here, so the arrow follows the panel wherever its frame lands.
        const Point tip = convertPointFromView(tip_, nullptr);
        // The arrow stays clear of the round corners.
        const auto along = [](float value, float low, float high) {
            // Keeps the arrow's centre 21 points (radius plus half width) from each end of the
            // frame side. Example: with the frame running from x -8 to 108, the centre is held
            // between 13 and 87.
            return clampTo(value, low + kFrameRadius + kArrowHalfWidth,
                           high - kFrameRadius - kArrowHalfWidth);
        };
        context->setFillColor(kPanelFrame);
        context->beginPath();
        // The rounded frame is filled as its own path first. The arrow triangle is filled after
        // it, on top.
        context->addPath(graphics::Path::roundedRect(own, kFrameRadius));
        context->fillPath();
        context->beginPath();
        if (direction_ == PopoverArrowDirection::Down || direction_ == PopoverArrowDirection::Up) {
            const float x = along(tip.x, own.minX(), own.maxX());
            // A Down arrow grows from the bottom edge and an Up arrow from the top edge, 12 points
            // beyond that edge in either case.
            const float base = direction_ == PopoverArrowDirection::Down ? own.maxY() : own.minY();
            const float point =
                direction_ == PopoverArrowDirection::Down ? base + kArrowDepth : base - kArrowDepth;
            context->moveToPoint(x - kArrowHalfWidth, base);
            context->addLineToPoint(x, point);
            context->addLineToPoint(x + kArrowHalfWidth, base);
        } else {
            const float y = along(tip.y, own.minY(), own.maxY());
            const float base = direction_ == PopoverArrowDirection::Right ? own.maxX() : own.minX();
            const float point = direction_ == PopoverArrowDirection::Right ? base + kArrowDepth
                                                                           : base - kArrowDepth;
            context->moveToPoint(base, y - kArrowHalfWidth);
            context->addLineToPoint(point, y);
            context->addLineToPoint(base, y + kArrowHalfWidth);
        }
        context->closePath();
        context->fillPath();
    }

    std::string className() const override { return "UIPopoverView"; }

  private:
    // Stays Unknown until layoutPanel calls setArrow, and drawRect draws nothing while it is
    // Unknown.
    unsigned direction_ = PopoverArrowDirection::Unknown;
    Point tip_;
};

// The transparent layer over the rest of the window: a tap on it is a tap outside the popover.
class PopoverController::DimmingView : public View {
  public:
    DimmingView(std::weak_ptr<PopoverController> popover, const Rect& frame)
        : View(frame), popover_(std::move(popover)) {}

    bool touchesBegan(const TouchList&) override { return true; }
    bool touchesEnded(const TouchList&) override {
        // The weak pointer means the dimming view never keeps the popover alive; a tap after the
        // popover is gone does nothing.
        if (auto popover = popover_.lock()) popover->tapOutside();
        return true;
    }
    std::string className() const override { return "UIDimmingView"; }

  private:
    std::weak_ptr<PopoverController> popover_;
};

PopoverController::PopoverController(std::shared_ptr<ViewController> contentViewController)
    : content_(std::move(contentViewController)) {}

PopoverController::~PopoverController() {
    // A popover dropped while shown leaves the list and the window, and its content's role is
    // reset only if it was still visible.
    unregister(this);
    takeDownViews();
    if (visible_ && content_) content_->windowRole_ = ViewController::WindowRole::None;
}

void PopoverController::takeDownViews() {
    // The views are removed from the window before the pointers are cleared, so they leave it even
    // if other code still holds them.
    if (panel_) panel_->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
    panel_ = nullptr;
    dimming_ = nullptr;
}

Size PopoverController::popoverContentSize() const {
    // An explicit size wins, then the content's own size. The fixed fallback applies only when
    // there is no content controller.
    if (contentSize_) return *contentSize_;
    if (content_) return content_->contentSizeForViewInPopover();
    return Size{320, 1100};
}

void PopoverController::layoutPanel() {
    if (!panel_) return;
    auto window = panel_->window();
    if (!window) return;
    const Rect area = window->bounds();
    const Size size = popoverContentSize();
    const Rect& a = anchorRect_;

    struct Candidate {
        unsigned direction;
        Rect frame;
        bool fits;
    };
    // The content stands off the anchor by the arrow and the frame, and the frame keeps off the
    // window's edges.
    const float off = kArrowDepth + kFrameWidth;
    // edge is 18 points: the 10-point margin plus the 8-point frame.
    const float edge = kLayoutMargin + kFrameWidth;
    // Example: anchor x 100..140, y 400..420, content 200x100 in a 768x1024 window. Down gives
    // frame x 20, y 400-20-100 = 280, which fits because 280 >= 18.
    const Candidate candidates[] = {
        {PopoverArrowDirection::Down,
         Rect(a.midX() - size.width / 2, a.minY() - off - size.height, size.width, size.height),
         a.minY() - off - size.height >= area.minY() + edge},
        {PopoverArrowDirection::Up,
         Rect(a.midX() - size.width / 2, a.maxY() + off, size.width, size.height),
         a.maxY() + off + size.height <= area.maxY() - edge},
        {PopoverArrowDirection::Right,
         Rect(a.minX() - off - size.width, a.midY() - size.height / 2, size.width, size.height),
         a.minX() - off - size.width >= area.minX() + edge},
        {PopoverArrowDirection::Left,
         Rect(a.maxX() + off, a.midY() - size.height / 2, size.width, size.height),
         a.maxX() + off + size.width <= area.maxX() - edge},
    };
    const Candidate* chosen = nullptr;
    for (const auto& candidate : candidates) {
        if ((arrowDirections_ & candidate.direction) && candidate.fits) {
            chosen = &candidate;
            break;
        }
    }
    // When no allowed direction fits, the first allowed one is used anyway, and the clamping below
    // pulls its frame back into the window.
    if (!chosen) {
        for (const auto& candidate : candidates) {
            if (arrowDirections_ & candidate.direction) {
                chosen = &candidate;
                break;
            }
        }
    }
    // Reached only when no bit of arrowDirections_ names a direction, for example a value of 16;
    // the arrow then points down.
    if (!chosen) chosen = &candidates[0];
    arrowDirection_ = chosen->direction;
    Rect frame = chosen->frame;
    // Clamping keeps the frame 18 points inside each window edge and rounds to whole points.
    // Example: x -30 becomes 18, while the 20 from the example above stays.
    frame.origin.x =
        std::round(clampTo(frame.origin.x, area.minX() + edge, area.maxX() - edge - size.width));
    frame.origin.y =
        std::round(clampTo(frame.origin.y, area.minY() + edge, area.maxY() - edge - size.height));
    panel_->setFrame(frame);
    // The arrow points at the middle of the anchor's facing edge.
    Point tip{a.midX(), a.minY()};
    if (arrowDirection_ == PopoverArrowDirection::Up) tip = {a.midX(), a.maxY()};
    if (arrowDirection_ == PopoverArrowDirection::Right) tip = {a.minX(), a.midY()};
    if (arrowDirection_ == PopoverArrowDirection::Left) tip = {a.maxX(), a.midY()};
    // panel_ is only ever created as a PanelView, in presentPopoverFromRect.
    static_cast<PanelView&>(*panel_).setArrow(arrowDirection_, tip);
}

void PopoverController::presentPopoverFromRect(const Rect& rect, const ViewPtr& view,
                                               unsigned arrowDirections, bool animated) {
    auto window = view ? view->window() : nullptr;
    // The exception is thrown before any state changes, so a failed presentation leaves the
    // popover as it was.
    if (!window) {
        throw Exception("NSInternalInconsistencyException",
                        "Popovers cannot be presented from a view which does not have a window.");
    }
    // Needs the popover to be owned by a shared_ptr: since C++17 shared_from_this throws
    // std::bad_weak_ptr otherwise. The list and the dimming view take weak pointers from self.
    auto self = shared_from_this();
    ViewController::flushTransition(transition_);
    // The anchor is converted once, so if the view moves later the popover does not follow until
    // it is presented again.
    anchorRect_ = view->convertRectToView(rect, nullptr);
    anchorView_ = view;
    arrowDirections_ = arrowDirections == PopoverArrowDirection::Unknown
                           ? PopoverArrowDirection::Any
                           : arrowDirections;
    // Re-presenting re-adds the views only when the anchor is in another window, then lays them
    // out again. No appearance calls are made and the animated flags stay as they were.
    if (visible_) {
        if (panel_ && panel_->window() != window) {
            window->addSubview(dimming_);
            window->addSubview(panel_);
        }
        layoutPanel();
        return;
    }
    visible_ = true;
    presentedAnimated_ = animated;
    // Entries are appended on presentation, which gives visiblePopovers its oldest-first order.
    registry().push_back(self);

    // The dimming view is added before the panel, so the panel lies above it and receives touches
    // on itself and its frame.
    dimming_ = std::make_shared<DimmingView>(self, window->bounds());
    dimming_->setAutoresizingMask(kPopoverFlexibleSize);
    // The panel starts with a zero frame because layoutPanel needs it to be in a window already.
    panel_ = std::make_shared<PanelView>(Rect(0, 0, 0, 0));
    window->addSubview(dimming_);
    window->addSubview(panel_);
    layoutPanel();

    if (content_) {
        content_->windowRole_ = ViewController::WindowRole::PopoverContent;
        content_->orientation_ = statusBarInterfaceOrientation();
        const ViewPtr& contentView = content_->view();
        content_->beginAppearanceTransition(true, animated);
        // The content view is sized after layoutPanel, so it takes the panel's final bounds and
        // then follows them through its mask.
        contentView->setFrame(panel_->bounds());
        contentView->setAutoresizingMask(kPopoverFlexibleSize);
        panel_->addSubview(contentView);
    }
    // A pending completion holds the content only weakly, so it never keeps the content alive.
    std::weak_ptr<ViewController> weakContent = content_;
    ViewController::completeTransition(
        transition_,
        [weakContent] {
            if (auto content = weakContent.lock()) content->endAppearanceTransition();
        },
        animated, kModalTransitionDuration);
}

void PopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item,
                                                        unsigned arrowDirections, bool animated) {
    ViewPtr view = item ? item->barView() : nullptr;
    presentPopoverFromRect(view ? view->bounds() : Rect(), view, arrowDirections, animated);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!visible_) return;
    // Keeps the popover alive for the rest of this call even if the last owner lets go of it
    // during the call.
    auto self = weak_from_this().lock();
    ViewController::flushTransition(transition_);
    visible_ = false;
    dismissedAnimated_ = animated;
    unregister(this);
    takeDownViews();
    // A local copy, so the transition below still has the content even if content_ changes during
    // the appearance calls.
    std::shared_ptr<ViewController> content = content_;
    if (!content) return;
    content->windowRole_ = ViewController::WindowRole::None;
    content->beginAppearanceTransition(false, animated);
    std::weak_ptr<ViewController> weakContent = content;
    ViewController::completeTransition(
        transition_,
        [weakContent] {
            if (auto controller = weakContent.lock()) controller->endAppearanceTransition();
        },
        animated, kModalTransitionDuration);
}

void PopoverController::tapOutside() {
    // The delegate may drop the last reference, so the popover is kept alive until this call
    // returns.
    auto self = weak_from_this().lock();
    if (!visible_) return;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->popoverControllerShouldDismissPopover(*this)) return;
    dismissPopoverAnimated(true);
    // The delegate is told only about a dismissal that tapOutside itself started.
    if (delegate) delegate->popoverControllerDidDismissPopover(*this);
}

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() {
    std::vector<std::shared_ptr<PopoverController>> result;
    for (const auto& entry : registry()) {
        // Entries for popovers that were dismissed but still exist are skipped by the visible_
        // check.
        if (auto popover = entry.lock(); popover && popover->visible_) result.push_back(popover);
    }
    return result;
}

}  // namespace platform::ui
