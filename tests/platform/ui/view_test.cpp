/*
 * Tests View behaviour: frame, bounds and centre geometry and its copy onto the backing layer;
 * subview ordering, ownership and move hooks; autoresizing; deferred layout; hit-testing;
 * coordinate conversion; drawing; and the description string. Throughout, index 0 of subviews() is
 * the back and the last entry is the front. The helper functions compare that order with the
 * layer's sublayer order. Layout tests depend on drain() running the passes that views queue on
 * the main executor, so they check state both before and after draining.
 */
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using graphics::DrawOp;
using graphics::GraphicsContext;

// The layout tests below rely on this fixture's main-thread executor, whose queued work drain()
// runs.
class ViewTest : public kalvani::testing::MainThreadFixture {};

// --- Geometry ---

TEST_F(ViewTest, FrameBoundsAndCenterFollowEachOther) {
    auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
    EXPECT_EQ(view->frame(), Rect(10, 20, 100, 50));
    EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
    // The centre is the origin plus half the size: (10 + 50, 20 + 25) = (60, 45).
    EXPECT_EQ(view->center(), (Point{60, 45}));

    view->setCenter(Point{100, 100});
    // A 100 x 50 frame centred on (100, 100) starts at (100 - 50, 100 - 25) = (50, 75).
    EXPECT_EQ(view->frame(), Rect(50, 75, 100, 50));

    // A new bounds size keeps the centre; the bounds origin does not move the frame.
    view->setBounds(Rect(5, 7, 40, 30));
    EXPECT_EQ(view->center(), (Point{100, 100}));
    // A 40 x 30 size around the kept centre (100, 100) puts the origin at (80, 85).
    EXPECT_EQ(view->frame(), Rect(80, 85, 40, 30));
    EXPECT_EQ(view->bounds(), Rect(5, 7, 40, 30));

    // Setting the frame keeps the bounds origin.
    view->setFrame(Rect(0, 0, 10, 10));
    // Only the size of the new frame reaches the bounds.
    EXPECT_EQ(view->bounds(), Rect(5, 7, 10, 10));
}

TEST_F(ViewTest, LayerFollowsTheView) {
    auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
    view->setHidden(true);
    view->setAlpha(0.25f);
    view->setBackgroundColor(Color::white());
    view->setClipsToBounds(true);
    // The reference is kept and checked again after the bounds change, so the layer must follow
    // the view at every later change, not just once.
    const auto& layer = view->layer();
    EXPECT_EQ(layer->frame(), Rect(10, 20, 100, 50));
    EXPECT_TRUE(layer->isHidden());
    EXPECT_FLOAT_EQ(layer->opacity(), 0.25f);
    EXPECT_EQ(layer->backgroundColor(), Color::white());
    EXPECT_TRUE(layer->masksToBounds());

    // A bounds origin (a scroll offset) is copied to the layer too, not just the size.
    view->setBounds(Rect(0, 30, 100, 50));
    EXPECT_EQ(layer->bounds(), Rect(0, 30, 100, 50));
}

TEST_F(ViewTest, TransformIsStoredAndReadBack) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    // A half turn; the frame read back afterwards is still the untransformed one.
    auto rotation = AffineTransform::rotation(3.14159265f);
    view->setTransform(rotation);
    EXPECT_EQ(view->transform(), rotation);
    EXPECT_EQ(view->frame(), Rect(0, 0, 10, 10));
}

// --- Hierarchy ---

std::vector<View*> order(const View& parent) {
    std::vector<View*> result;
    for (const auto& subview : parent.subviews()) result.push_back(subview.get());
    return result;
}

// Sublayer order as the layer tree holds it; equal to layersOf() only when the layers move in step
// with the subviews.
std::vector<graphics::Layer*> layerOrder(const View& parent) {
    std::vector<graphics::Layer*> result;
    for (const auto& sublayer : parent.layer()->sublayers()) result.push_back(sublayer.get());
    return result;
}

// The layer of each subview, in subview order.
std::vector<graphics::Layer*> layersOf(const View& parent) {
    std::vector<graphics::Layer*> result;
    for (const auto& subview : parent.subviews()) result.push_back(subview->layer().get());
    return result;
}

