/*
 * Records path-building calls as a list of elements and, on request, turns them into polylines.
 * The Path builders only append Elements; flatten replays them in order through Flattener, which
 * transforms each point. Flattener cuts arcs into chords, using arcSweep for the signed sweep and
 * arcSegments for the piece count, and traces rectangles and rounded rectangles as closed subpaths
 * of their own. Flattener holds one pending polyline; moveTo, close and take pass it to the result
 * when it has more than one point or is closed.
 */
#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::graphics {

namespace {

// Only kind and point are set and every other field keeps its default; Element compares all its
// fields, so two paths built the same way compare equal.
Path::Element element(Path::ElementKind kind, Point point = {}) {
    Path::Element e;
    e.kind = kind;
    e.point = point;
    return e;
}

constexpr double kTwoPi = 2 * std::numbers::pi;

// The sweep of an arc from start to end in its direction: positive for clockwise (increasing
// angles), negative otherwise; a difference of a whole turn or more gives a full circle.
double arcSweep(double start, double end, bool clockwise) {
    // Example: from 3π/2 to π/2 the delta is −π; clockwise it wraps to +π, counter-clockwise it
    // stays −π. Equal angles give a sweep of 0, not a full circle.
    double delta = end - start;
    if (clockwise) {
        if (delta >= kTwoPi) return kTwoPi;
        double sweep = std::fmod(delta, kTwoPi);
        return sweep < 0 ? sweep + kTwoPi : sweep;
    }
    if (delta <= -kTwoPi) return -kTwoPi;
    double sweep = std::fmod(delta, kTwoPi);
    return sweep > 0 ? sweep - kTwoPi : sweep;
}

// How many straight pieces keep a chord of a circle of this radius within the tolerance.
int arcSegments(double radius, double sweep, double tolerance) {
    constexpr double kMaxSegments = 1024;
    double count = std::fabs(sweep) / (std::numbers::pi / 2);  // tiny circles: a piece a quarter
    // A chord over angle θ strays r(1 − cos(θ/2)) from the circle, so each piece may span 2·acos(1
    // − tolerance/r). With radius 100 and tolerance 0.25 that is about 0.141 rad, so a full circle
    // takes 45 pieces. A zero sweep is clamped up to one piece.
    if (radius > tolerance) count = std::fabs(sweep) / (2 * std::acos(1 - tolerance / radius));
    return static_cast<int>(std::clamp(std::ceil(count), 1.0, kMaxSegments));
}

class Flattener {
  public:
    Flattener(const AffineTransform& transform, float tolerance)
        : transform_(transform), tolerance_(tolerance) {
        // Curves are cut in path units; the tolerance is given in transformed units.
        double scale = std::sqrt(std::fabs(static_cast<double>(transform.a) * transform.d -
                                           static_cast<double>(transform.b) * transform.c));
        // The determinant's square root is the transform's area scale; at scale 2 a tolerance of
        // 0.25 becomes 0.125 path units. A singular or non-finite transform keeps the 0.25
        // default, and a quotient that is not positive falls back to the tolerance itself.
        if (scale > 0 && std::isfinite(scale)) pathTolerance_ = tolerance_ / scale;
        if (!(pathTolerance_ > 0)) pathTolerance_ = tolerance_;
    }

    // Starts a new subpath after passing on the pending one; start_ keeps the untransformed point
    // so close() can reopen from it.
    void moveTo(Point p) {
        finish();
        current_.points.push_back(transform_.apply(p));
        start_ = p;
        hasCurrent_ = true;
    }

    void lineTo(Point p) {
        // A line with no current point starts a subpath there instead.
        if (!hasCurrent_) {
            moveTo(p);
            return;
        }
        current_.points.push_back(transform_.apply(p));
    }

    void arc(Point center, float radius, float startAngle, float endAngle, bool clockwise) {
        double r = std::fabs(static_cast<double>(radius));
        double sweep = arcSweep(startAngle, endAngle, clockwise);
        // Only the radius and sweep are checked here; a negative radius acts as its absolute
        // value.
        if (!std::isfinite(r) || !std::isfinite(sweep)) return;
        auto at = [&](double angle) {
            return Point{static_cast<float>(center.x + r * std::cos(angle)),
                         static_cast<float>(center.y + r * std::sin(angle))};
        };
        Point first = at(startAngle);
        // The arc's first point is joined to the current subpath by a line, or starts a new
        // subpath.
        if (hasCurrent_) {
            lineTo(first);
        } else {
            moveTo(first);
        }
        int count = arcSegments(r, sweep, pathTolerance_);
        // The count points after the first lie at equal angle steps, and the last falls exactly at
        // start plus sweep.
        for (int i = 1; i <= count; ++i) lineTo(at(startAngle + sweep * i / count));
    }

