/*
 * Tests Path: element-wise equality, how arcs, rounded rectangles and close() build subpaths, and
 * flatten. flatten turns a path into polylines under a transform, and can take a tolerance. Each
 * polyline carries its points and whether it is closed. The checks measure points against the
 * ideal geometry, so they do not depend on how many segments a curve is cut into.
 */
#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;

// Angles are in radians.
constexpr float kPi = std::numbers::pi_v<float>;

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Paths compare by their element lists. A rounded rect stays one RoundedRect element whether built
// by the factory or by addRoundedRect. addPath appends the other path's elements as they are, so
// `both` ends with two elements.
TEST(PathTest, PathsBuiltTheSameWayCompareEqual) {
    Path a = Path::roundedRect({0, 0, 10, 10}, 5);
    Path b;
    b.addRoundedRect({0, 0, 10, 10}, 5);
    EXPECT_EQ(a, b);
    // close() adds an element, so the paths now differ.
    b.close();
    EXPECT_NE(a, b);
    Path both;
    both.addPath(Path::rect({0, 0, 1, 1}));
    both.addPath(a);
    ASSERT_EQ(both.elements().size(), 2u);
    EXPECT_EQ(both.elements()[1].kind, Path::ElementKind::RoundedRect);
    EXPECT_TRUE(Path().isEmpty());
}

TEST(PathTest, ArcsStayOnTheirCircle) {
    Path path;
    // A quarter circle from angle 0 at (110, 10) to angle pi/2 at (10, 110). Here "true" sweeps
    // toward +y in these y-down coordinates.
    path.addArc({10, 10}, 100, 0, kPi / 2, true);
    auto lines = path.flatten(AffineTransform::identity(), 0.25f);
    ASSERT_EQ(lines.size(), 1u);
    const auto& points = lines[0].points;
    ASSERT_GT(points.size(), 4u);
    EXPECT_NEAR(points.front().x, 110, 1e-4);
    EXPECT_NEAR(points.front().y, 10, 1e-4);
    EXPECT_NEAR(points.back().x, 10, 1e-3);
    EXPECT_NEAR(points.back().y, 110, 1e-4);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(distance(points[i], {10, 10}), 100, 1e-3);
        // The largest gap between a chord and its arc is at the chord's middle. A tolerance of
        // 0.25 bounds how far that point may fall inside the circle, with 0.01 slack.
        if (i > 0) {  // the chord's middle stays within the tolerance of the circle
            Point mid{(points[i].x + points[i - 1].x) / 2, (points[i].y + points[i - 1].y) / 2};
            EXPECT_LE(100 - distance(mid, {10, 10}), 0.26f);
        }
    }
}

// The lowest y among the flattened points shows which way an arc ran. A quarter that reaches y =
// -10 went round the three-quarter way, through -y.
TEST(PathTest, ArcDirections) {
    auto lowestY = [](const Path& path) {
        auto points = path.flatten(AffineTransform::identity())[0].points;
        return std::min_element(points.begin(), points.end(),
                                [](Point a, Point b) { return a.y < b.y; })
            ->y;
    };
    Path clockwise, counter;
    clockwise.addArc({0, 0}, 10, 0, kPi / 2, true);  // through +x, +y only
    counter.addArc({0, 0}, 10, 0, kPi / 2, false);   // the long way, through -y
    EXPECT_NEAR(lowestY(clockwise), 0, 1e-4);
    EXPECT_NEAR(lowestY(counter), -10, 0.25);  // within the tolerance of the circle

    Path full;
    full.addArc({0, 0}, 10, 0, 2 * kPi, true);
    auto points = full.flatten(AffineTransform::identity())[0].points;
    // A full turn ends where it began.
    EXPECT_NEAR(distance(points.front(), points.back()), 0, 1e-3);
    EXPECT_NEAR(lowestY(full), -10, 0.25);
}

TEST(PathTest, ArcsJoinTheCurrentPointAndCloseReturnsToTheStart) {
    Path path;
    path.moveTo({0, 0});
    // Centre (10, 0), radius 5, angle pi gives the start (5, 0). A line from the current point (0,
    // 0) joins it, all in one polyline.
    path.addArc({10, 0}, 5, kPi, 2 * kPi, true);  // starts at (5, 0)
    auto lines = path.flatten(AffineTransform::identity());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0], (Point{0, 0}));
    EXPECT_NEAR(lines[0].points[1].x, 5, 1e-4);

    Path shape;
    shape.moveTo({0, 0});
    shape.lineTo({10, 0});
    shape.lineTo({10, 10});
    shape.close();
    // After close the current point goes back to the subpath's start (0, 0). The next lineTo
    // starts a new, open polyline there.
    shape.lineTo({0, 10});
    auto parts = shape.flatten(AffineTransform::identity());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[0].closed);
    EXPECT_FALSE(parts[1].closed);
    EXPECT_EQ(parts[1].points, (std::vector<Point>{{0, 0}, {0, 10}}));
}

// However big the radius, or if it is zero or negative, the outline reaches exactly the rect's
// edges. A radius of 50 on a 10 x 4 rect is cut down to fit.
TEST(PathTest, RoundedRectanglesCutTheirRadius) {
    const struct {
        Rect rect;
        float radius;
    } cases[] = {{{0, 0, 10, 4}, 50}, {{5, 5, 20, 20}, 5}, {{0, 0, 8, 8}, 0}, {{0, 0, 8, 8}, -3}};
    for (const auto& c : cases) {
        auto lines = Path::roundedRect(c.rect, c.radius).flatten(AffineTransform::identity());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].closed);
        float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (Point p : lines[0].points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(minX, c.rect.minX(), 1e-4);
        EXPECT_NEAR(maxX, c.rect.maxX(), 1e-4);
        EXPECT_NEAR(minY, c.rect.minY(), 1e-4);
        EXPECT_NEAR(maxY, c.rect.maxY(), 1e-4);
    }
    // Without a radius it is the plain rectangle.
    EXPECT_EQ(
        Path::roundedRect({0, 0, 8, 8}, 0).flatten(AffineTransform::identity())[0].points.size(),
        4u);
}

// concat applies the left transform first. (1, 1) is scaled to (2, 2) and then moved to (3, 2);
// (3, 3) ends at (7, 6).
TEST(PathTest, FlatteningAppliesTheTransform) {
    auto lines =
        Path::rect({1, 1, 2, 2})
            .flatten(AffineTransform::scale(2, 2).concat(AffineTransform::translation(1, 0)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<Point>{{3, 2}, {7, 2}, {7, 6}, {3, 6}}));
    // Curves are cut finer when they are drawn larger.
    Path circle;
    // The tolerance is measured after the transform. At four times the size the circle needs more
    // segments.
    circle.addArc({0, 0}, 10, 0, 2 * kPi, true);
    EXPECT_GT(circle.flatten(AffineTransform::scale(4, 4))[0].points.size(),
              circle.flatten(AffineTransform::identity())[0].points.size());
}

}  // namespace