TEST_F(ViewTest, SubviewOrderOperationsKeepTheLayersInStep) {
    auto parent = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto c = std::make_shared<View>();
    auto d = std::make_shared<View>();

    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 is the back, so c goes behind a and b.
    parent->insertSubview(c, 0);
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), a.get(), b.get()}));

    // d lands directly in front of c, pushing a and b one place up.
    parent->insertSubviewAbove(d, c);
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), d.get(), a.get(), b.get()}));
    parent->insertSubviewBelow(b, c);  // a move within the same superview
    EXPECT_EQ(order(*parent), (std::vector<View*>{b.get(), c.get(), d.get(), a.get()}));
    // b is taken out of [b, c, d, a] first, leaving [c, d, a], and then goes in after a.
    parent->insertSubviewAbove(b, a);
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), d.get(), a.get(), b.get()}));

    // The front is the end of the list.
    parent->bringSubviewToFront(c);
    EXPECT_EQ(order(*parent), (std::vector<View*>{d.get(), a.get(), b.get(), c.get()}));
    parent->sendSubviewToBack(b);
    EXPECT_EQ(order(*parent), (std::vector<View*>{b.get(), d.get(), a.get(), c.get()}));
    // Swaps the back view (b) with the front view (c) by index.
    parent->exchangeSubviews(0, 3);
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), d.get(), a.get(), b.get()}));
    parent->addSubview(d);  // adding again puts it on top
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), a.get(), b.get(), d.get()}));
    // a is taken out of index 1 first, then an out-of-range index puts it at the end.
    parent->insertSubview(a, 99);  // past the end: on top
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), b.get(), d.get(), a.get()}));
    // Checked once after the whole series of moves, so any move that skipped the layers shows up
    // here.
    EXPECT_EQ(layerOrder(*parent), layersOf(*parent));

    a->removeFromSuperview();
    EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), b.get(), d.get()}));
    EXPECT_EQ(a->superview(), nullptr);
    // Removal detaches the layer as well as the view.
    EXPECT_EQ(a->layer()->superlayer(), nullptr);
    EXPECT_EQ(layerOrder(*parent), layersOf(*parent));
}

TEST_F(ViewTest, AddingToAnotherSuperviewTakesTheViewOutOfTheFirst) {
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    auto child = std::make_shared<View>();
    first->addSubview(child);
    // No explicit removal is needed; the second add takes the child out of the first superview and
    // its layer out of the first layer.
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_TRUE(first->layer()->sublayers().empty());
    EXPECT_EQ(child->superview(), second);
    EXPECT_EQ(child->layer()->superlayer(), second->layer());
}

// The superview holds strong references to its subviews, and a subview only weakly refers back to
// its superview.
TEST_F(ViewTest, SuperviewLinkIsWeakAndSubviewsAreOwned) {
    std::weak_ptr<View> weakChild;
    auto child = std::make_shared<View>();
    {
        auto parent = std::make_shared<View>();
        parent->addSubview(child);
        auto owned = std::make_shared<View>();
        weakChild = owned;
        parent->addSubview(owned);
        // After this reset the parent's subview list is the only owner left.
        owned.reset();
        EXPECT_FALSE(weakChild.expired());  // the superview keeps it
    }
    // The parent was destroyed at the end of the scope, so its subview list released the last
    // owner.
    EXPECT_TRUE(weakChild.expired());
    // The surviving child sees its superview as gone rather than keeping the parent alive.
    EXPECT_EQ(child->superview(), nullptr);
}