    void rect(const Rect& rect) {
        Rect r = rect.standardized();
        moveTo({r.minX(), r.minY()});
        lineTo({r.maxX(), r.minY()});
        lineTo({r.maxX(), r.maxY()});
        lineTo({r.minX(), r.maxY()});
        close();
    }

    void roundedRect(const Rect& rect, float cornerRadius) {
        Rect r = rect.standardized();
        // The radius is kept between 0 and half the shorter side: a 40×20 rectangle with radius 15
        // gets 10.
        float radius = std::clamp(cornerRadius, 0.0f, std::min(r.width(), r.height()) / 2);
        if (radius <= 0) {
            this->rect(r);
            return;
        }
        constexpr double half = std::numbers::pi / 2;
        // Clearing hasCurrent_ makes the first corner arc begin a new subpath instead of drawing a
        // line from the previous point; each later arc's first point is joined by the straight
        // side between corners. In screen coordinates the corners go top-left, top-right,
        // bottom-right, bottom-left, each a quarter turn toward increasing angles.
        hasCurrent_ = false;
        finish();
        arc({r.minX() + radius, r.minY() + radius}, radius, static_cast<float>(2 * half),
            static_cast<float>(3 * half), true);
        arc({r.maxX() - radius, r.minY() + radius}, radius, static_cast<float>(3 * half),
            static_cast<float>(4 * half), true);
        arc({r.maxX() - radius, r.maxY() - radius}, radius, 0, static_cast<float>(half), true);
        arc({r.minX() + radius, r.maxY() - radius}, radius, static_cast<float>(half),
            static_cast<float>(2 * half), true);
        close();
    }

    void close() {
        // A close with no pending points does nothing.
        if (!current_.points.empty()) {
            current_.closed = true;
            finish();
            // A new subpath may go on from the start point of the closed one.
            current_.points.push_back(transform_.apply(start_));
        }
    }

    std::vector<Path::Polyline> take() {
        // Passes on the pending polyline first, so an unclosed last subpath is included.
        finish();
        return std::move(result_);
    }

  private:
    void finish() {
        // A lone point is dropped unless it is closed; a closed polyline is kept whatever its
        // point count.
        if (current_.points.size() > 1 || current_.closed) result_.push_back(std::move(current_));
        current_ = {};
    }

    AffineTransform transform_;
    float tolerance_;
    double pathTolerance_ = 0.25;
    Path::Polyline current_;
    std::vector<Path::Polyline> result_;
    // In path units; it is transformed again on each close.
    Point start_;
    // Stays true after close, so a following lineTo continues from the reopened start point.
    bool hasCurrent_ = false;
};

}  // namespace

Path Path::rect(const Rect& r) {
    Path path;
    path.addRect(r);
    return path;
}

Path Path::roundedRect(const Rect& r, float cornerRadius) {
    Path path;
    path.addRoundedRect(r, cornerRadius);
    return path;
}

void Path::moveTo(Point point) {
    elements_.push_back(element(ElementKind::MoveTo, point));
}

void Path::lineTo(Point point) {
    elements_.push_back(element(ElementKind::LineTo, point));
}

void Path::addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise) {
    Element arc = element(ElementKind::Arc, center);
    arc.radius = radius;
    arc.startAngle = startAngle;
    arc.endAngle = endAngle;
    arc.clockwise = clockwise;
    elements_.push_back(arc);
}

// Stored as one element; it becomes a closed subpath only when flattened.
void Path::addRect(const Rect& r) {
    Element e = element(ElementKind::Rect);
    e.rect = r;
    elements_.push_back(e);
}

void Path::addRoundedRect(const Rect& r, float cornerRadius) {
    Element e = element(ElementKind::RoundedRect);
    e.rect = r;
    e.radius = cornerRadius;
    elements_.push_back(e);
}

void Path::addPath(const Path& other) {
    // Appends the other path's elements unchanged; no move or line is added to join them.
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

void Path::close() {
    elements_.push_back(element(ElementKind::Close));
}

std::vector<Path::Polyline> Path::flatten(const AffineTransform& transform, float tolerance) const {
    // A tolerance that is zero, negative or NaN falls back to 0.25.
    Flattener flattener(transform, tolerance > 0 ? tolerance : 0.25f);
    for (const Element& e : elements_) {
        switch (e.kind) {
            case ElementKind::MoveTo:
                flattener.moveTo(e.point);
                break;
            case ElementKind::LineTo:
                flattener.lineTo(e.point);
                break;
            case ElementKind::Arc:
                flattener.arc(e.point, e.radius, e.startAngle, e.endAngle, e.clockwise);
                break;
            case ElementKind::Rect:
                flattener.rect(e.rect);
                break;
            case ElementKind::RoundedRect:
                flattener.roundedRect(e.rect, e.radius);
                break;
            case ElementKind::Close:
                flattener.close();
                break;
        }
    }
    return flattener.take();
}

}  // namespace platform::graphics
