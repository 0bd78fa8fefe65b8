/*
 * Tests the view helpers: loading objects from registered interface files, reading and setting
 * single frame components, visibility and subview handling, text height measurement, stretchable
 * and scaled images, and orientation and device idiom checks. Most tests are table-driven, each
 * case stating the expected frame, size or height, with the arithmetic given beside the cases. The
 * nib tests register three files in SetUp and remove them in TearDown so no other test sees them;
 * the device test configures phone and then tablet facts on the shared Device.
 */
#include "widgets/ui_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "tests/support/main_pump.h"
#include "widgets/aligned_label.h"

namespace kalvani::utils {
namespace {

using platform::Device;
using platform::DeviceFacts;
using platform::graphics::Bitmap;
using platform::graphics::BitmapPtr;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::InterfaceFileRegistry;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;
using platform::ui::InterfaceOrientation;
using platform::ui::Label;
using platform::ui::View;
using platform::ui::ViewController;
using platform::ui::ViewPtr;

class UiUtilsTest : public kalvani::testing::MainThreadFixture {};

// Fills the bitmap with 255 bytes, four per pixel, at the given scale; the multiplication is done
// in std::size_t so width * height * 4 is not computed in int.
BitmapPtr blankImage(int width, int height, float scale = 1) {
    return Bitmap::withPixels(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255),
        scale);
}

// ---- loading from interface files ------------------------------------------------------------

class SampleView : public View {
  public:
    // Counts awakeFromNib calls so a test can see that loading wakes the object once.
    void awakeFromNib() override { ++awoken; }
    int awoken = 0;
};

class SampleController : public ViewController {
  public:
    using ViewController::ViewController;
};

// Exists only to be a distinct owner object that tests compare with what the files received.
class Owner {};

class NibLoadingTest : public UiUtilsTest {
  protected:
    void SetUp() override {
        UiUtilsTest::SetUp();
        auto& registry = InterfaceFileRegistry::shared();
        // Records the owner each load receives, then makes two top-level objects, a SampleView
        // tagged 1 first and a plain View second, so tests can see which one is answered.
        registry.registerFile("SampleView", [this](InterfaceLoadContext& context) {
            owners.push_back(context.owner().get());
            context.makeTopLevel<SampleView>()->setTag(1);
            context.makeTopLevel<View>();
        });
        registry.registerFile("OtherSample", [this](InterfaceLoadContext& context) {
            owners.push_back(context.owner().get());
            context.makeTopLevel<SampleView>()->setTag(2);
        });
        registry.registerFile("SampleController", [](InterfaceLoadContext& context) {
            auto view = context.makeTopLevel<SampleView>();
            view->setTag(3);
            // Sets the controller's view outlet, which is where the controller's view comes from
            // once it loads this file.
            context.setOutlet("view", InterfaceObject(view));
        });
    }
    void TearDown() override {
        auto& registry = InterfaceFileRegistry::shared();
        for (const char* name : {"SampleView", "OtherSample", "SampleController"})
            registry.unregisterFile(name);
        UiUtilsTest::TearDown();
    }

    // The owner each load saw, in load order; a load without an owner adds null.
    std::vector<std::shared_ptr<void>> owners;
};

TEST_F(NibLoadingTest, ClassNamesLeaveOutNamespaces) {
    // Only the unqualified name is given, whatever namespace holds the class.
    EXPECT_EQ(classNameOf<SampleView>(), "SampleView");
    EXPECT_EQ(classNameOf<kalvani::AlignedLabel>(), "AlignedLabel");
    EXPECT_EQ(classNameOf<platform::ui::Label>(), "Label");
}

TEST_F(NibLoadingTest, ViewsLoadTheFirstTopLevelObjectOfTheirClassFile) {
    auto view = fromNib<SampleView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tag(), 1);
    EXPECT_EQ(view->awoken, 1);
    ASSERT_EQ(owners.size(), 1u);
    // No owner was passed, so the file saw a null owner.
    EXPECT_EQ(owners[0], nullptr);

