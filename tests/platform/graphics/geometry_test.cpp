/*
 * Tests the geometry types: Rect accessors, intersection, union, containment, insets and exact
 * equality, then AffineTransform building, composition, inversion and application to points, sizes
 * and rects. A Rect with a negative size keeps its stored fields, but the accessors and set
 * operations here read it in standardized form. Rect::null() is what disjoint rects intersect to,
 * and union passes it over.
 */
#include "platform/graphics/geometry.h"

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

// Found by GoogleTest through argument-dependent lookup, so in the namespace of the types.
namespace platform::graphics {
// Prints a Rect as origin then size, so that failure messages and the SCOPED_TRACE labels show its
// numbers.
static void PrintTo(const Rect& r, std::ostream* out) {
    *out << '(' << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height
         << ')';
}
static void PrintTo(const Point& p, std::ostream* out) {
    *out << '(' << p.x << ", " << p.y << ')';
}
}  // namespace platform::graphics

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// Rect(10, 20, -30, -40) spans x from 10 - 30 = -20 to 10 and y from 20 - 40 = -20 to 20. So its
// mid values are -5 and 0, and its width and height read back as 30 and 40.
TEST(RectTest, AccessorsReadTheStandardizedRectangle) {
    const struct {
        Rect rect;
        float minX, midX, maxX, minY, midY, maxY, width, height;
    } cases[] = {
        {Rect(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, 30, 40},
        {Rect(10, 20, -30, -40), -20, -5, 10, -20, 0, 20, 30, 40},
        {Rect(0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 0, 0},
        {Rect(0.5f, 0.25f, 1, 1), 0.5f, 1, 1.5f, 0.25f, 0.75f, 1.25f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rect));
        EXPECT_EQ(c.rect.minX(), c.minX);
        EXPECT_EQ(c.rect.midX(), c.midX);
        EXPECT_EQ(c.rect.maxX(), c.maxX);
        EXPECT_EQ(c.rect.minY(), c.minY);
        EXPECT_EQ(c.rect.midY(), c.midY);
        EXPECT_EQ(c.rect.maxY(), c.maxY);
        EXPECT_EQ(c.rect.width(), c.width);
        EXPECT_EQ(c.rect.height(), c.height);
    }
    // The stored fields stay as given.
    Rect negative(10, 20, -30, -40);
    EXPECT_EQ(negative.size.width, -30);
    // Standardizing moves the origin to the smaller corner and makes both sizes positive.
    EXPECT_EQ(negative.standardized(), Rect(-20, -20, 30, 40));
}

TEST(RectTest, IntersectionUnionAndContainment) {
    const Rect null = Rect::null();
    const struct {
        const char* name;
        Rect a, b;
        Rect intersection;
        bool intersects;
        Rect unionRect;
        bool aContainsB;
    } cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true,
         Rect(0, 0, 15, 15), false},
        {"apart", Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), null, false, Rect(0, 0, 25, 10), false},
        {"touching edge", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(10, 0, 0, 10), false,
         Rect(0, 0, 20, 10), false},
        {"inside", Rect(0, 0, 100, 100), Rect(10, 10, 20, 20), Rect(10, 10, 20, 20), true,
         Rect(0, 0, 100, 100), true},
        {"same", Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), true, Rect(1, 2, 3, 4),
         true},
        {"negative size", Rect(10, 10, -10, -10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true,
         Rect(0, 0, 15, 15), false},
        {"with null", Rect(0, 0, 10, 10), null, null, false, Rect(0, 0, 10, 10), false},
        {"empty inside", Rect(0, 0, 10, 10), Rect(5, 5, 0, 0), Rect(5, 5, 0, 0), false,
         Rect(0, 0, 10, 10), true},
    };
    // Every case is checked in both argument orders, so intersection and union must be symmetric.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        // Rects that share only an edge intersect as a zero-width Rect(10, 0, 0, 10), yet
        // intersects() is false. Likewise, a zero-size rect inside another is contained but does
        // not intersect it.
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect);
        EXPECT_EQ(c.b.unionWith(c.a), c.unionRect);
        EXPECT_EQ(c.a.contains(c.b), c.aContainsB);
    }
    // The null rect counts as empty, and the union of two null rects stays null.
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_EQ(null.unionWith(null), null);
}

// Containment is half-open: the min edges are inside and the max edges are not, so x = 20 on a
// rect running from 10 to 20 falls outside.
TEST(RectTest, ContainsPointLeavesOutTheFarEdges) {
    Rect r(10, 10, 10, 10);
    const struct {
        Point point;
        bool inside;
    } cases[] = {
        {{10, 10}, true},  {{19.99f, 19.99f}, true}, {{20, 15}, false},
        {{15, 20}, false}, {{9.99f, 15}, false},     {{15, 15}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.point));
        EXPECT_EQ(r.contains(c.point), c.inside);
    }
    EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
    // A zero-width rect holds no point, even one on its own edge.
    EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point{0, 5}));
}