TEST_F(ViewTest, CyclesAreRefusedAndSelfOrNullIgnored) {
    auto parent = std::make_shared<View>();
    auto child = std::make_shared<View>();
    auto grandchild = std::make_shared<View>();
    parent->addSubview(child);
    child->addSubview(grandchild);
    // Adding an ancestor would make a cycle, so it throws, and the existing links are left
    // untouched.
    EXPECT_THROW(grandchild->addSubview(parent), platform::Exception);
    EXPECT_EQ(child->superview(), parent);
    // Adding itself or null is ignored without throwing; the single child is still the only
    // subview.
    parent->addSubview(parent);
    parent->addSubview(nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirst) {
    auto root = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto inner = std::make_shared<View>();
    a->setTag(7);
    inner->setTag(7);
    b->setTag(3);
    root->addSubview(b);
    b->addSubview(inner);
    root->addSubview(a);
    // The search runs depth-first in back-to-front order and checks each view before its subviews,
    // so b's subtree is searched before a.
    EXPECT_EQ(root->viewWithTag(7), inner);  // b's subtree comes before a
    EXPECT_EQ(root->viewWithTag(3), b);
    // The search checks the root itself first, and a fresh view's tag is 0 here.
    EXPECT_EQ(root->viewWithTag(0), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

// Writes every move and subview hook to a shared log, with "(nil)" appended when the hook gets a
// null superview or window.
class HookView : public View {
  public:
    explicit HookView(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void willMoveToSuperview(const std::shared_ptr<View>& s) override {
        log_.push_back(name_ + (s ? ".willMoveToSuperview" : ".willMoveToSuperview(nil)"));
    }
    void didMoveToSuperview() override { log_.push_back(name_ + ".didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<Window>& w) override {
        log_.push_back(name_ + (w ? ".willMoveToWindow" : ".willMoveToWindow(nil)"));
    }
    void didMoveToWindow() override { log_.push_back(name_ + ".didMoveToWindow"); }
    void didAddSubview(const std::shared_ptr<View>&) override {
        log_.push_back(name_ + ".didAddSubview");
    }
    void willRemoveSubview(const std::shared_ptr<View>&) override {
        log_.push_back(name_ + ".willRemoveSubview");
    }

  private:
    // A reference to a caller-owned vector, which must outlive the view.
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(ViewTest, MoveHooksRunInThePlatformOrder) {
    std::vector<std::string> log;
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto parent = std::make_shared<HookView>(log, "parent");
    auto child = std::make_shared<HookView>(log, "child");
    parent->addSubview(child);
    // The superview hooks wrap the move, and the new superview is told afterwards; the child has
    // no window because the parent is not in one.
    EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview",
                                             "child.didMoveToSuperview", "parent.didAddSubview"}));
    EXPECT_EQ(child->window(), nullptr);

    log.clear();
    window->addSubview(parent);
    // The window hooks run nested inside the superview hooks, covering the whole subtree: every
    // will-hook runs, parent before child, before any did-hook.
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent.willMoveToSuperview", "parent.willMoveToWindow",
                                        "child.willMoveToWindow", "parent.didMoveToWindow",
                                        "child.didMoveToWindow", "parent.didMoveToSuperview"}));
    EXPECT_EQ(child->window(), window);
    // A window reports itself as its own window.
    EXPECT_EQ(window->window(), window);

    log.clear();
    parent->removeFromSuperview();
    // Removal repeats the same order with null arguments; the did-hooks take no argument, so they
    // log without "(nil)".
    EXPECT_EQ(log, (std::vector<std::string>{
                       "parent.willMoveToSuperview(nil)", "parent.willMoveToWindow(nil)",
                       "child.willMoveToWindow(nil)", "parent.didMoveToWindow",
                       "child.didMoveToWindow", "parent.didMoveToSuperview"}));
    EXPECT_EQ(child->window(), nullptr);
}

// --- Autoresizing ---

struct AutoresizeCase {
    // Used both for the generated test name and in failure messages.
    const char* name;
    // A bitwise OR of Autoresizing flags.
    unsigned mask;
    Rect expected;
};

class AutoresizingTest : public ViewTest, public ::testing::WithParamInterface<AutoresizeCase> {};

// A 30 x 40 child at (10, 20) in a 100 x 100 superview that grows to 200 x 150: horizontally the
// parts are 10 | 30 | 60 and get 100 more; vertically 20 | 40 | 40 and get 50 more, shared in
// proportion to the flexible parts.
TEST_P(AutoresizingTest, SuperviewResizeAppliesTheMask) {
    const auto& c = GetParam();
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(10, 20, 30, 40));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // Resizing the superview is what applies each subview's mask.
    parent->setFrame(Rect(0, 0, 200, 150));
    Rect f = child->frame();
    EXPECT_FLOAT_EQ(f.origin.x, c.expected.origin.x) << c.name;
    EXPECT_FLOAT_EQ(f.origin.y, c.expected.origin.y) << c.name;
    EXPECT_FLOAT_EQ(f.size.width, c.expected.size.width) << c.name;
    EXPECT_FLOAT_EQ(f.size.height, c.expected.size.height) << c.name;
}