    auto owner = std::make_shared<Owner>();
    auto owned = fromNibWithOwner<SampleView>(InterfaceObject(owner));
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned, view);  // every load makes new objects
    EXPECT_EQ(owners.back(), owner);

    auto other = fromNib<SampleView>("OtherSample", InterfaceObject(owner));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->tag(), 2);
    EXPECT_EQ(owners.back(), owner);

    // The first object is answered only as the class asked for.
    EXPECT_EQ(fromNib<Label>("SampleView", {}), nullptr);
    EXPECT_NE(fromNib("SampleView", {}), nullptr);
}

TEST_F(NibLoadingTest, ControllersAreInitialisedWithTheirFileAndLoadItLazily) {
    auto controller = fromNib<SampleController>();
    ASSERT_NE(controller, nullptr);
    // With no name given, the controller's file name is its class name.
    EXPECT_EQ(controller->nibName(), "SampleController");
    EXPECT_FALSE(controller->isViewLoaded());
    // Asking for the view loads the file, and the outlet set there supplies the view tagged 3.
    EXPECT_EQ(controller->view()->tag(), 3);

    auto named = fromNib<SampleController>("OtherSample");
    EXPECT_EQ(named->nibName(), "OtherSample");
    EXPECT_FALSE(named->isViewLoaded());
}

// ---- frame components ------------------------------------------------------------------------

// A view at (10, 20) of 50 x 30 in a 320 x 480 superview.
struct FrameFixture {
    ViewPtr superview = std::make_shared<View>(Rect(0, 0, 320, 480));
    ViewPtr view = std::make_shared<View>(Rect(10, 20, 50, 30));
    // Added so that the offset readers and setters measure against the 320 x 480 superview.
    FrameFixture() { superview->addSubview(view); }
};

TEST_F(UiUtilsTest, FrameReadersReadOneComponent) {
    FrameFixture f;
    const View& v = *f.view;
    struct Case {
        const char* name;
        float value;
        float expected;
    };
    // For the frame 10, 20, 50, 30: bottom 20 + 30 = 50, right 10 + 50 = 60, centres 10 + 25 = 35
    // and 20 + 15 = 35, right offset 320 - 60 = 260, bottom offset 480 - 50 = 430.
    const std::vector<Case> cases = {
        {"top", top(v), 20},
        {"bottom", bottom(v), 50},
        {"left", left(v), 10},
        {"right", right(v), 60},
        {"width", width(v), 50},
        {"height", height(v), 30},
        {"centerX", centerX(v), 35},
        {"centerY", centerY(v), 35},
        {"rightOffset", rightOffset(v), 260},
        {"bottomOffset", bottomOffset(v), 430},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_EQ(origin(v), (Point{10, 20}));
    EXPECT_EQ(size(v), (Size{50, 30}));
}

TEST_F(UiUtilsTest, FrameSettersChangeOnlyTheirComponent) {
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        Rect expected;
    };
    // Without a true flag a setter moves the view and keeps its size; with true it keeps the
    // opposite edge and changes the size. setBottom(100) puts y at 100 - 30 = 70, while
    // setBottom(100, true) keeps y at 20 and makes the height 80. setRightOffset(20) puts x at 320
    // - 20 - 50 = 250; with true the width becomes 320 - 20 - 10 = 290. A false flag acts like no
    // flag.
    const std::vector<Case> cases = {
        {"setTop", [](View& v) { setTop(v, 5); }, Rect(10, 5, 50, 30)},
        {"setBottom moves", [](View& v) { setBottom(v, 100); }, Rect(10, 70, 50, 30)},
        {"setBottom NO", [](View& v) { setBottom(v, 100, false); }, Rect(10, 70, 50, 30)},
        {"setBottom YES", [](View& v) { setBottom(v, 100, true); }, Rect(10, 20, 50, 80)},
        {"setLeft", [](View& v) { setLeft(v, 7); }, Rect(7, 20, 50, 30)},
        {"setRight moves", [](View& v) { setRight(v, 100); }, Rect(50, 20, 50, 30)},
        {"setRight YES", [](View& v) { setRight(v, 100, true); }, Rect(10, 20, 90, 30)},
        {"setWidth", [](View& v) { setWidth(v, 70); }, Rect(10, 20, 70, 30)},
        {"setHeight", [](View& v) { setHeight(v, 12); }, Rect(10, 20, 50, 12)},
        {"setOrigin",
         [](View& v) {
             setOrigin(v, Point{1, 2});
         },
         Rect(1, 2, 50, 30)},
        {"setSize",
         [](View& v) {
             setSize(v, Size{3, 4});
         },
         Rect(10, 20, 3, 4)},
        {"setCenterX", [](View& v) { setCenterX(v, 100); }, Rect(75, 20, 50, 30)},
        {"setCenterY", [](View& v) { setCenterY(v, 100); }, Rect(10, 85, 50, 30)},
        {"setRightOffset moves", [](View& v) { setRightOffset(v, 20); }, Rect(250, 20, 50, 30)},
        {"setRightOffset YES", [](View& v) { setRightOffset(v, 20, true); }, Rect(10, 20, 290, 30)},
        {"setBottomOffset moves", [](View& v) { setBottomOffset(v, 30); }, Rect(10, 420, 50, 30)},
        {"setBottomOffset YES", [](View& v) { setBottomOffset(v, 30, true); },
         Rect(10, 20, 50, 430)},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case so one setter's change does not carry into the next.
        FrameFixture f;
        c.change(*f.view);
        EXPECT_EQ(f.view->frame(), c.expected) << c.name;
    }
}

