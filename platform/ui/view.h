#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {
class Layer;
class GraphicsContext;
}  // namespace platform::graphics

namespace platform::ui {

class GestureRecognizer;
class Touch;
class ViewController;
class Window;

using graphics::AffineTransform;
using graphics::Color;
using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// The six flexibilities of a view's autoresizing mask; combine with `|`.
struct Autoresizing {
    enum : unsigned {
        None = 0,
        FlexibleLeftMargin = 1u << 0,
        FlexibleWidth = 1u << 1,
        FlexibleRightMargin = 1u << 2,
        FlexibleTopMargin = 1u << 3,
        FlexibleHeight = 1u << 4,
        FlexibleBottomMargin = 1u << 5,
        FlexibleAll = FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin | FlexibleTopMargin |
                      FlexibleHeight | FlexibleBottomMargin,
    };
};

// How a view's content (an image view's image, say) fits its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The part of a screen a view stands for, as the simulator groups what it prints and draws.
enum class ScreenRole {
    Unspecified,    // content, or whatever its superviews are
    NavigationBar,  // a bar at the top with the title and the navigation buttons
    TabBar,         // a bar at the bottom that switches between sections
};

// The touches of one event, as the driver delivers them.
using TouchList = std::vector<std::shared_ptr<Touch>>;

// A rectangle on screen in a tree of views.
//
// Geometry: `frame` is the rectangle in the superview's coordinates (points, y down); `bounds`
// is the view's own coordinate space (its origin is the point shown at the top-left corner, a
// scroll view's content offset); `center` is the middle of the frame. Setting the frame keeps
// the bounds origin; setting the bounds keeps the center. A frame set is read back exactly.
//
// Each view has a layer (platform/graphics/layer.h) that follows the view: frame, bounds,
// hidden, alpha, background colour and clipping are copied onto it, the layer tree mirrors the
// subview order, and the view draws its own content (drawRect) when the layer renders.
//
// Views are held by std::shared_ptr (make them with std::make_shared); a superview owns its
// subviews, the link to the superview is weak. Main thread only.
class View : public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- Geometry ---
    Rect frame() const;
    // A size change autoresizes the subviews and asks for a layout pass.
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);
    // Stored and read back; it does not change the frame or hit-testing.
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform) { transform_ = transform; }

    // --- Appearance ---
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    float alpha() const { return alpha_; }
    virtual void setAlpha(float alpha);
    // Nothing: no background (clear).
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode) { contentMode_ = mode; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The view's layer (one object for the view's life unless a subclass replaced it while
    // being made).
    const std::shared_ptr<graphics::Layer>& layer() const { return layer_; }

    // --- Interaction ---
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // --- Hierarchy ---
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // Back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window the view is in (the view itself when it is a window); nullptr when none.
    std::shared_ptr<Window> window() const;

    // Each of these first takes the view out of its current superview (a view moved within its
    // own superview just changes place). A null view, or the view itself, is ignored; making a
    // view a subview of one of its own subviews throws platform::Exception
    // ("NSInvalidArgumentException").
    void addSubview(const std::shared_ptr<View>& view);
    // At the index among the subviews (0 is the bottom; past the end: on top).
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    // Just above or below `sibling`; when `sibling` is not a subview, on top.
    void insertSubviewAbove(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    // Reorder a subview; a view that is not a subview is ignored.
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    // Whether this view is `view` or lies inside it.
    bool isDescendantOfView(const View* view) const;
    // This view when its tag matches, else the first match in a depth-first search of the
    // subviews (back to front); nullptr when none.
    std::shared_ptr<View> viewWithTag(int tag);

    // Hooks around moves in the tree (the defaults do nothing).
    virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const std::shared_ptr<View>& subview);
    virtual void willRemoveSubview(const std::shared_ptr<View>& subview);

    // Sent by interface-file builders once the objects of the file exist and are connected.
    virtual void awakeFromNib() {}

    // --- Autoresizing and layout ---
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

    // Marks the view for a layout pass, run on the main executor's next turn (one pass for all
    // views marked meanwhile). Inserting a view and changing its bounds size mark it.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the pending layout of this view and its subviews now, top down.
    void layoutIfNeeded();
    // Lays out the subviews; the default does nothing. Called by the layout pass.
    virtual void layoutSubviews() {}

    // The size that best fits `size`; the default answers the current bounds size.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view to sizeThatFits(bounds size), keeping the frame origin.
    void sizeToFit();

    // --- Drawing ---
    // Marks the content for redrawing; the next rendering of the layer calls drawRect.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Draws the view's own content into GraphicsContext::current() in the view's coordinates;
    // the default draws nothing (the background is the layer's).
    virtual void drawRect(const Rect& rect);
    // Renders this view (its layer tree) into the context: background, drawRect, subviews.
    void renderInContext(graphics::GraphicsContext& context);

    // --- Coordinates ---
    // From this view's coordinates to `view`'s (nullptr: the window's, i.e. the root's);
    // the views need not share a tree (each then counts from its own root).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // --- Hit-testing and touches ---
    // The deepest visible, interactive view containing `point` (in this view's coordinates):
    // subviews are tried front to back. Hidden views, views of alpha below 0.01, views with
    // user interaction off, and points outside the bounds do not hit. nullptr when none.
    virtual std::shared_ptr<View> hitTest(Point point);
    // Whether the point (view coordinates) lies inside the bounds.
    virtual bool pointInside(Point point) const;

    // Touch handling, called by the touch driver on the hit view (then up the superview chain
    // while a view does not handle them) after the gesture recognizers had their say. Return
    // true when handled; the defaults return false and pass nothing on.
    virtual bool touchesBegan(const TouchList& touches);
    virtual bool touchesMoved(const TouchList& touches);
    virtual bool touchesEnded(const TouchList& touches);
    virtual bool touchesCancelled(const TouchList& touches);

    // --- Gesture recognizers (attached; the recognizer's view becomes this view) ---
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // --- Responder ---
    virtual bool canBecomeFirstResponder() const { return false; }
    // Becomes the window's first responder (resigning the current one); false when the view
    // cannot, is not in a window, or the current one refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder found in this view's subtree; `force` ignores its refusal.
    bool endEditing(bool force);

    // The controller whose root view this is (set by the controller); empty otherwise.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<ViewController> controller) {
        viewController_ = std::move(controller);
    }

    // --- Animations (animation.cpp) ---
    // Block animations: the values set inside `animations` take effect at once (headless, the
    // model values are what is observable); `completion(true)` runs on the main executor once
    // `delay + duration` seconds have passed on the installed clock (at the earliest on the next
    // turn). Nested blocks each keep their own completion.
    using Animations = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animate(double duration, const Animations& animations,
                        AnimationCompletion completion = {});
    static void animate(double duration, double delay, unsigned options,
                        const Animations& animations, AnimationCompletion completion = {});

    // Old-style animations: properties set between begin and commit take effect at once; the
    // did-stop callback (the animation delegate's selector) runs after the delay and duration
    // of the block, default 0.2 s, on the main executor. Unbalanced calls are ignored.
    static void beginAnimations(const std::string& animationId = {});
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(int curve);
    // Replaces the did-stop callback of the open block; called with the animation's id and
    // finished = true.
    static void setAnimationDidStop(
        std::function<void(const std::string& animationId, bool finished)> callback);
    static void commitAnimations();
    // Whether a block animation (either form) is being set up right now.
    static bool isInsideAnimationBlock();

    // --- Accessibility: how the view reads out (the simulator's screen text) ---
    // A label read in place of the view's own texts and those of its subviews; nothing (the
    // default): the view reads by its kind (a label its text, a button its title...) and its
    // subviews one by one. Views that draw their content themselves say here what they show.
    virtual std::optional<std::string> accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) {
        accessibilityLabel_ = std::move(label);
    }
    // A short value read before the view's own texts and its subviews' (what kind of element
    // it is: a cell's shape, say); nothing by default. Not read when a label replaces them.
    virtual std::optional<std::string> accessibilityValue() const { return std::nullopt; }
    // The part of the screen the view stands for; a project's own bar that replaces the
    // system's answers NavigationBar or TabBar.
    virtual ScreenRole screenRole() const { return ScreenRole::Unspecified; }

    // --- Description ---
    // The class name shown by the simulator and in messages (e.g. "UILabel" for a label).
    virtual std::string className() const { return "UIView"; }
    // describe("") for a plain view; subclasses add what they show (a label its text).
    virtual std::string description() const;

  protected:
    // "<ClassName: frame = (x y; w h)", then "; hidden", "; alpha = A" (when not 1),
    // "; tag = N" (when not 0), "; " + extra (when not empty), then ">".
    std::string describe(const std::string& extra) const;
    // While endEditing(true) resigns a first responder; views that may refuse to resign
    // give way when this is true.
    static bool isResignForced();

    // Applies this view's autoresizing mask for a superview size change.
    void autoresizeForSuperviewSizeChange(Size oldSize, Size newSize);

  private:
    friend class Window;
    class LayerDrawer;

    void insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview(bool notify);
    // willMoveToWindow / didMoveToWindow over the subtree.
    void moveToWindowWill(const std::shared_ptr<Window>& newWindow);
    void moveToWindowDid(const std::shared_ptr<Window>& oldWindow,
                         const std::shared_ptr<Window>& newWindow);
    void syncLayerGeometry();
    void boundsSizeChanged(Size oldSize);
    void layoutSubtree();
    Point originInRoot(const View*& root) const;

    Point frameOrigin_;
    Rect bounds_;
    AffineTransform transform_;
    bool hidden_ = false;
    float alpha_ = 1;
    std::optional<Color> backgroundColor_;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool needsDisplay_ = false;

    std::shared_ptr<graphics::Layer> layer_;
    std::shared_ptr<LayerDrawer> drawer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    std::weak_ptr<ViewController> viewController_;
    std::optional<std::string> accessibilityLabel_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform::ui
