#pragma once

namespace platform::graphics {

// Geometry in points: single-precision floats, y growing downward (the screen's coordinates).
// Equality is exact float comparison, as the screens compare frames exactly.

struct Point {
    float x = 0;
    float y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// Insets from each edge of a rectangle; positive values shrink it.
struct EdgeInsets {
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle as origin and size. The size may be negative; the min/mid/max accessors, width(),
// height() and every operation read the standardized rectangle (non-negative size), while
// `origin` and `size` keep what was stored.
//
// The null rectangle (Rect::null(), the answer for "no intersection") has an infinite origin:
// it is empty, contains nothing, intersects nothing, and is ignored by unionWith().
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : origin{x, y}, size{width, height} {}
    constexpr Rect(Point origin_, Size size_) : origin(origin_), size(size_) {}

    static Rect null();

    bool isNull() const;
    // Null, or without area (width or height 0).
    bool isEmpty() const;

    float minX() const;
    float midX() const;
    float maxX() const;
    float minY() const;
    float midY() const;
    float maxY() const;
    float width() const;
    float height() const;

    Rect standardized() const;

    // The point is inside when minX <= x < maxX and minY <= y < maxY (the far edges are out).
    bool contains(Point point) const;
    // Whether `other` lies wholly inside (edges may touch). False when either is null.
    bool contains(const Rect& other) const;
    // Whether the two share an area; rectangles that only touch do not intersect.
    bool intersects(const Rect& other) const;
    // The common part; null when the rectangles are apart. Touching rectangles give a
    // rectangle of width or height 0 along the shared edge.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle holding both; a null operand is ignored.
    Rect unionWith(const Rect& other) const;
    // Shrinks each side by dx (left and right) and dy (top and bottom); negative values grow.
    // Null when the result would have a negative size.
    Rect insetBy(float dx, float dy) const;
    // Moves the origin by the insets and shrinks the size by their sums, as stored (no
    // standardizing); the size may become negative.
    Rect inset(const EdgeInsets& insets) const;
    Rect offsetBy(float dx, float dy) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// An affine transform [a b 0; c d 0; tx ty 1] acting on row vectors: (x, y) becomes
// (a x + c y + tx, b x + d y + ty). Concatenation order follows the platform: t1.concat(t2)
// applies t1 first, then t2.
struct AffineTransform {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float tx = 0;
    float ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(float tx, float ty);
    static AffineTransform scale(float sx, float sy);
    // A rotation by `angle` radians; positive angles turn from +x toward +y (clockwise on
    // screen).
    static AffineTransform rotation(float angle);

    bool isIdentity() const;
    // This transform followed by `next`.
    AffineTransform concat(const AffineTransform& next) const;
    // The translation, scale or rotation applied before this transform.
    AffineTransform translated(float tx, float ty) const;
    AffineTransform scaled(float sx, float sy) const;
    AffineTransform rotated(float angle) const;
    // The inverse; this transform itself when it cannot be inverted.
    AffineTransform inverted() const;

    Point apply(Point point) const;
    // Sizes are vectors: the translation does not apply.
    Size apply(Size size) const;
    // The bounding box of the transformed corners; null stays null.
    Rect apply(const Rect& rect) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform::graphics