TEST_F(UiUtilsTest, OffsetsCountAMissingSuperviewAsZeroSized) {
    auto view = std::make_shared<View>(Rect(10, 20, 50, 30));
    // With no superview the offsets are taken from 0: 0 - 60 and 0 - 50.
    EXPECT_EQ(rightOffset(*view), -60);
    EXPECT_EQ(bottomOffset(*view), -50);
    setRightOffset(*view, 20);
    // x = 0 - 20 - 50 = -70, size kept.
    EXPECT_EQ(view->frame(), Rect(-70, 20, 50, 30));
    setBottomOffset(*view, 5, true);
    // Height = 0 - 5 - 20 = -25; the negative result is kept as computed.
    EXPECT_EQ(view->frame(), Rect(-70, 20, 50, -25));
}

TEST_F(UiUtilsTest, FrameSettersKeepTheBoundsOrigin) {
    // A scrolled view: its bounds origin is its content offset and must survive frame changes.
    auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
    view->setBounds(Rect(0, 40, 100, 100));
    setHeight(*view, 60);
    setTop(*view, 5);
    // Only the bounds size followed the height change; its origin stayed at 40.
    EXPECT_EQ(view->bounds(), Rect(0, 40, 100, 60));
    EXPECT_EQ(view->frame(), Rect(0, 5, 100, 60));
}

TEST_F(UiUtilsTest, VisibleIsTheOppositeOfHidden) {
    View view;
    EXPECT_TRUE(visible(view));
    setVisible(view, false);
    EXPECT_TRUE(view.isHidden());
    EXPECT_FALSE(visible(view));
    setVisible(view, true);
    EXPECT_FALSE(view.isHidden());
}

TEST_F(UiUtilsTest, RemoveAllSubviewsRemovesEveryOne) {
    auto parent = std::make_shared<View>();
    std::vector<ViewPtr> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_shared<View>());
        parent->addSubview(children.back());
    }
    removeAllSubviews(*parent);
    EXPECT_TRUE(parent->subviews().empty());
    for (const auto& child : children) EXPECT_EQ(child->superview(), nullptr);
    // A second call finds nothing to remove and changes nothing.
    removeAllSubviews(*parent);  // nothing left: nothing happens
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(UiUtilsTest, LineUpSubviewsStacksEachBelowThePrevious) {
    std::vector<ViewPtr> views = {std::make_shared<View>(Rect(0, 10, 10, 20)),
                                  std::make_shared<View>(Rect(3, 0, 10, 5)),
                                  std::make_shared<View>(Rect(6, 100, 10, 7))};
    // The first view stays put; each next one keeps its x and size and has its top set to the
    // previous bottom plus the 4-point gap: 10 + 20 + 4 = 34, then 34 + 5 + 4 = 43.
    lineUpSubviews(views, 4);
    EXPECT_EQ(views[0]->frame(), Rect(0, 10, 10, 20));
    EXPECT_EQ(views[1]->frame(), Rect(3, 34, 10, 5));
    EXPECT_EQ(views[2]->frame(), Rect(6, 43, 10, 7));

    auto single = std::make_shared<View>(Rect(1, 2, 3, 4));
    // A single view has no view before it, so it stays as it was; an empty list does nothing.
    lineUpSubviews({single}, 10);
    EXPECT_EQ(single->frame(), Rect(1, 2, 3, 4));
    lineUpSubviews({}, 10);
}