// Worked cases: "left+right" shares the 100 extra in a 10 : 60 ratio, so the left margin gains 100
// * 10 / 70 (about 14.29); "left+width" shares it 10 : 30, so the origin becomes 35 and the width
// 105; "all six" scales every part by the growth of its axis (x2 across, x1.5 down), giving (20,
// 30, 60, 60). With only a right or bottom margin flexible, that margin takes all the growth and
// the frame stays put.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    ::testing::Values(
        AutoresizeCase{"none", Autoresizing::None, Rect(10, 20, 30, 40)},
        AutoresizeCase{"width", Autoresizing::FlexibleWidth, Rect(10, 20, 130, 40)},
        AutoresizeCase{"left", Autoresizing::FlexibleLeftMargin, Rect(110, 20, 30, 40)},
        AutoresizeCase{"right", Autoresizing::FlexibleRightMargin, Rect(10, 20, 30, 40)},
        AutoresizeCase{"left+right",
                       Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin,
                       Rect(10 + 100.0f * 10 / 70, 20, 30, 40)},
        AutoresizeCase{"left+width", Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleWidth,
                       Rect(35, 20, 105, 40)},
        AutoresizeCase{"height", Autoresizing::FlexibleHeight, Rect(10, 20, 30, 90)},
        AutoresizeCase{"top", Autoresizing::FlexibleTopMargin, Rect(10, 70, 30, 40)},
        AutoresizeCase{"bottom", Autoresizing::FlexibleBottomMargin, Rect(10, 20, 30, 40)},
        AutoresizeCase{"top+bottom",
                       Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin,
                       Rect(10, 20 + 50.0f * 20 / 60, 30, 40)},
        AutoresizeCase{"all six", Autoresizing::FlexibleAll, Rect(20, 30, 60, 60)},
        AutoresizeCase{"width+height", Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight,
                       Rect(10, 20, 130, 90)}),
    [](const auto& testInfo) {
        // gtest accepts only letters, digits and underscores in parameter names, so "left+right"
        // becomes "left_right".
        std::string name = testInfo.param.name;
        for (auto& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(ViewTest, AutoresizingSharesEquallyWhenFlexiblePartsAreZeroAndReachesGrandchildren) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(0, 0, 0, 100));
    // Both the horizontal flexible parts are zero wide, so a proportional share has nothing to
    // divide by.
    child->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleWidth |
                               Autoresizing::FlexibleHeight);
    auto grandchild = std::make_shared<View>(Rect(0, 0, 0, 10));
    grandchild->setAutoresizingMask(Autoresizing::FlexibleWidth);
    parent->addSubview(child);
    child->addSubview(grandchild);

    // The extra 60 is split equally, 30 to the left margin and 30 to the width; the height alone
    // takes the vertical change, 100 to 50.
    parent->setFrame(Rect(0, 0, 100 + 60, 50));
    EXPECT_EQ(child->frame(), Rect(30, 0, 30, 50));
    // The child's width went from 0 to 30 and the grandchild's only flexible part is its width, so
    // the resize carries down a level.
    EXPECT_EQ(grandchild->frame(), Rect(0, 0, 30, 10));
}

TEST_F(ViewTest, AutoresizesSubviewsOffLeavesSubviewsAlone) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(10, 10, 10, 10));
    child->setAutoresizingMask(Autoresizing::FlexibleAll);
    parent->addSubview(child);
    parent->setAutoresizesSubviews(false);
    parent->setFrame(Rect(0, 0, 300, 300));
    EXPECT_EQ(child->frame(), Rect(10, 10, 10, 10));
    // Moving without resizing changes nothing either.
    parent->setAutoresizesSubviews(true);
    // Same size at a new origin: nothing for the subviews to absorb.
    parent->setFrame(Rect(50, 50, 300, 300));
    EXPECT_EQ(child->frame(), Rect(10, 10, 10, 10));
}

// --- Layout ---