TEST(RectTest, InsetsAndOffsets) {
    const Rect r(10, 20, 100, 50);
    EXPECT_EQ(r.insetBy(5, 10), Rect(15, 30, 90, 30));
    EXPECT_EQ(r.insetBy(-5, -5), Rect(5, 15, 110, 60));
    // 100 - 2 × 60 = -20 wide, so insetBy returns null rather than a negative size. Insetting by
    // exactly half of each side instead leaves a zero-size rect at the centre.
    EXPECT_TRUE(r.insetBy(60, 0).isNull());  // more than half the width
    EXPECT_EQ(r.insetBy(50, 25), Rect(60, 45, 0, 0));
    EXPECT_EQ(r.offsetBy(-10, 5), Rect(0, 25, 100, 50));
    // Offsetting the null rect leaves it null.
    EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());

    // The insets read as top, left, bottom, right: x = 10 + 2, y = 20 + 1, width = 100 - 2 - 4,
    // height = 50 - 1 - 3.
    EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), Rect(12, 21, 94, 46));
    // Edge insets do not standardize: too large insets give a negative size.
    EXPECT_EQ(Rect(0, 0, 10, 10).inset(EdgeInsets{0, 8, 0, 8}), Rect(8, 0, -6, 10));
}

TEST(RectTest, EqualityIsExact) {
    EXPECT_EQ(Rect(0, 170, 300, 30), Rect(Point{0, 170}, Size{300, 30}));
    // Equality has no tolerance, so one float step in the width makes the rects differ.
    EXPECT_NE(Rect(0, 0, 1, 1), Rect(0, 0, std::nextafter(1.0f, 2.0f), 1));
    // Float comparison treats -0.0 as equal to 0.0, so the signed-zero origin still matches.
    EXPECT_EQ(Rect(-0.0f, 0, 1, 1), Rect(0, 0, 1, 1));
}

// Rotations leave small float errors, so points are compared within 1e-5 on each axis.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << "y";
}

// Positive angles turn +x toward +y. rotated() applies its rotation before the receiver, just as
// translated() does, so (1, 0) turns to (0, 1) and then moves by (5, 0) to (5, 1).
TEST(AffineTransformTest, MakesAndAppliesTransforms) {
    constexpr float pi = std::numbers::pi_v<float>;
    const struct {
        const char* name;
        AffineTransform transform;
        Point in, out;
    } cases[] = {
        {"identity", AffineTransform::identity(), {3, 4}, {3, 4}},
        {"translation", AffineTransform::translation(10, -5), {3, 4}, {13, -1}},
        {"scale", AffineTransform::scale(2, 3), {3, 4}, {6, 12}},
        {"quarter turn toward +y", AffineTransform::rotation(pi / 2), {1, 0}, {0, 1}},
        {"minus quarter turn", AffineTransform::rotation(-pi / 2), {1, 0}, {0, -1}},
        {"half turn", AffineTransform::rotation(pi), {1, 2}, {-1, -2}},
        // translated() applies the translation first, then the transform.
        {"scale after translate", AffineTransform::scale(2, 2).translated(1, 1), {0, 0}, {2, 2}},
        // concat() applies the receiver first.
        {"translate then scale",
         AffineTransform::translation(1, 1).concat(AffineTransform::scale(2, 2)),
         {0, 0},
         {2, 2}},
        {"scale then translate",
         AffineTransform::scale(2, 2).concat(AffineTransform::translation(1, 1)),
         {0, 0},
         {1, 1}},
        {"rotated", AffineTransform::translation(5, 0).rotated(pi / 2), {1, 0}, {5, 1}},
    };
    // Every transform listed must be invertible, since its inverse is also applied to the expected
    // output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.transform.apply(c.in), c.out);
        // The inverse takes the point back.
        expectNear(c.transform.inverted().apply(c.out), c.in);
    }
}

// t translates by (10, 10) and then scales by (2, 3). A size takes only the scale, giving 5 × 2
// and 5 × 3, while the rect's origin goes (0, 0) → (10, 10) → (20, 30).
TEST(AffineTransformTest, SizesIgnoreTranslationAndRectsGiveTheirBoundingBox) {
    auto t = AffineTransform::translation(10, 10).concat(AffineTransform::scale(2, 3));
    Size size = t.apply(Size{5, 5});
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 15);
    EXPECT_EQ(t.apply(Rect(0, 0, 5, 5)), Rect(20, 30, 10, 15));
    // A quarter turn maps the 20 × 10 rect to x from -10 to 0 and y from 0 to 20, and apply
    // returns that axis-aligned bounding box.
    Rect turned =
        AffineTransform::rotation(std::numbers::pi_v<float> / 2).apply(Rect(0, 0, 20, 10));
    EXPECT_NEAR(turned.minX(), -10, 1e-5);
    EXPECT_NEAR(turned.width(), 10, 1e-5);
    EXPECT_NEAR(turned.height(), 20, 1e-5);
    EXPECT_TRUE(t.apply(Rect::null()).isNull());
}

TEST(AffineTransformTest, IdentityAndSingularInverse) {
    EXPECT_TRUE(AffineTransform().isIdentity());
    // rotation(0) must give exactly the identity matrix, with no rounding left in its cosine and
    // sine.
    EXPECT_TRUE(AffineTransform::rotation(0).isIdentity());
    EXPECT_FALSE(AffineTransform::scale(1, -1).isIdentity());
    AffineTransform singular = AffineTransform::scale(0, 1);
    // A zero scale has no inverse, and inverted() then returns the transform unchanged.
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_EQ(AffineTransform::rotation(std::numbers::pi_v<float> / 4),
              AffineTransform::rotation(std::numbers::pi_v<float> / 4));
}

}  // namespace