// ---- text --------------------------------------------------------------------------------------

// Helvetica 10 (the system font): lines 12 points high; "aaaa bbbb cccc dddd" is 96.1 points
// wide, "aaaa bbbb" 47.8; "aaaaaaa b" 47.2 and "bbbbbb ccc" 52.0.
TEST_F(UiUtilsTest, HeightToFitMeasuresAtTheFrameWidthWithTheLabelsMode) {
    struct Case {
        const char* text;
        float width;
        LineBreakMode mode;
        float expected;
    };
    // At 100 the whole 96.1-point text fits one 12-point line. At 50 each line holds "aaaa bbbb"
    // at 47.8, so two lines, 24. Word wrap at 52 gives "aaaaaaa", "bbbbbbb" and "ccc", three
    // lines, 36. Character wrap gives "aaaaaaa b" at 47.2 and "bbbbbb ccc" at 52.0, two lines, 24.
    const std::vector<Case> cases = {
        {"aaaa bbbb cccc dddd", 100, LineBreakMode::TailTruncation, 12},
        // The label's one-line limit does not apply: the height is unlimited.
        {"aaaa bbbb cccc dddd", 50, LineBreakMode::TailTruncation, 24},
        {"aaaaaaa bbbbbbb ccc", 52, LineBreakMode::WordWrap, 36},
        {"aaaaaaa bbbbbbb ccc", 52, LineBreakMode::CharacterWrap, 24},
        {"", 50, LineBreakMode::WordWrap, 0},
    };
    for (const auto& c : cases) {
        Label label(Rect(7, 9, c.width, 300));
        label.setFont(Font::systemFont(10));
        label.setText(c.text);
        label.setLineBreakMode(c.mode);
        heightToFit(label);
        // Only the height changes; origin and width are kept.
        EXPECT_EQ(label.frame(), Rect(7, 9, c.width, c.expected)) << c.text << " at " << c.width;
    }
}

TEST_F(UiUtilsTest, HeightWithSystemFontWrapsWithUnlimitedHeight) {
    struct Case {
        const char* text;
        float fontSize;
        float width;
        float expected;
    };
    // Lines stack in 12-point steps at size 10: at 25 points each of the four words takes its own
    // line, 4 x 12 = 48, and the newline forces a second line. At size 20 the 95.5-point text fits
    // 100 in one 24-point line and needs two at 50, making 48.
    const std::vector<Case> cases = {
        {"", 10, 100, 0},
        {"aaaa bbbb cccc dddd", 10, 100, 12},
        {"aaaa bbbb cccc dddd", 10, 50, 24},
        {"aaaa bbbb cccc dddd", 10, 25, 48},  // a word a line
        {"a\nb", 10, 100, 24},
        {"aaaaaaaaaaaa", 10, 50, 24},  // a long word breaks, nothing is truncated
        {"aaaa bbbb", 20, 100, 24},    // Helvetica 20: 95.5 points wide, 24-point lines
        {"aaaa bbbb", 20, 50, 48},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(heightWithSystemFont(c.text, c.fontSize, c.width), c.expected)
            << '"' << c.text << "\" " << c.fontSize << " at " << c.width;
    }
}

// ---- images ------------------------------------------------------------------------------------