class LayoutView : public View {
  public:
    LayoutView(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void layoutSubviews() override {
        ++count;
        log_.push_back(name_);
    }
    // Public so tests can read it directly.
    int count = 0;

  private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(ViewTest, InsertionLaysOutOnTheNextTurnSuperviewFirst) {
    std::vector<std::string> log;
    auto parent = std::make_shared<LayoutView>(log, "parent");
    auto child = std::make_shared<LayoutView>(log, "child");
    // Both views end up marked, and the pass is queued rather than run inline.
    parent->addSubview(child);
    EXPECT_TRUE(log.empty());  // not during the insertion
    EXPECT_TRUE(child->needsLayout());
    kalvani::testing::drain();
    // The queued pass lays out the superview before its subview.
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    EXPECT_FALSE(child->needsLayout());
    // A second turn finds no marks and schedules nothing.
    kalvani::testing::drain();
    EXPECT_EQ(log.size(), 2u);  // nothing new to lay out
}

TEST_F(ViewTest, LayoutIfNeededRunsNowAndOnlyWhenMarked) {
    std::vector<std::string> log;
    auto view = std::make_shared<LayoutView>(log, "view");
    // A new view starts out marked for layout, so the first call lays it out.
    view->layoutIfNeeded();  // a new view waits for its first layout
    EXPECT_EQ(view->count, 1);
    view->layoutIfNeeded();
    EXPECT_EQ(view->count, 1);

    // The size stays 0 x 0 and only the origin moves, so no mark is set.
    view->setFrame(Rect(5, 5, 0, 0));  // same (zero) size: no layout
    view->layoutIfNeeded();
    EXPECT_EQ(view->count, 1);
    // A size change marks the view.
    view->setFrame(Rect(5, 5, 20, 20));
    view->layoutIfNeeded();
    EXPECT_EQ(view->count, 2);
    view->setBounds(Rect(0, 0, 30, 20));
    // The bounds change and the explicit mark fold into one pass.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->count, 3);
    // The pass the bounds change queued still runs, but the flag is already clear.
    kalvani::testing::drain();
    EXPECT_EQ(view->count, 3);  // the queued pass finds nothing left
}

TEST_F(ViewTest, BoundsChangeLaysOutOnTheNextTurn) {
    std::vector<std::string> log;
    auto view = std::make_shared<LayoutView>(log, "view");
    view->layoutIfNeeded();
    // The change only marks the view and queues a pass, so the count is unchanged until the queue
    // is drained.
    view->setBounds(Rect(0, 0, 50, 50));
    EXPECT_EQ(view->count, 1);
    kalvani::testing::drain();
    EXPECT_EQ(view->count, 2);
}

TEST_F(ViewTest, LayoutPassDroppedByAnExecutorResetDoesNotBlockLaterPasses) {
    std::vector<std::string> log;
    auto first = std::make_shared<LayoutView>(log, "first");
    first->setNeedsLayout();
    // The test shows that a dropped pass still lets a later setNeedsLayout() queue and run a new
    // one.
    MainExecutor::shared().reset();  // drops the queued pass
    auto second = std::make_shared<LayoutView>(log, "second");
    second->setNeedsLayout();
    kalvani::testing::drain();
    EXPECT_EQ(second->count, 1);
}

TEST_F(ViewTest, SizeToFitUsesSizeThatFits) {
    class Fixed : public View {
      public:
        Size sizeThatFits(Size) const override { return Size{42, 17}; }
    };
    auto view = std::make_shared<Fixed>();
    view->setFrame(Rect(3, 4, 100, 100));
    // The origin is kept and only the size comes from sizeThatFits().
    view->sizeToFit();
    EXPECT_EQ(view->frame(), Rect(3, 4, 42, 17));
    auto plain = std::make_shared<View>(Rect(1, 2, 3, 4));
    // With the base sizeThatFits() the frame comes back unchanged.
    plain->sizeToFit();
    EXPECT_EQ(plain->frame(), Rect(1, 2, 3, 4));
}

// --- Hit-testing ---

struct HitCase {
    const char* name;
    // Changes the views after the fixed hierarchy is built and before the hit test.
    std::function<void(View& root, View& child, View& leaf)> setUp;
    Point point;           // root coordinates
    const char* expected;  // "root", "child", "leaf", "front" or "none"
};

class HitTestTest : public ViewTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTestTest, FindsTheDeepestInteractiveView) {
    const auto& c = GetParam();
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto child = std::make_shared<View>(Rect(10, 10, 100, 100));
    auto leaf = std::make_shared<View>(Rect(20, 20, 50, 50));
    // front and behind overlap exactly; front is added later, so it is in front.
    auto front = std::make_shared<View>(Rect(200, 200, 50, 50));
    auto behind = std::make_shared<View>(Rect(200, 200, 50, 50));
    root->addSubview(behind);
    root->addSubview(front);
    root->addSubview(child);
    child->addSubview(leaf);
    // The leaf covers root points 30 to 80 on each axis: its origin is (20, 20) inside the child,
    // and the child's is (10, 10) inside the root.
    c.setUp(*root, *child, *leaf);

