#pragma once

#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::graphics {

// A drawing path as the list of elements it was built from, so that two paths built the same
// way compare equal. Angles are in radians, measured from +x toward +y; an arc with
// `clockwise` set runs toward increasing angles (clockwise on screen, where y grows downward).
class Path {
  public:
    enum class ElementKind { MoveTo, LineTo, Arc, Rect, RoundedRect, Close };

    struct Element {
        ElementKind kind = ElementKind::MoveTo;
        Point point;       // MoveTo, LineTo; the centre of an Arc
        Rect rect;         // Rect, RoundedRect
        float radius = 0;  // Arc, RoundedRect
        float startAngle = 0;
        float endAngle = 0;
        bool clockwise = false;

        friend bool operator==(const Element&, const Element&) = default;
    };

    // A closed rectangle; a rectangle with rounded corners (the radius is cut to half the
    // shorter side when drawn).
    static Path rect(const Rect& rect);
    static Path roundedRect(const Rect& rect, float cornerRadius);

    void moveTo(Point point);
    void lineTo(Point point);
    // An arc around `center`. A line joins the current point to the arc's start (a path
    // without a current point starts at the arc).
    void addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, float cornerRadius);
    void addPath(const Path& other);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }

    // The path as polylines under `transform`, curves cut into straight pieces no further than
    // about `tolerance` from the true curve (in transformed units). Each polyline is one
    // subpath; `closed` tells whether it was closed.
    struct Polyline {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Polyline> flatten(const AffineTransform& transform, float tolerance = 0.25f) const;

    friend bool operator==(const Path&, const Path&) = default;

  private:
    std::vector<Element> elements_;
};

}  // namespace platform::graphics
