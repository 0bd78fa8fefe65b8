/*
 * Implements rectangle and affine-transform arithmetic. Rect operations read the standardized
 * rectangle (negative sizes flipped) and treat the infinite-origin null rectangle as absorbing:
 * intersection, the insets and offsetBy return it, while unionWith skips it. AffineTransform acts
 * on row vectors, so concat multiplies this by next, and the translated, scaled and rotated
 * helpers put their step before this transform. inverted and apply(Rect) build on the same matrix
 * layout.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::graphics {

Rect Rect::null() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return Rect(inf, inf, 0, 0);
}

bool Rect::isNull() const {
    // Only the origin is tested, so a rectangle with any infinite x or y counts as null whatever
    // its size.
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const {
    if (isNull()) return null();
    Rect r = *this;
    // Example: (10, 5, -4, 3) becomes (6, 5, 4, 3): the origin moves by the negative width, then
    // the width changes sign.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

float Rect::minX() const {
    // Going through standardized() is what lets the min/mid/max accessors work on rectangles
    // stored with a negative size.
    return standardized().origin.x;
}
float Rect::minY() const {
    return standardized().origin.y;
}
float Rect::width() const {
    return std::fabs(size.width);
}
float Rect::height() const {
    return std::fabs(size.height);
}
float Rect::midX() const {
    return minX() + width() / 2;
}
float Rect::midY() const {
    return minY() + height() / 2;
}
float Rect::maxX() const {
    return minX() + width();
}
float Rect::maxY() const {
    return minY() + height();
}

bool Rect::contains(Point point) const {
    if (isNull()) return false;
    // Half-open: Rect(0, 0, 10, 10) contains (0, 0) and (9.9, 5) but not (10, 5).
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    float x0 = std::max(minX(), other.minX());
    float x1 = std::min(maxX(), other.maxX());
    float y0 = std::max(minY(), other.minY());
    float y1 = std::min(maxY(), other.maxY());
    // Equal edges pass, so touching rectangles give a zero-width result: (0, 0, 10, 10) and (10,
    // 0, 5, 5) give (10, 0, 0, 5), which intersects() then reports as empty.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isEmpty();
}

Rect Rect::unionWith(const Rect& other) const {
    // A null operand returns the other one standardized, so unioning with null() is a neutral
    // starting value.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    float x0 = std::min(minX(), other.minX());
    float x1 = std::max(maxX(), other.maxX());
    float y0 = std::min(minY(), other.minY());
    float y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::insetBy(float dx, float dy) const {
    if (isNull()) return null();
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Example: (0, 0, 10, 4).insetBy(1, 3) leaves height 4 - 6 = -2, so the result is null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::inset(const EdgeInsets& insets) const {
    if (isNull()) return null();
    // Works on the stored origin and size, so with a negative width the insets move the opposite
    // edge.
    return Rect(origin.x + insets.left, origin.y + insets.top,
                size.width - (insets.left + insets.right),
                size.height - (insets.top + insets.bottom));
}

Rect Rect::offsetBy(float dx, float dy) const {
    if (isNull()) return null();
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

AffineTransform AffineTransform::translation(float tx, float ty) {
    return {1, 0, 0, 1, tx, ty};
}

AffineTransform AffineTransform::scale(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::rotation(float angle) {
    // Computed in double so that quarter turns come out as close to exact as floats allow.
    double cosine = std::cos(static_cast<double>(angle));
    double sine = std::sin(static_cast<double>(angle));
    // The matrix is [cos sin; -sin cos]; for a quarter turn, (1, 0) maps to about (0, 1).
    return {static_cast<float>(cosine),
            static_cast<float>(sine),
            static_cast<float>(-sine),
            static_cast<float>(cosine),
            0,
            0};
}

bool AffineTransform::isIdentity() const {
    return *this == AffineTransform{};
}

AffineTransform AffineTransform::concat(const AffineTransform& n) const {
    // Row-vector product this × next: translation(5, 0).concat(scale(2, 2)) has tx 10, so a point
    // at 0 moves to 5 and is then doubled to 10.
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::translated(float dx, float dy) const {
    // Example: scale(2, 2).translated(1, 0) maps (0, 0) to (2, 0), because the translation acts
    // first.
    return translation(dx, dy).concat(*this);
}

AffineTransform AffineTransform::scaled(float sx, float sy) const {
    return scale(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotated(float angle) const {
    return rotation(angle).concat(*this);
}

AffineTransform AffineTransform::inverted() const {
    // The determinant is computed in double so products of large float entries do not overflow to
    // infinity before the singularity test.
    double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
    if (det == 0 || !std::isfinite(det)) return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The inverse translation is the original one carried through the inverted linear part and
    // negated, so apply(inverted) undoes the translation as well.
    double itx = -(tx * ia + ty * ic);
    double ity = -(tx * ib + ty * id);
    return {static_cast<float>(ia), static_cast<float>(ib),  static_cast<float>(ic),
            static_cast<float>(id), static_cast<float>(itx), static_cast<float>(ity)};
}

Point AffineTransform::apply(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Size AffineTransform::apply(Size s) const {
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& rect) const {
    if (rect.isNull()) return Rect::null();
    // All four corners are needed because a rotation or a negative scale can move any corner to
    // the extreme.
    Point corners[4] = {
        apply(Point{rect.minX(), rect.minY()}), apply(Point{rect.maxX(), rect.minY()}),
        apply(Point{rect.minX(), rect.maxY()}), apply(Point{rect.maxX(), rect.maxY()})};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform::graphics
