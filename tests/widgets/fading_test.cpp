/*
 * Checks the fading helpers, which mask a view's layer so that chosen edges fade out. The mask is
 * a plain layer over the view's bounds. It holds one gradient strip per chosen edge, in left,
 * right, top, bottom order, followed by a black opaque layer over the rest. gradientsForType and
 * opaqueFrameForType compute those pieces. addFading installs a new mask, updateFading lays out
 * the existing mask again, removeFading clears it, and setVerticalFadingAt fades along one
 * vertical line. A table of cases is shared by the direct tests and the installed-mask tests, and
 * the expect helpers compare each layer with it.
 */
#include "widgets/fading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/exception.h"
#include "platform/graphics/color.h"
#include "platform/graphics/gradient_layer.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/ui/view.h"
#include "tests/support/main_pump.h"

namespace kalvani::utils {
namespace {

using platform::graphics::Color;
using platform::graphics::GradientLayer;
using platform::graphics::GraphicsContext;
using platform::graphics::Layer;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

class FadingTest : public kalvani::testing::MainThreadFixture {};

// kClear and kBlack are the two ends of every gradient, and kBlack also fills the opaque layer.
const Color kClear = Color(0, 0, 0, 0);
const Color kBlack = Color(0, 0, 0, 1);

// What a strip of each edge looks like, apart from its frame.
struct StripLook {
    std::vector<Color> colors;
    Point start;
    Point end;
};

// L and T go from clear to black, so the view fades in from that edge. R and the default, used for
// B, go from black to clear. Left and right strips run along the middle row (y 0.5), and top and
// bottom strips run down the middle column (x 0.5).
StripLook look(char edge) {
    switch (edge) {
        case 'L':
            return {{kClear, kBlack}, Point{0, 0.5f}, Point{1, 0.5f}};
        case 'R':
            return {{kBlack, kClear}, Point{0, 0.5f}, Point{1, 0.5f}};
        case 'T':
            return {{kClear, kBlack}, Point{0.5f, 0}, Point{0.5f, 1}};
        default:
            return {{kBlack, kClear}, Point{0.5f, 0}, Point{0.5f, 1}};
    }
}

struct ExpectedStrip {
    char edge;  // L, R, T, B
    Rect frame;
};

// Passes when the layer is a GradientLayer with the edge's colours, no explicit stop locations,
// the expected start and end points, and the given frame.
void expectStrip(const Layer& layer, const ExpectedStrip& expected, const std::string& where) {
    const auto* gradient = dynamic_cast<const GradientLayer*>(&layer);
    ASSERT_NE(gradient, nullptr) << where;
    const StripLook wanted = look(expected.edge);
    EXPECT_EQ(gradient->frame(), expected.frame) << where;
    EXPECT_EQ(gradient->colors(), wanted.colors) << where;
    EXPECT_TRUE(gradient->locations().empty()) << where;
    EXPECT_EQ(gradient->startPoint(), wanted.start) << where;
    EXPECT_EQ(gradient->endPoint(), wanted.end) << where;
}

// The opaque layer is a plain layer, not a gradient, filled with kBlack.
void expectOpaque(const Layer& layer, const Rect& frame, const std::string& where) {
    EXPECT_EQ(dynamic_cast<const GradientLayer*>(&layer), nullptr) << where;
    EXPECT_EQ(layer.frame(), frame) << where;
    EXPECT_EQ(layer.backgroundColor(), kBlack) << where;
}

// The installed mask: strips in order, then the opaque layer.
void expectMask(const View& view, const std::vector<ExpectedStrip>& strips, const Rect& opaque,
                const std::string& where) {
    // The mask itself is a plain layer at origin zero with the size of the view's bounds. It holds
    // exactly the strips plus one opaque layer, which comes last.
    const auto& mask = view.layer()->mask();
    ASSERT_NE(mask, nullptr) << where;
    EXPECT_EQ(dynamic_cast<const GradientLayer*>(mask.get()), nullptr) << where;
    EXPECT_EQ(mask->frame(), Rect(Point{}, view.bounds().size)) << where;
    ASSERT_EQ(mask->sublayers().size(), strips.size() + 1) << where;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        expectStrip(*mask->sublayers()[i], strips[i], where + " strip " + std::to_string(i));
    }
    expectOpaque(*mask->sublayers().back(), opaque, where + " opaque");
}

struct FadingCase {
    const char* name;
    unsigned type;
    float size;
    Size viewSize;
    std::vector<ExpectedStrip> strips;
    Rect opaque;
};

// Each case lists strips in the order the helpers produce them: type 3 gives top and bottom, 15
// gives all four, and 0 gives none. With size 30 on 300 by 200, the bottom strip starts at 200 -
// 30 = 170 and the opaque layer spans y 30 to 170 (140 high). With all four at size 10 on 100 by
// 100, the opaque layer is inset 10 on each side, giving 80 by 80.
const std::vector<FadingCase>& fadingCases() {
    static const std::vector<FadingCase> cases = {
        {"top and bottom",
         3,
         30,
         Size{300, 200},
         {{'T', Rect(0, 0, 300, 30)}, {'B', Rect(0, 170, 300, 30)}},
         Rect(0, 30, 300, 140)},
        {"all four",
         15,
         10,
         Size{100, 100},
         {{'L', Rect(0, 0, 10, 100)},
          {'R', Rect(90, 0, 10, 100)},
          {'T', Rect(0, 0, 100, 10)},
          {'B', Rect(0, 90, 100, 10)}},
         Rect(10, 10, 80, 80)},
        {"none", 0, 25, Size{120, 80}, {}, Rect(0, 0, 120, 80)},
        {"left and right",
         FadingEdge::Left | FadingEdge::Right,
         20,
         Size{320, 50},
         {{'L', Rect(0, 0, 20, 50)}, {'R', Rect(300, 0, 20, 50)}},
         Rect(20, 0, 280, 50)},
        {"bottom only",
         FadingEdge::Bottom,
         15,
         Size{200, 100},
         {{'B', Rect(0, 85, 200, 15)}},
         Rect(0, 0, 200, 85)},
    };
    return cases;
}

TEST_F(FadingTest, StripsAndOpaqueFrameByTypeAndSize) {
    for (const auto& c : fadingCases()) {
        // The frame origin (15, 25) appears in no expected frame, since the strips and the opaque
        // layer are laid out in bounds coordinates.
        View view(Rect(Point{15, 25}, c.viewSize));
        auto strips = gradientsForType(view, c.type, c.size);
        ASSERT_EQ(strips.size(), c.strips.size()) << c.name;
        for (std::size_t i = 0; i < strips.size(); ++i) {
            expectStrip(*strips[i], c.strips[i],
                        std::string(c.name) + " strip " + std::to_string(i));
        }
        EXPECT_EQ(opaqueFrameForType(view, c.type, c.size), c.opaque) << c.name;
    }
}

TEST_F(FadingTest, AddFadingInstallsTheMaskOverTheBounds) {
    for (const auto& c : fadingCases()) {
        View view(Rect(Point{15, 25}, c.viewSize));  // the mask ignores the frame origin
        addFading(view, c.type, c.size);
        // Installing gives the same strips and opaque frame as the direct helpers for every shared
        // case.
        expectMask(view, c.strips, c.opaque, c.name);
    }
}

TEST_F(FadingTest, AddFadingReplacesAnEarlierMask) {
    View view(Rect(0, 0, 300, 200));
    addFading(view, 15, 10);
    auto first = view.layer()->mask();
    // The second call installs a different mask object, laid out only for the new type and size.
    addFading(view, 3, 30);
    EXPECT_NE(view.layer()->mask(), first);
    expectMask(view, {{'T', Rect(0, 0, 300, 30)}, {'B', Rect(0, 170, 300, 30)}},
               Rect(0, 30, 300, 140), "again");
}

TEST_F(FadingTest, UpdateFadingLaysTheMaskOutForTheNewSize) {
    struct Case {
        const char* name;
        unsigned type;
        float size;
        Size before;
        Size after;
        std::vector<ExpectedStrip> strips;
        Rect opaque;
    };
    // Bottom and right strips move with the new far edge, to 400 - 30 = 370 and 200 - 20 = 180.
    // Left and top strips stay at 0. The opaque layer stretches, for example to 150 - 2 * 10 = 130
    // high.
    const std::vector<Case> cases = {
        {"taller",
         3,
         30,
         Size{300, 200},
         Size{300, 400},
         {{'T', Rect(0, 0, 300, 30)}, {'B', Rect(0, 370, 300, 30)}},
         Rect(0, 30, 300, 340)},
        {"all four grown",
         15,
         10,
         Size{100, 100},
         Size{200, 150},
         {{'L', Rect(0, 0, 10, 150)},
          {'R', Rect(190, 0, 10, 150)},
          {'T', Rect(0, 0, 200, 10)},
          {'B', Rect(0, 140, 200, 10)}},
         Rect(10, 10, 180, 130)},
        {"narrower",
         FadingEdge::Right,
         20,
         Size{320, 50},
         Size{200, 60},
         {{'R', Rect(180, 0, 20, 60)}},
         Rect(0, 0, 180, 60)},
    };
    for (const auto& c : cases) {
        View view(Rect(Point{}, c.before));
        addFading(view, c.type, c.size);
        auto mask = view.layer()->mask();
        // The size changes before updateFading, which must reuse the installed mask rather than
        // build a new one.
        view.setFrame(Rect(Point{}, c.after));
        updateFading(view, c.type, c.size);
        EXPECT_EQ(view.layer()->mask(), mask) << c.name;  // the same layers, laid out again
        expectMask(view, c.strips, c.opaque, c.name);
    }
}

TEST_F(FadingTest, UpdateKeepsAStripThatMatchesNoEdge) {
    View view(Rect(0, 0, 300, 200));
    addFading(view, 3, 30);
    // Asked with another size, neither strip is recognised: only the opaque layer moves.
    updateFading(view, 3, 25);
    // The opaque layer follows the new size, starting at 25 and 200 - 2 * 25 = 150 high, while
    // both strips keep their 30-point frames.
    expectMask(view, {{'T', Rect(0, 0, 300, 30)}, {'B', Rect(0, 170, 300, 30)}},
               Rect(0, 25, 300, 150), "size 25");
}

TEST_F(FadingTest, UpdateAndRemoveWithoutAMaskDoNothing) {
    View view(Rect(0, 0, 300, 200));
    // With no mask installed, update builds none and remove changes nothing.
    updateFading(view, 3, 30);
    EXPECT_EQ(view.layer()->mask(), nullptr);
    removeFading(view);
    EXPECT_EQ(view.layer()->mask(), nullptr);

    addFading(view, 3, 30);
    removeFading(view);
    EXPECT_EQ(view.layer()->mask(), nullptr);
}

TEST_F(FadingTest, VerticalFadingByDirection) {
    struct Case {
        int direction;
        ExpectedStrip strip;
        Rect opaque;
    };
    // With the line at x 200 and width 20, direction 0 puts a left-type strip from 200 to 220 and
    // the opaque layer from 220 to the right edge at 320. Direction 1 puts a right-type strip from
    // 180 to 200, ending on the line, and the opaque layer from 0 to 180. The frame origin (5, 5)
    // again plays no part.
    const std::vector<Case> cases = {
        {0, {'L', Rect(200, 0, 20, 100)}, Rect(220, 0, 100, 100)},
        {1, {'R', Rect(180, 0, 20, 100)}, Rect(0, 0, 180, 100)},
    };
    for (const auto& c : cases) {
        View view(Rect(5, 5, 320, 100));
        setVerticalFadingAt(view, 200, c.direction, 20);
        expectMask(view, {c.strip}, c.opaque, "direction " + std::to_string(c.direction));
    }
}

TEST_F(FadingTest, WrongDirectionThrowsBeforeAnythingChanges) {
    // Directions other than 0 and 1 throw a wrong type error. The earlier mask stays installed
    // with its two strips and opaque layer, 3 sublayers in all.
    for (int direction : {-1, 2, 3}) {
        View view(Rect(0, 0, 320, 100));
        addFading(view, 3, 10);
        auto mask = view.layer()->mask();
        try {
            setVerticalFadingAt(view, 200, direction, 20);
            ADD_FAILURE() << "no exception for direction " << direction;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), "error");
            EXPECT_EQ(e.reason(), "wrong type");
        }
        EXPECT_EQ(view.layer()->mask(), mask) << direction;
        EXPECT_EQ(mask->sublayers().size(), 3u) << direction;
    }
}

