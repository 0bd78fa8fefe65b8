/*
 * Implements the view tree. Geometry is kept as a frame origin plus bounds and mirrored into a
 * backing layer, and subview order is mirrored into sublayer order. Subviews are autoresized when
 * bounds change size, and layout is deferred and batched per turn of the main executor.
 * Coordinates are converted by summing offsets up to the root, and the file also covers
 * hit-testing, gesture recognizer ownership and handing first-responder status through the window.
 * Hierarchy changes call the will/did hooks around each change in a fixed order and mark views
 * through setNeedsLayout, whose pass runs on a later turn unless layoutIfNeeded forces it.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/window.h"

namespace platform::ui {

// The view's drawing for its layer: the layer keeps a weak link to this object, which lives
// exactly as long as the view.
class View::LayerDrawer : public graphics::LayerDelegate {
  public:
    explicit LayerDrawer(View* view) : view_(view) {}

    void drawLayer(const graphics::Layer&, graphics::GraphicsContext& context) override {
        // needsDisplay_ is cleared before drawing, so drawRect may mark the view again for another
        // pass.
        view_->needsDisplay_ = false;
        auto current = graphics::GraphicsContext::current();
        // When the layer's context is already current, drawRect draws into it as it is.
        if (current.get() == &context) {
            view_->drawRect(view_->bounds());
            return;
        }
        // The layer renders into a context it does not own; make it current for drawRect
        // without taking ownership.
        graphics::GraphicsContext::Scope scope(std::shared_ptr<graphics::GraphicsContext>(
            &context, [](graphics::GraphicsContext*) {}));
        view_->drawRect(view_->bounds());
    }

  private:
    View* view_;
};

namespace {

// One layout pass for every view marked since the last one, on the next turn of the main
// executor. The pass is known to be pending while its task (which holds the token) is queued;
// a task dropped by the executor's reset releases the token, so a later mark schedules anew.
struct LayoutScheduler {
    // Views marked since the last pass, possibly repeated and possibly destroyed since; the pass
    // removes duplicates and skips expired entries.
    std::vector<std::weak_ptr<View>> marked;
    // Expired means no pass is queued; while a queued task holds the token, further marks only
    // append.
    std::weak_ptr<int> pendingToken;
};

LayoutScheduler& scheduler() {
    static LayoutScheduler instance;
    return instance;
}

// Set only during endEditing(true), so that resignFirstResponder succeeds even when
// canResignFirstResponder refuses.
bool resignForced = false;

std::string formatViewNumber(float value) {
    char buffer[32];
    // %g drops trailing zeros: 100 prints as "100" and 10.5 as "10.5".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Distributes `delta` over the flexible parts of one axis, in proportion to their current sizes
// (equally when they are all 0). `parts` holds margin-before, size, margin-after.
void distribute(const bool flexible[3], double parts[3], double delta) {
    // Example: the superview's width grows by 20 from 100, and the subview has x 10, width 50 and
    // right margin 40. With flexible width and right margin the total is 90, so the width gains
    // 20·50/90 ≈ 11.1 and the margin 20·40/90 ≈ 8.9, while x stays the same.
    int count = 0;
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            ++count;
            total += parts[i];
        }
    }
    if (count == 0) return;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i]) continue;
        if (total != 0) {
            parts[i] += delta * (parts[i] / total);
        } else {
            // When all flexible parts are zero each gets an equal share: 30 over three parts adds
            // 10 to each.
            parts[i] += delta / count;
        }
    }
}

}  // namespace

// The drawer is owned here and held only weakly by the layer, so drawing stops when the view goes.
View::View() : layer_(graphics::Layer::layer()), drawer_(std::make_shared<LayerDrawer>(this)) {
    layer_->setDelegate(drawer_);
    // A new view needs layout. setNeedsLayout cannot schedule yet because no shared_ptr owns the
    // view during construction.
    needsLayout_ = true;
}

// Sets size and origin directly after the default constructor, so no autoresizing runs and no
// layout mark is made beyond the constructor's.
View::View(const Rect& frame) : View() {
    frameOrigin_ = frame.origin;
    bounds_.size = frame.size;
    syncLayerGeometry();
}

View::~View() {
    // Recognizers that outlive the view lose their link to it.
    for (auto& recognizer : gestureRecognizers_) recognizer->setView(nullptr);
}

// --- Geometry ---

Rect View::frame() const {
    return Rect(frameOrigin_, bounds_.size);
}

void View::setFrame(const Rect& frame) {
    Size oldSize = bounds_.size;
    // The frame is stored as an origin plus the bounds size; the bounds origin is left as it is.
    frameOrigin_ = frame.origin;
    bounds_.size = frame.size;
    syncLayerGeometry();
    // Only a size change autoresizes subviews and marks layout; a pure move does neither.
    if (!(oldSize == bounds_.size)) boundsSizeChanged(oldSize);
}

void View::setBounds(const Rect& bounds) {
    Point oldCenter = center();
    Size oldSize = bounds_.size;
    bounds_ = bounds;
    // A size change keeps the centre fixed: a 100×100 view at origin (0,0) resized to 50×50 moves
    // its origin to (25,25). Changing only the bounds origin shifts the content and leaves the
    // frame alone.
    if (!(oldSize == bounds_.size)) {
        frameOrigin_ =
            Point{oldCenter.x - bounds_.size.width / 2, oldCenter.y - bounds_.size.height / 2};
    }
    syncLayerGeometry();
    if (!(oldSize == bounds_.size)) boundsSizeChanged(oldSize);
}

Point View::center() const {
    return Point{frameOrigin_.x + bounds_.size.width / 2, frameOrigin_.y + bounds_.size.height / 2};
}

void View::setCenter(Point center) {
    frameOrigin_ = Point{center.x - bounds_.size.width / 2, center.y - bounds_.size.height / 2};
    syncLayerGeometry();
}

void View::syncLayerGeometry() {
    // Both are pushed to the layer on every geometry change, including moves that leave the size
    // alone.
    layer_->setBounds(bounds_);
    layer_->setFrame(frame());
}

void View::boundsSizeChanged(Size oldSize) {
    if (autoresizesSubviews_) {
        // Copied because a subview's autoresizing may run code that changes subviews_.
        auto subviews = subviews_;
        for (auto& subview : subviews)
            subview->autoresizeForSuperviewSizeChange(oldSize, bounds_.size);
    }
    setNeedsLayout();
}

void View::autoresizeForSuperviewSizeChange(Size oldSize, Size newSize) {
    unsigned mask = autoresizingMask_;
    // A mask of None keeps the subview's frame as it is.
    if (mask == Autoresizing::None) return;
    Rect f = frame();
    double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;

    bool horizontal[3] = {(mask & Autoresizing::FlexibleLeftMargin) != 0,
                          (mask & Autoresizing::FlexibleWidth) != 0,
                          (mask & Autoresizing::FlexibleRightMargin) != 0};
    // The three horizontal parts add up to the old superview width, so after distribute they add
    // up to the new width.
    double hparts[3] = {x, w, static_cast<double>(oldSize.width) - x - w};
    distribute(horizontal, hparts, static_cast<double>(newSize.width) - oldSize.width);

    bool vertical[3] = {(mask & Autoresizing::FlexibleTopMargin) != 0,
                        (mask & Autoresizing::FlexibleHeight) != 0,
                        (mask & Autoresizing::FlexibleBottomMargin) != 0};
    double vparts[3] = {y, h, static_cast<double>(oldSize.height) - y - h};
    distribute(vertical, vparts, static_cast<double>(newSize.height) - oldSize.height);

    Rect next(static_cast<float>(hparts[0]), static_cast<float>(vparts[0]),
              static_cast<float>(hparts[1]), static_cast<float>(vparts[1]));
    // The frame is set only on a real change, so an unchanged subview causes no autoresizing of
    // its own subviews and no layout mark.
    if (!(next == f)) setFrame(next);
}

// --- Appearance ---

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    layer_->setHidden(hidden);
}

void View::setAlpha(float alpha) {
    alpha_ = alpha;
    layer_->setOpacity(alpha);
}

void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    layer_->setBackgroundColor(color);
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    layer_->setMasksToBounds(clips);
}

// --- Hierarchy ---

std::shared_ptr<Window> View::window() const {
    // Climbs to the topmost superview. The tree is in a window only if that root is a Window,
    // which may be this view itself.
    std::shared_ptr<View> root = std::const_pointer_cast<View>(weak_from_this().lock());
    for (auto superview = superview_.lock(); superview; superview = superview->superview_.lock()) {
        root = superview;
    }
    return std::dynamic_pointer_cast<Window>(root);
}

bool View::isDescendantOfView(const View* view) const {
    // A view counts as its own descendant.
    if (!view) return false;
    for (const View* current = this; current;) {
        if (current == view) return true;
        auto superview = current->superview_.lock();
        current = superview.get();
    }
    return false;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubviewAt(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    insertSubviewAt(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown or null sibling puts the view on top.
    if (!sibling || it == subviews_.end()) {
        insertSubviewAt(view, subviews_.size());
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
    // Moving a view that sits below the sibling shifts the sibling down by one.
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // Example: with subviews [A, B, C], moving A above B finds B at 1, giving index 2; since A is
    // below B, its own removal shifts that to 1, which yields [B, A, C].
    if (own != subviews_.end() && own < it) --index;
    insertSubviewAt(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (!sibling || it == subviews_.end()) {
        insertSubviewAt(view, subviews_.size());
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // The same shift as above, for a view that moves up from below the sibling.
    if (own != subviews_.end() && own < it) --index;
    insertSubviewAt(view, index);
}

// Puts the layer of subviews_[index] just below the layer of the view above it (or on top).
static void restackLayer(const std::vector<std::shared_ptr<View>>& subviews, std::size_t index,
                         const std::shared_ptr<graphics::Layer>& parentLayer) {
    const auto& layer = subviews[index]->layer();
    // The layer goes below the next sibling's layer only when that layer sits in this parent
    // layer; otherwise it goes on top.
    if (index + 1 < subviews.size() && subviews[index + 1]->layer()->superlayer() == parentLayer) {
        parentLayer->insertSublayerBelow(layer, subviews[index + 1]->layer());
    } else {
        parentLayer->addSublayer(layer);
    }
}

void View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
    // A null view or this view itself is ignored.
    if (!view || view.get() == this) return;
    // Adding an ancestor of this view would create a cycle.
    if (isDescendantOfView(view.get())) {
        throw Exception("NSInvalidArgumentException",
                        "Can't add a view's superview as its subview");
    }
    auto self = shared_from_this();

    // Already a subview here: only the order changes, with no hooks and no layout marks.
    if (view->superview_.lock() == self) {
        // A move within this view: only the order changes.
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
        // The index counts positions after the removal and is clamped, so an index past the end
        // puts the view on top.
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        restackLayer(subviews_, index, layer_);
        return;
    }

    // Keeps the view alive while its old superview drops it.
    auto keepAlive = view;
    // Both windows are read before anything changes. A move between trees with different windows
    // runs the window hooks over the whole moved subtree; a move within one window skips them.
    auto oldWindow = view->window();
    auto newWindow = window();
    // Hooks run in this order: willMoveToSuperview, willMoveToWindow when the window changes, the
    // old superview's willRemoveSubview, then the detach. After insertion come didMoveToWindow,
    // didMoveToSuperview and didAddSubview.
    view->willMoveToSuperview(self);
    if (oldWindow != newWindow) view->moveToWindowWill(newWindow);
    if (auto oldSuperview = view->superview_.lock()) {
        oldSuperview->willRemoveSubview(view);
        view->detachFromSuperview(false);
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // Set after insertion and before restacking and the did-hooks, so all of those see the view in
    // its new place.
    view->superview_ = self;
    restackLayer(subviews_, index, layer_);
    if (oldWindow != newWindow) view->moveToWindowDid(oldWindow, newWindow);
    view->didMoveToSuperview();
    didAddSubview(view);
    // Both views are marked, since the subview has a new superview and this view's arrangement has
    // changed.
    view->setNeedsLayout();
    setNeedsLayout();
}

// Removes this view from its superview's list and layer without calling any hooks; callers run
// those themselves.
void View::detachFromSuperview(bool) {
    auto superview = superview_.lock();
    if (!superview) return;
    auto& siblings = superview->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) siblings.erase(it);
    layer_->removeFromSuperlayer();
    superview_.reset();
}

void View::removeFromSuperview() {
    auto superview = superview_.lock();
    if (!superview) return;
    auto self = shared_from_this();
    // Read before detaching, because afterwards window() can no longer reach it.
    auto oldWindow = window();
    superview->willRemoveSubview(self);
    // The order mirrors insertion: the superview's willRemoveSubview, the view's will-hooks, the
    // detach, then the did-hooks.
    willMoveToSuperview(nullptr);
    if (oldWindow) moveToWindowWill(nullptr);
    detachFromSuperview(true);
    if (oldWindow) moveToWindowDid(oldWindow, nullptr);
    didMoveToSuperview();
}

void View::moveToWindowWill(const std::shared_ptr<Window>& newWindow) {
    willMoveToWindow(newWindow);
    auto subviews = subviews_;
    for (auto& subview : subviews) subview->moveToWindowWill(newWindow);
}

void View::moveToWindowDid(const std::shared_ptr<Window>& oldWindow,
                           const std::shared_ptr<Window>& newWindow) {
    if (oldWindow) {
        // A first responder that leaves its window stops being it.
        auto responder = oldWindow->firstResponder();
        // Only this view is checked here; each subview checks itself as the recursion reaches it.
        if (responder.get() == this) oldWindow->setFirstResponder(nullptr);
    }
    didMoveToWindow();
    auto subviews = subviews_;
    for (auto& subview : subviews) subview->moveToWindowDid(oldWindow, newWindow);
    (void)newWindow;
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (!view || it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
    // The last position has no sibling above it, so restackLayer puts the layer on top.
    restackLayer(subviews_, subviews_.size() - 1, layer_);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (!view || it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
    restackLayer(subviews_, 0, layer_);
}

void View::exchangeSubviews(std::size_t index1, std::size_t index2) {
    // Out-of-range or equal indices do nothing.
    if (index1 >= subviews_.size() || index2 >= subviews_.size() || index1 == index2) return;
    std::swap(subviews_[index1], subviews_[index2]);
    // Restack the upper one first: its neighbour above is already in place.
    restackLayer(subviews_, std::max(index1, index2), layer_);
    restackLayer(subviews_, std::min(index1, index2), layer_);
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Searches depth-first, this view before its subviews in order, and the first match wins.
    if (tag_ == tag) return shared_from_this();
    for (auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void View::willMoveToSuperview(const std::shared_ptr<View>&) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(const std::shared_ptr<Window>&) {}
void View::didMoveToWindow() {}
void View::didAddSubview(const std::shared_ptr<View>&) {}
void View::willRemoveSubview(const std::shared_ptr<View>&) {}

// --- Layout ---

void View::setNeedsLayout() {
    needsLayout_ = true;
    auto weak = weak_from_this();
    if (weak.expired()) return;  // still being made: the flag is enough
    auto& pass = scheduler();
    pass.marked.push_back(std::move(weak));
    // A pass already queued will include this mark.
    if (!pass.pendingToken.expired()) return;
    auto token = std::make_shared<int>(0);
    pass.pendingToken = token;
    MainExecutor::shared().performNextTurn([token] {
        auto& current = scheduler();
        // Taken and cleared before any layout runs, so marks made during layout go into a new
        // pass.
        auto marked = std::move(current.marked);
        current.marked.clear();
        current.pendingToken.reset();
        // Each tree is laid out once, from its root down, in the order its first view was
        // marked. Views off screen (cells made ahead of their table) are trees of their own, so
        // there may be as many roots as marks.
        std::vector<std::shared_ptr<View>> roots;
        std::unordered_set<const View*> seen;
        for (auto& weakView : marked) {
            auto view = weakView.lock();
            // Destroyed views are skipped. Each live one is climbed to its root, and seen keeps
            // one entry per tree.
            if (!view) continue;
            while (auto superview = view->superview_.lock()) view = superview;
            if (seen.insert(view.get()).second) roots.push_back(std::move(view));
        }
        for (auto& root : roots) root->layoutSubtree();
    });
}

void View::layoutIfNeeded() {
    // Start from the highest view that waits for layout, so that superviews lay out first.
    auto top = shared_from_this();
    for (auto ancestor = superview_.lock(); ancestor; ancestor = ancestor->superview_.lock()) {
        // Takes the topmost ancestor waiting for layout, even above ancestors that do not need it.
        // If none waits, this view's own subtree is laid out.
        if (ancestor->needsLayout_) top = ancestor;
    }
    top->layoutSubtree();
}

void View::layoutSubtree() {
    auto keepAlive = shared_from_this();
    // The flag is cleared before layoutSubviews, so a mark made inside it schedules another pass
    // instead of being lost.
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    auto subviews = subviews_;
    for (auto& subview : subviews) {
        // Subviews that layoutSubviews moved elsewhere are skipped; their new tree lays them out.
        if (subview->superview_.lock().get() == this) subview->layoutSubtree();
    }
}

Size View::sizeThatFits(Size) const {
    // A base view fits its current size.
    return bounds_.size;
}

void View::sizeToFit() {
    // Keeps the origin and changes only the size, so a size that differs autoresizes subviews and
    // marks layout.
    Size size = sizeThatFits(bounds_.size);
    setFrame(Rect(frameOrigin_, size));
}

// --- Drawing ---

void View::setNeedsDisplay() {
    needsDisplay_ = true;
}

void View::drawRect(const Rect&) {}

void View::renderInContext(graphics::GraphicsContext& context) {
    layer_->renderInContext(context);
}

// --- Coordinates ---

Point View::originInRoot(const View*& root) const {
    // Where this view's coordinate origin lies in the root's coordinates.
    float x = 0, y = 0;
    const View* view = this;
    for (;;) {
        auto superview = view->superview_.lock();
        if (!superview) break;
        // Each step adds the view's frame origin minus its bounds origin. With frame origin
        // (10,20) and bounds origin (0,5), the view's point (0,5) lies at (10,20) in the
        // superview. The root's own frame is not added.
        x += view->frameOrigin_.x - view->bounds_.origin.x;
        y += view->frameOrigin_.y - view->bounds_.origin.y;
        view = superview.get();
    }
    root = view;
    return Point{x, y};
}

Point View::convertPointToView(Point point, const View* view) const {
    const View* root = nullptr;
    Point from = originInRoot(root);
    Point to{0, 0};
    // A null target means the root's coordinates, which for a view in a window are the window's.
    if (view) to = view->originInRoot(root);
    return Point{point.x + from.x - to.x, point.y + from.y - to.y};
}

Point View::convertPointFromView(Point point, const View* view) const {
    const View* root = nullptr;
    Point to = originInRoot(root);
    Point from{0, 0};
    if (view) from = view->originInRoot(root);
    return Point{point.x + from.x - to.x, point.y + from.y - to.y};
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    // Only the origin is converted and the size is kept, because these conversions only shift by
    // offsets.
    return Rect(convertPointToView(rect.origin, view), rect.size);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
    return Rect(convertPointFromView(rect.origin, view), rect.size);
}

// --- Hit-testing and touches ---

bool View::pointInside(Point point) const {
    return bounds_.contains(point);
}

std::shared_ptr<View> View::hitTest(Point point) {
    // Hidden views, nearly transparent ones (alpha below 0.01) and views with interaction off keep
    // their whole subtree from being hit.
    if (hidden_ || alpha_ < 0.01f || !userInteractionEnabled_ || !pointInside(point))
        return nullptr;
    // Reverse order, so the topmost subview is tried first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& subview = *it;
        // The point is put into the subview's bounds coordinates, the reverse of one originInRoot
        // step.
        Point inSubview{point.x - subview->frameOrigin_.x + subview->bounds_.origin.x,
                        point.y - subview->frameOrigin_.y + subview->bounds_.origin.y};
        if (auto hit = subview->hitTest(inSubview)) return hit;
    }
    // No subview took the point, so this view is the hit.
    return shared_from_this();
}

bool View::touchesBegan(const TouchList&) {
    // The base hooks decline, so the session passes the touch up the chain.
    return false;
}
bool View::touchesMoved(const TouchList&) {
    return false;
}
bool View::touchesEnded(const TouchList&) {
    return false;
}
bool View::touchesCancelled(const TouchList&) {
    return false;
}

// --- Gesture recognizers ---

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (auto owner = recognizer->view()) {
        // Adding a recognizer to its current owner again does nothing; any other owner gives it up
        // first.
        if (owner.get() == this) return;
        owner->removeGestureRecognizer(recognizer);
    }
    gestureRecognizers_.push_back(recognizer);
    recognizer->setView(shared_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    gestureRecognizers_.erase(it);
    recognizer->setView(nullptr);
}

// --- Responder ---

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto window = this->window();
    if (!window) return false;
    auto current = window->firstResponder();
    // Already first responder: returns true without asking anyone.
    if (current.get() == this) return true;
    // The current first responder may refuse to resign, which keeps it in place and fails this
    // request.
    if (current && !current->resignFirstResponder()) return false;
    window->setFirstResponder(shared_from_this());
    return true;
}

bool View::resignFirstResponder() {
    auto window = this->window();
    // A view that is not first responder resigns trivially.
    if (!window || window->firstResponder().get() != this) return true;
    // Only endEditing(true) overrides a refusal here.
    if (!canResignFirstResponder() && !resignForced) return false;
    window->setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const {
    auto window = this->window();
    return window && window->firstResponder().get() == this;
}

bool View::isResignForced() {
    return resignForced;
}

bool View::endEditing(bool force) {
    auto window = this->window();
    if (!window) return true;
    auto responder = window->firstResponder();
    if (!responder || !responder->isDescendantOfView(this)) return true;
    bool saved = resignForced;
    // Saved and restored, so nested endEditing calls leave the outer setting as it was.
    resignForced = force;
    bool resigned = responder->resignFirstResponder();
    resignForced = saved;
    // Forcing clears the first responder even if resigning left it in place.
    if (force && window->firstResponder() == responder) {
        window->setFirstResponder(nullptr);
        resigned = true;
    }
    return resigned;
}

// --- Description ---

std::string View::describe(const std::string& extra) const {
    Rect f = frame();
    // Only traits that differ from the defaults are appended, and the extra text comes last,
    // before the closing bracket.
    std::string text = "<" + className() + ": frame = (" + formatViewNumber(f.origin.x) + " " +
                       formatViewNumber(f.origin.y) + "; " + formatViewNumber(f.size.width) + " " +
                       formatViewNumber(f.size.height) + ")";
    if (hidden_) text += "; hidden";
    if (alpha_ != 1) text += "; alpha = " + formatViewNumber(alpha_);
    if (tag_ != 0) text += "; tag = " + std::to_string(tag_);
    if (!extra.empty()) text += "; " + extra;
    return text + ">";
}

std::string View::description() const {
    return describe("");
}

}  // namespace platform::ui