TEST_F(UiUtilsTest, StretchableImagesTakeHalfTheSideRoundedAwayFromZero) {
    struct Case {
        BitmapPtr image;
        int byWidthLeft;
        int bothTop;
    };
    // Half the side in points, rounded away from zero: 21 / 2 = 10.5 gives 11, 31 / 2 = 15.5 gives
    // 16, and the 42 x 60 bitmap at scale 2 is 21 x 30 points, so 11 and 15 again.
    const std::vector<Case> cases = {
        {blankImage(21, 30), 11, 15},
        {blankImage(20, 31), 10, 16},
        {blankImage(42, 60, 2), 11, 15},  // caps are in points
    };
    for (const auto& c : cases) {
        auto byWidth = stretchableImageByWidth(c.image);
        ASSERT_NE(byWidth, nullptr);
        EXPECT_EQ(byWidth->leftCapWidth(), c.byWidthLeft);
        // Stretching by width only leaves the top cap at 0 and the size unchanged.
        EXPECT_EQ(byWidth->topCapHeight(), 0);
        EXPECT_EQ(byWidth->size(), c.image->size());

        auto both = stretchableImageByWidthAndHeight(c.image);
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->leftCapWidth(), c.byWidthLeft);
        EXPECT_EQ(both->topCapHeight(), c.bothTop);
    }
    EXPECT_EQ(stretchableImageByWidth(nullptr), nullptr);
    EXPECT_EQ(stretchableImageByWidthAndHeight(nullptr), nullptr);
}

TEST_F(UiUtilsTest, ScaleForDimensionMakesTheSmallerSideTheDimension) {
    struct Case {
        int width;
        int height;
        float dimension;
        Size expected;
    };
    // Both sides are multiplied by the dimension over the smaller side: 200 x 100 to 50 is 0.5,
    // giving 100 x 50; 30 x 20 to 45 is 2.25, giving 67.5 x 45, with 67.5 truncated to 67.
    const std::vector<Case> cases = {
        {200, 100, 50, Size{100, 50}}, {100, 300, 50, Size{50, 150}}, {30, 20, 50, Size{75, 50}},
        {40, 40, 10, Size{10, 10}},    {30, 20, 45, Size{67, 45}},  // 67.5 is truncated
    };
    for (const auto& c : cases) {
        auto scaled = scaleForDimension(blankImage(c.width, c.height), c.dimension);
        ASSERT_NE(scaled, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(scaled->size(), c.expected)
            << c.width << "x" << c.height << " to " << c.dimension;
        EXPECT_EQ(scaled->scale(), 1);
        // The result has scale 1 and is not stretchable.
        EXPECT_FALSE(scaled->isStretchable());
    }
    // A zero dimension or a null image gives null rather than an image.
    EXPECT_EQ(scaleForDimension(blankImage(30, 20), 0), nullptr);
    EXPECT_EQ(scaleForDimension(nullptr, 50), nullptr);
}

// ---- device and orientation ----------------------------------------------------------------

TEST_F(UiUtilsTest, LandscapeFollowsTheStatusBar) {
    const std::vector<std::pair<int, bool>> cases = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& [orientation, expected] : cases) {
        // Each case sets the shared application's status bar orientation; values 3 and 4 are
        // expected to read as landscape, 1 and 2 not.
        platform::ui::Application::shared().setStatusBarOrientation(orientation);
        EXPECT_EQ(landscape(), expected) << "orientation " << orientation;
    }
}

TEST_F(UiUtilsTest, SupportedOrientationsByIdiom) {
    using O = InterfaceOrientation;
    const std::vector<O> all = {O::Portrait, O::PortraitUpsideDown, O::LandscapeRight,
                                O::LandscapeLeft};

    Device::configure(DeviceFacts::phone());
    EXPECT_FALSE(isTabletIdiom());
    for (O orientation : all) {
        // A phone supports every orientation except upside-down portrait.
        EXPECT_EQ(isSupportedOrientation(orientation), orientation != O::PortraitUpsideDown)
            << "phone " << static_cast<int>(orientation);
    }

    // Reset before the second configure so the tablet facts are the ones in force.
    Device::resetForTesting();
    Device::configure(DeviceFacts::tablet());
    EXPECT_TRUE(isTabletIdiom());
    for (O orientation : all)
        EXPECT_TRUE(isSupportedOrientation(orientation)) << static_cast<int>(orientation);
}

}  // namespace
}  // namespace kalvani::utils