// The mask really hides the view: left of the line nothing shows, the strip fades in, the rest
// shows fully.
TEST_F(FadingTest, VerticalFadingHidesWhatIsLeftOfTheLine) {
    auto view = std::make_shared<View>(Rect(0, 0, 320, 20));
    view->setBackgroundColor(Color::white());
    // Direction 0 gives a strip from 200 to 220 and opaque from 220 on, with no mask layer
    // covering x below 200.
    setVerticalFadingAt(*view, 200, 0, 20);
    GraphicsContext context(Size{320, 20});
    view->renderInContext(context);
    auto image = context.makeImage();
    ASSERT_NE(image, nullptr);
    // Alpha 0 at x 100 and 199 shows that the area left of the line is hidden. At x 210, partway
    // through the strip, alpha lies between a quarter and three quarters, and it rises from 203 to
    // 217. From 221 on, the opaque layer lets the white view show fully.
    EXPECT_EQ(image->pixelAt(100, 10).a, 0);
    EXPECT_EQ(image->pixelAt(199, 10).a, 0);
    const int middle = image->pixelAt(210, 10).a;
    EXPECT_GT(middle, 64);
    EXPECT_LT(middle, 192);
    EXPECT_LT(image->pixelAt(203, 10).a, image->pixelAt(217, 10).a);
    EXPECT_EQ(image->pixelAt(221, 10).a, 255);
    EXPECT_EQ(image->pixelAt(319, 10).a, 255);
}

}  // namespace
}  // namespace kalvani::utils