    auto hit = root->hitTest(c.point);
    std::string expected = c.expected;
    View* want = expected == "root"    ? root.get()
                 : expected == "child" ? child.get()
                 : expected == "leaf"  ? leaf.get()
                 : expected == "front" ? front.get()
                                       : nullptr;
    EXPECT_EQ(hit.get(), want) << c.name;
}

// (40, 40) in root is (30, 30) in the child and (10, 10) in the leaf. Alpha 0.009 is skipped and
// 0.01 is hit. The overflowing leaf covers child points 50 to 250; root (150, 150) is child (140,
// 140), outside the 100-wide child, so the search never reaches the leaf there. Root x = 320 is
// past a 320-wide root because the right edge is excluded. With child bounds origin (20, 20), root
// (20, 20) becomes child (30, 30) and leaf (10, 10).
INSTANTIATE_TEST_SUITE_P(
    Cases, HitTestTest,
    ::testing::Values(
        HitCase{"leaf", [](View&, View&, View&) {}, Point{40, 40}, "leaf"},
        HitCase{"child outside leaf", [](View&, View&, View&) {}, Point{15, 15}, "child"},
        HitCase{"hidden leaf", [](View&, View&, View& l) { l.setHidden(true); }, Point{40, 40},
                "child"},
        HitCase{"nearly transparent leaf", [](View&, View&, View& l) { l.setAlpha(0.009f); },
                Point{40, 40}, "child"},
        HitCase{"faint but visible leaf", [](View&, View&, View& l) { l.setAlpha(0.01f); },
                Point{40, 40}, "leaf"},
        HitCase{"leaf without interaction",
                [](View&, View&, View& l) { l.setUserInteractionEnabled(false); }, Point{40, 40},
                "child"},
        HitCase{"child without interaction hides its subtree",
                [](View&, View& c, View&) { c.setUserInteractionEnabled(false); }, Point{40, 40},
                "root"},
        HitCase{"leaf overflowing its superview is not hit outside it",
                [](View&, View&, View& l) { l.setFrame(Rect(50, 50, 200, 200)); }, Point{150, 150},
                "root"},
        HitCase{"overflow inside the superview is hit",
                [](View&, View&, View& l) { l.setFrame(Rect(50, 50, 200, 200)); }, Point{100, 100},
                "leaf"},
        HitCase{"front sibling wins", [](View&, View&, View&) {}, Point{210, 210}, "front"},
        HitCase{"outside the root", [](View&, View&, View&) {}, Point{400, 10}, "none"},
        HitCase{"far edge is outside", [](View&, View&, View&) {}, Point{320, 10}, "none"},
        HitCase{"scrolled bounds shift the subviews",
                [](View&, View& c, View&) { c.setBounds(Rect(20, 20, 100, 100)); }, Point{20, 20},
                "leaf"}),
    [](const auto& testInfo) {
        // Same name sanitising as for the autoresizing cases.
        std::string name = testInfo.param.name;
        for (auto& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// --- Coordinates ---

TEST_F(ViewTest, ConvertsPointsAndRectsBetweenViews) {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto a = std::make_shared<View>(Rect(10, 20, 200, 200));
    auto b = std::make_shared<View>(Rect(5, 5, 50, 50));
    auto other = std::make_shared<View>(Rect(100, 300, 50, 50));
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(other);

    // b's origin sits at (10 + 5, 20 + 5) in root, so (1, 2) maps to (16, 27); a null target gives
    // the same answer here as root.
    EXPECT_EQ(b->convertPointToView(Point{1, 2}, nullptr), (Point{16, 27}));
    EXPECT_EQ(b->convertPointToView(Point{1, 2}, root.get()), (Point{16, 27}));
    EXPECT_EQ(b->convertPointFromView(Point{16, 27}, nullptr), (Point{1, 2}));
    // b's origin is (15, 25) in root and other's is (100, 300), so the offset is (15 - 100, 25 -
    // 300) = (-85, -275).
    EXPECT_EQ(b->convertRectToView(Rect(0, 0, 10, 10), other.get()), Rect(-85, -275, 10, 10));
    // The "from" direction with the roles swapped gives the same rectangle.
    EXPECT_EQ(other->convertRectFromView(Rect(0, 0, 10, 10), b.get()), Rect(-85, -275, 10, 10));

    // A bounds origin (a scrolled view) moves what its subviews show.
    a->setBounds(Rect(0, 100, 200, 200));
    EXPECT_EQ(b->convertPointToView(Point{0, 0}, root.get()), (Point{15, -75}));
    // Converting that point back lands on b's origin, so the two directions undo each other.
    EXPECT_EQ(root->convertRectToView(Rect(15, -75, 4, 4), b.get()), Rect(0, 0, 4, 4));
}

// --- Drawing ---

class SquareView : public View {
  public:
    using View::View;
    // Keeps the rect it was given and fills a fixed rect in the context current while it draws.
    void drawRect(const Rect& rect) override {
        drawnRect = rect;
        auto context = GraphicsContext::current();
        context->setFillColor(Color::black());
        context->fillRect(Rect(1, 2, 3, 4));
    }
    Rect drawnRect;
};

TEST_F(ViewTest, DrawRectRecordsIntoTheCurrentContext) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    parent->setBackgroundColor(Color::white());
    auto square = std::make_shared<SquareView>(Rect(10, 10, 20, 20));
    parent->addSubview(square);
    // Marks the square so the render is expected to call its drawRect() and then clear the mark.
    square->setNeedsDisplay();
    EXPECT_TRUE(square->needsDisplay());

    GraphicsContext context(Size{100, 100});
    parent->renderInContext(context);
    EXPECT_FALSE(square->needsDisplay());
    // drawRect() receives the view's whole bounds, in its own coordinates.
    EXPECT_EQ(square->drawnRect, Rect(0, 0, 20, 20));

    std::vector<DrawOp> fills;
    for (const auto& op : context.operations()) {
        if (op.kind == DrawOp::Kind::FillRect) fills.push_back(op);
    }
    // Exactly two fills: the parent's background and the square's own fill; the square has no
    // background colour, so it adds no background fill.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect, Rect(0, 0, 100, 100));  // the parent's background
    EXPECT_EQ(fills[1].rect, Rect(1, 2, 3, 4));      // the square, in its own coordinates
    // The current context is what it was before.
    EXPECT_EQ(GraphicsContext::current(), nullptr);

    // A hidden view draws nothing.
    square->setHidden(true);
    // A new context, so no operations from the first render are counted.
    GraphicsContext second(Size{100, 100});
    parent->renderInContext(second);
    int squareFills = 0;
    for (const auto& op : second.operations()) {
        if (op.kind == DrawOp::Kind::FillRect && op.rect == Rect(1, 2, 3, 4)) ++squareFills;
    }
    EXPECT_EQ(squareFills, 0);
}

TEST_F(ViewTest, DescriptionNamesTheClassAndFrame) {
    auto view = std::make_shared<View>(Rect(0, 0.5f, 320, 44));
    // Hidden and tag parts appear only after they are set, and the coordinates print without
    // padding zeros (0 and 0.5).
    EXPECT_EQ(view->description(), "<UIView: frame = (0 0.5; 320 44)>");
    view->setHidden(true);
    view->setTag(4);
    EXPECT_EQ(view->description(), "<UIView: frame = (0 0.5; 320 44); hidden; tag = 4>");
}

}  // namespace
}  // namespace platform::ui
