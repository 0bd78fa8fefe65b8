/*
 * Replays a list of drawing operations into a bitmap. rasterize sizes the canvas from points and
 * scale, and Rasterizer applies each DrawOp against a stack of graphics states holding the CTM,
 * colours, line width, alpha and clip, while building a path whose points are already in device
 * space. Fills, strokes, rectangles and clips become polygons that fillPolygons scan-converts into
 * per-pixel Coverage. paint, clear and intersectClip combine that coverage with the clip, and
 * blend composites source-over into a 16-bit premultiplied buffer. Images are laid out through
 * nine-part stretchSpans, text goes through the installed TextPainter, and image() converts the
 * buffer to straight 8-bit RGBA.
 */
#include "platform/graphics/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_painter.h"

namespace platform::graphics {

namespace {

// Sub-scanlines per pixel row for anti-aliasing; horizontal coverage is computed exactly.
constexpr int kSubScanlines = 4;

float clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}  // NaN gives 0

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// How much of each pixel of a box a shape covers, 0 to 1.
struct Coverage {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<float> values;

    // Pixels outside the box count as uncovered; values are stored row by row, width to a row.
    float at(int x, int y) const {
        if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return 0;
        return values[static_cast<std::size_t>(y - y0) * width + (x - x0)];
    }
};

struct Edge {
    Point a, b;
};

// Scan-converts closed polygons with the non-zero winding rule, inside a canvas of
// canvasWidth x canvasHeight pixels.
Coverage fillPolygons(const std::vector<std::vector<Point>>& polygons, int canvasWidth,
                      int canvasHeight) {
    std::vector<Edge> edges;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& polygon : polygons) {
        // Each polygon is closed by the edge from its last point back to the first. A polygon with
        // fewer than three points or any non-finite point is skipped whole, bounds included.
        if (polygon.size() < 3) continue;
        if (!std::all_of(polygon.begin(), polygon.end(), finite)) continue;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            Point a = polygon[i];
            Point b = polygon[(i + 1) % polygon.size()];
            minX = std::min(minX, a.x);
            maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, a.y);
            // A horizontal edge never crosses a sub-scanline, so it is left out.
            if (a.y != b.y) edges.push_back({a, b});
        }
    }
    Coverage coverage;
    if (edges.empty()) return coverage;
    const float width = static_cast<float>(canvasWidth), height = static_cast<float>(canvasHeight);
    // The box is the points' bounds clamped to the canvas and widened to whole pixels: bounds 2.3
    // to 7.6 give pixels 2 through 7.
    int x0 = static_cast<int>(std::floor(std::clamp(minX, 0.0f, width)));
    int x1 = static_cast<int>(std::ceil(std::clamp(maxX, 0.0f, width)));
    int y0 = static_cast<int>(std::floor(std::clamp(minY, 0.0f, height)));
    int y1 = static_cast<int>(std::ceil(std::clamp(maxY, 0.0f, height)));
    // A shape wholly off the canvas leaves an empty coverage.
    if (x1 <= x0 || y1 <= y0) return coverage;
    coverage.x0 = x0;
    coverage.y0 = y0;
    coverage.width = x1 - x0;
    coverage.height = y1 - y0;
    coverage.values.assign(static_cast<std::size_t>(coverage.width) * coverage.height, 0.0f);

    std::vector<std::pair<float, int>> crossings;
    const float share = 1.0f / kSubScanlines;
    for (int y = y0; y < y1; ++y) {
        float* row = &coverage.values[static_cast<std::size_t>(y - y0) * coverage.width];
        for (int s = 0; s < kSubScanlines; ++s) {
            // Sub-scanlines sample the middles of four equal bands: y + 0.125, 0.375, 0.625 and
            // 0.875.
            float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * share;
            crossings.clear();
            for (const Edge& e : edges) {
                bool down = e.a.y < e.b.y;
                float top = down ? e.a.y : e.b.y;
                float bottom = down ? e.b.y : e.a.y;
                // The half-open test counts a vertex shared by two edges only once.
                if (sy < top || sy >= bottom) continue;
                float x = e.a.x + (sy - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
                if (std::isnan(x)) continue;  // only from overflowing coordinates
                // A downward edge counts +1 and an upward one −1, so opposite orientations cancel.
                crossings.emplace_back(x, down ? 1 : -1);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            float spanStart = 0;
            // Sorted by x, the crossings mark spans where the winding number is non-zero. Each
            // span's exact overlap with each pixel is added, weighted by the band's quarter share.
            // Example: a span from 2.5 to 4.25 adds 0.125 to pixel 2, 0.25 to pixel 3 and 0.0625
            // to pixel 4.
            for (const auto& [x, direction] : crossings) {
                int before = winding;
                winding += direction;
                if (before == 0 && winding != 0) {
                    spanStart = x;
                } else if (before != 0 && winding == 0) {
                    // The span is cut to the box first, so the pixel indices stay inside the row.
                    float a = std::max(spanStart, static_cast<float>(x0));
                    float b = std::min(x, static_cast<float>(x1));
                    if (!(b > a)) continue;
                    int first = static_cast<int>(std::floor(a));
                    int last = static_cast<int>(std::ceil(b));
                    for (int px = first; px < last; ++px) {
                        float overlap = std::min(static_cast<float>(px + 1), b) -
                                        std::max(static_cast<float>(px), a);
                        if (overlap > 0) row[px - x0] += overlap * share;
                    }
                }
            }
        }
    }
    // Caps each pixel at full coverage.
    for (float& v : coverage.values) v = std::min(v, 1.0f);
    return coverage;
}

// Unreversed, the corners run with positive signed area. Reversed, they wind the other way, so
// inside a larger rectangle they cut a hole under the non-zero rule.
std::vector<Point> rectPolygon(const Rect& r, bool reversed) {
    std::vector<Point> points{
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    if (reversed) std::reverse(points.begin(), points.end());
    return points;
}

// Shoelace formula; in these y-down coordinates a positive area means clockwise on screen. The
// unit square traced from (0,0) to (1,0) gives 1.
float signedArea(const std::vector<Point>& polygon) {
    float area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// The outline of polylines of the given width as quadrilaterals of one orientation (so that
// the non-zero rule paints their union), one per segment.
std::vector<std::vector<Point>> strokePolygons(const std::vector<Path::Polyline>& polylines,
                                               float width) {
    std::vector<std::vector<Point>> quads;
    float half = width / 2;
    // A zero, negative, NaN or infinite width draws nothing.
    if (!(half > 0) || !std::isfinite(half)) return quads;
    for (const auto& line : polylines) {
        std::size_t count = line.points.size();
        // A closed polyline adds the segment from its last point back to the first. The count > 1
        // test comes first in the loop condition, so the wrapped count − 1 of an empty open
        // polyline is never used.
        std::size_t segments = line.closed ? count : count - 1;
        for (std::size_t i = 0; count > 1 && i < segments; ++i) {
            Point a = line.points[i];
            Point b = line.points[(i + 1) % count];
            float dx = b.x - a.x, dy = b.y - a.y;
            float length = std::sqrt(dx * dx + dy * dy);
            if (!(length > 0)) continue;
            // The normal is the segment direction turned a quarter and scaled to half the width.
            // For (0,0) to (10,0) at width 2 it is (0,1), giving corners (0,1), (10,1), (10,−1),
            // (0,−1) with area −20, so that quad is reversed.
            float nx = -dy / length * half, ny = dx / length * half;
            std::vector<Point> quad{{a.x + nx, a.y + ny},
                                    {b.x + nx, b.y + ny},
                                    {b.x - nx, b.y - ny},
                                    {a.x - nx, a.y - ny}};
            // Every quad is turned to positive area, so overlaps where segments meet add to the
            // winding instead of cancelling.
            if (signedArea(quad) < 0) std::reverse(quad.begin(), quad.end());
            quads.push_back(std::move(quad));
        }
    }
    return quads;
}

std::vector<std::vector<Point>> polygonsOf(const std::vector<Path::Polyline>& polylines) {
    std::vector<std::vector<Point>> polygons;
    // The closed flag is dropped: fillPolygons closes every polygon, so an open subpath is filled
    // as if closed.
    for (const auto& line : polylines) polygons.push_back(line.points);
    return polygons;
}

// One stretch of a nine-part drawing along one axis: source pixels to destination pixels.
struct Span {
    // Start pixels and lengths on each side; a length may be 0 when a cap or the middle is
    // squeezed out.
    int source, sourceLength, dest, destLength;
};

// Splits an axis of `sourcePixels` (an image of `imageScale`, cap `capPoints`) over
// `destPixels` at `deviceScale` device pixels per point.
std::vector<Span> stretchSpans(int sourcePixels, float imageScale, int capPoints, int destPixels,
                               float deviceScale) {
    // The stretched middle is one point of source pixels, at least one pixel wide. The left cap is
    // capPoints points of source, and the right cap takes whatever remains.
    int stretch = std::max(1, static_cast<int>(std::lround(imageScale)));
    int left = static_cast<int>(std::lround(capPoints * imageScale));
    // Without a cap, or when the left cap and the middle do not fit in the source, the whole axis
    // stretches as one span.
    if (capPoints <= 0 || left <= 0 || left + stretch > sourcePixels) {
        return {{0, sourcePixels, 0, destPixels}};
    }
    int right = sourcePixels - left - stretch;
    // Cap sizes in device pixels, worked out in double so that no scale can overflow them.
    double wantLeft = std::round(static_cast<double>(capPoints) * deviceScale);
    // Both caps keep their size in points: the left is capPoints, and the right is its source
    // pixels divided by imageScale.
    double wantRight = std::round(static_cast<double>(right) / imageScale * deviceScale);
    if (!std::isfinite(wantLeft + wantRight) || wantLeft < 0 || wantRight < 0) {
        return {{0, sourcePixels, 0, destPixels}};
    }
    int destLeft, destRight;
    if (wantLeft + wantRight > destPixels) {  // too small for the caps: they shrink in proportion
        destLeft = static_cast<int>(std::floor(destPixels * wantLeft / (wantLeft + wantRight)));
        destRight = destPixels - destLeft;
    } else {
        destLeft = static_cast<int>(wantLeft);
        destRight = static_cast<int>(wantRight);
    }
    // Example: 22 source pixels at imageScale 2 with a 5-point cap give source spans of 10, 2 and
    // 10. At deviceScale 3 over 100 pixels, each cap wants 15 and the middle gets 70. Over 20
    // pixels the caps shrink to 10 each and the middle gets 0.
    int destMiddle = destPixels - destLeft - destRight;
    return {{0, left, 0, destLeft},
            {left, stretch, destLeft, destMiddle},
            {left + stretch, right, destLeft + destMiddle, destRight}};
}

// Where drawing may reach: a box of pixels, and within it a coverage per pixel unless the
// whole box shows (a clip to a rectangle on pixel edges, the usual case, keeps no pixels).
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<float> values;  // (x1 - x0) x (y1 - y0), or empty: 1 everywhere in the box

    // Outside the box nothing shows.
    float at(int x, int y) const {
        if (x < x0 || y < y0 || x >= x1 || y >= y1) return 0;
        if (values.empty()) return 1;
        return values[static_cast<std::size_t>(y - y0) * (x1 - x0) + (x - x0)];
    }
};

class Rasterizer {
  public:
    // Pixels start at zero, which is transparent black. An opaque canvas sets every alpha to full,
    // so it starts as opaque black. The base state's CTM maps points to pixels at the given scale.
    Rasterizer(int width, int height, float scale, bool opaque)
        : width_(width),
          height_(height),
          opaque_(opaque),
          pixels_(static_cast<std::size_t>(width) * height * 4, 0) {
        if (opaque_) {
            for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = kFull;
        }
        states_.push_back(State{});
        states_.back().ctm = AffineTransform::scale(scale, scale);
    }

    void run(const std::vector<DrawOp>& operations) {
        for (const DrawOp& op : operations) apply(op);
    }

    // Converts the premultiplied 16-bit levels back to straight 8-bit RGBA: a red level of 0.25
    // under alpha 0.5 becomes 0.5, then 128. An opaque canvas reports alpha 255 and takes the
    // colour levels as they are; a pixel with zero alpha gets colour 0.
    BitmapPtr image(float scale) const {
        std::vector<std::uint8_t> rgba(pixels_.size());
        for (std::size_t i = 0; i < pixels_.size(); i += 4) {
            float a = opaque_ ? 1.0f : level(pixels_[i + 3]);
            for (int c = 0; c < 3; ++c) {
                float premultiplied = level(pixels_[i + c]);
                float v = a > 0 ? clamp01(premultiplied / (opaque_ ? 1.0f : a)) : 0.0f;
                rgba[i + c] = static_cast<std::uint8_t>(std::lround(v * 255));
            }
            rgba[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
        return Bitmap::withPixels(width_, height_, std::move(rgba), scale);
    }

  private:
    struct State {
        AffineTransform ctm;
        Color fill = Color::black();
        Color stroke = Color::black();
        float lineWidth = 1;
        float alpha = 1;
        // A saved state and its copy share this pointer. intersectClip installs a new Clip each
        // time instead of changing the shared one, so a restore brings back the earlier clip.
        std::shared_ptr<const Clip> clip;  // null: everything
    };

    // The stack is never empty: the constructor pushes the base state and a restore never pops it.
    State& state() { return states_.back(); }

    // The square root of the CTM's determinant, the geometric mean of its axis scales: scale(2, 8)
    // gives 4. Line widths and radii are multiplied by it.
    float deviceScale() const {
        const AffineTransform& t = states_.back().ctm;
        return std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    }

    float clipAt(int x, int y) const {
        const auto& clip = states_.back().clip;
        // With no clip, every pixel shows fully.
        return clip ? clip->at(x, y) : 1.0f;
    }

    // The pixels that drawing may change: the canvas within the clip's box.
    TextCanvas::Box drawable() const {
        const auto& clip = states_.back().clip;
        if (!clip) return {0, 0, width_, height_};
        return {std::max(0, clip->x0), std::max(0, clip->y0), std::min(width_, clip->x1),
                std::min(height_, clip->y1)};
    }

    void apply(const DrawOp& op) {
        switch (op.kind) {
            case DrawOp::Kind::SaveGState:
                states_.push_back(state());
                break;
            case DrawOp::Kind::RestoreGState:
                // A restore with nothing saved is ignored.
                if (states_.size() > 1) states_.pop_back();
                break;
            case DrawOp::Kind::SetFillColor:
                state().fill = op.color;
                break;
            case DrawOp::Kind::SetStrokeColor:
                state().stroke = op.color;
                break;
            case DrawOp::Kind::SetLineWidth:
                // A negative or non-finite width is ignored, and the current width stays.
                if (std::isfinite(op.value) && op.value >= 0) state().lineWidth = op.value;
                break;
            case DrawOp::Kind::SetAlpha:
                state().alpha = clamp01(op.value);
                break;
            case DrawOp::Kind::TranslateCTM:
                // Non-finite offsets and factors are ignored.
                if (finite(op.point)) state().ctm = state().ctm.translated(op.point.x, op.point.y);
                break;
            case DrawOp::Kind::ScaleCTM:
                if (finite(op.point)) state().ctm = state().ctm.scaled(op.point.x, op.point.y);
                break;
            case DrawOp::Kind::ClipToRect:
                // The rectangle is transformed to device space, scan-converted and intersected
                // with the current clip, so edges between pixels give partial coverage.
                intersectClip(
                    fillPolygons({rectPolygon(deviceRect(op.rect), false)}, width_, height_));
                break;
            case DrawOp::Kind::ClipToMask:
                clipToMask(op.rect, op.image);
                break;
            case DrawOp::Kind::Clip:
                // Clipping, filling and stroking all consume the current path.
                intersectClip(fillPolygons(polygonsOf(takePath()), width_, height_));
                break;
            case DrawOp::Kind::FillRect:
                paint(fillPolygons({rectPolygon(deviceRect(op.rect), false)}, width_, height_),
                      state().fill);
                break;
            case DrawOp::Kind::StrokeRect:
                strokeRect(op.rect);
                break;
            case DrawOp::Kind::ClearRect:
                clear(fillPolygons({rectPolygon(deviceRect(op.rect), false)}, width_, height_));
                break;
            case DrawOp::Kind::BeginPath:
                path_ = Path();
                break;
            case DrawOp::Kind::MoveToPoint:
                // Path points are transformed when added, so a later CTM change does not move
                // them.
                path_.moveTo(state().ctm.apply(op.point));
                break;
            case DrawOp::Kind::AddLineToPoint:
                path_.lineTo(state().ctm.apply(op.point));
                break;
            case DrawOp::Kind::AddArc:
                addArc(op.point, op.value, op.startAngle, op.endAngle, op.clockwise);
                break;
            case DrawOp::Kind::AddRect:
                path_.addRect(deviceRect(op.rect));
                break;
            case DrawOp::Kind::AddPath:
                addPath(op.path);
                break;
            case DrawOp::Kind::ClosePath:
                path_.close();
                break;
            case DrawOp::Kind::FillPath:
                paint(fillPolygons(polygonsOf(takePath()), width_, height_), state().fill);
                break;
            case DrawOp::Kind::StrokePath:
                // The stroke width is the line width times deviceScale, in device pixels.
                paint(fillPolygons(strokePolygons(takePath(), state().lineWidth * deviceScale()),
                                   width_, height_),
                      state().stroke);
                break;
            case DrawOp::Kind::DrawLinearGradient:
                gradient(op);
                break;
            case DrawOp::Kind::DrawImage:
                drawImage(op.rect, op.image);
                break;
            case DrawOp::Kind::DrawText:
                drawText(op);
                break;
        }
    }

    Rect deviceRect(const Rect& rect) const {
        // A null rect stays null so callers can test for it; others are standardized before
        // transforming.
        if (rect.isNull()) return Rect::null();
        return states_.back().ctm.apply(rect.standardized());
    }

    std::vector<Path::Polyline> takePath() {
        // The path is already in device space, so it flattens untransformed at the default
        // 0.25-pixel tolerance, and then the path is emptied.
        auto polylines = path_.flatten(AffineTransform::identity());
        path_ = Path();
        return polylines;
    }

    // An arc in device space. A flipping scale mirrors the angles and, when it flips one axis
    // only, the direction; the sweep keeps its size, so full circles stay full.
    void addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise) {
        const AffineTransform& ctm = state().ctm;
        constexpr float pi = std::numbers::pi_v<float>;
        bool flipX = ctm.a < 0, flipY = ctm.d < 0;
        // Under scale(2, −2) only y flips: an arc from 0 to π/2 becomes one from 0 to −π/2 running
        // the other way, since the point at π/2 maps to −π/2 around the centre.
        auto mirror = [&](float angle) {
            if (flipX && flipY) return angle + pi;
            if (flipX) return pi - angle;
            if (flipY) return -angle;
            return angle;
        };
        // The radius uses deviceScale, so under unequal axis scales a circle stays a circle with
        // the mean radius.
        path_.addArc(ctm.apply(center), radius * deviceScale(), mirror(startAngle),
                     mirror(endAngle), flipX != flipY ? !clockwise : clockwise);
    }

    // Path elements are kept in device space, as they were when added.
    void addPath(const Path& path) {
        const AffineTransform& ctm = state().ctm;
        // Elements are copied, so the source path is left as it is; arcs go through addArc to get
        // the angle mirroring.
        for (Path::Element e : path.elements()) {
            if (e.kind == Path::ElementKind::Arc) {
                addArc(e.point, e.radius, e.startAngle, e.endAngle, e.clockwise);
                continue;
            }
            e.point = ctm.apply(e.point);
            if (e.kind == Path::ElementKind::Rect || e.kind == Path::ElementKind::RoundedRect) {
                e.rect = deviceRect(e.rect);
            }
            // Only a RoundedRect uses this scaled radius.
            e.radius *= deviceScale();
            switch (e.kind) {
                case Path::ElementKind::MoveTo:
                    path_.moveTo(e.point);
                    break;
                case Path::ElementKind::LineTo:
                    path_.lineTo(e.point);
                    break;
                case Path::ElementKind::Arc:
                    break;  // handled above
                case Path::ElementKind::Rect:
                    path_.addRect(e.rect);
                    break;
                case Path::ElementKind::RoundedRect:
                    path_.addRoundedRect(e.rect, e.radius);
                    break;
                case Path::ElementKind::Close:
                    path_.close();
                    break;
            }
        }
    }

    void intersectClip(const Coverage& coverage) {
        const TextCanvas::Box before = drawable();
        auto clip = std::make_shared<Clip>();
        // The new box is the old drawable box cut by the coverage box. The max keeps an empty
        // intersection from inverting, so an empty coverage leaves an empty box and nothing shows
        // afterwards.
        clip->x0 = std::max(before.left, coverage.x0);
        clip->y0 = std::max(before.top, coverage.y0);
        clip->x1 = std::max(clip->x0, std::min(before.right, coverage.x0 + coverage.width));
        clip->y1 = std::max(clip->y0, std::min(before.bottom, coverage.y0 + coverage.height));
        // Pixels are kept only where the box does not show whole.
        const auto& previous = state().clip;
        // The box alone is enough only when the previous clip had no per-pixel values and the
        // coverage is full across the whole box.
        bool whole = !previous || previous->values.empty();
        for (int y = clip->y0; whole && y < clip->y1; ++y)
            for (int x = clip->x0; whole && x < clip->x1; ++x) whole = coverage.at(x, y) >= 1.0f;
        if (!whole) {
            const int w = clip->x1 - clip->x0;
            clip->values.resize(static_cast<std::size_t>(w) * (clip->y1 - clip->y0));
            for (int y = clip->y0; y < clip->y1; ++y)
                for (int x = clip->x0; x < clip->x1; ++x)
                    clip->values[static_cast<std::size_t>(y - clip->y0) * w + (x - clip->x0)] =
                        clipAt(x, y) * coverage.at(x, y);
        }
        state().clip = std::move(clip);
    }

    // Text through the installed painter, straight into the canvas, only where it shows.
    void drawText(const DrawOp& op) {
        TextPainter* painter = textPainter();
        const AffineTransform& ctm = state().ctm;
        const Rect device = deviceRect(op.rect);
        // Nothing is drawn without a painter, text or rect, or when the CTM's x or y scale is zero
        // or NaN.
        if (!painter || op.text.empty() || device.isNull() || !(std::fabs(ctm.a) > 0) ||
            !(std::fabs(ctm.d) > 0))
            return;
        // Gives the painter the device rect, the absolute axis scales and the visible box.
        // blendRow blends the painter's 8-bit coverage row in the given colour, times alpha and
        // clip. It holds the rasterizer by reference and lives only for the paintText call.
        class Canvas : public TextCanvas {
          public:
            Canvas(Rasterizer& owner, Rect device, float sx, float sy, Color color)
                : owner_(owner), device_(device), sx_(sx), sy_(sy), box_(owner.drawable()) {
                alpha_ = clamp01(color.a) * owner.state().alpha;
                r_ = clamp01(color.r);
                g_ = clamp01(color.g);
                b_ = clamp01(color.b);
            }
            Rect deviceRect() const override { return device_; }
            float scaleX() const override { return sx_; }
            float scaleY() const override { return sy_; }
            Box visible() const override { return box_; }
            void blendRow(int x, int y, const std::uint8_t* coverage, int count) override {
                // Rows and pixels outside the box taken at construction are skipped; coverage is
                // indexed from x, the row's first pixel.
                if (y < box_.top || y >= box_.bottom) return;
                const int first = std::max(x, box_.left);
                const int last = std::min(x + count, box_.right);
                for (int px = first; px < last; ++px) {
                    const std::uint8_t c = coverage[px - x];
                    if (c == 0) continue;
                    const float a = alpha_ * (c / 255.0f) * owner_.clipAt(px, y);
                    if (a > 0) owner_.blend(px, y, r_ * a, g_ * a, b_ * a, a);
                }
            }

          private:
            Rasterizer& owner_;
            Rect device_;
            float sx_, sy_;
            Box box_;
            float alpha_, r_, g_, b_;
        };
        Canvas canvas(*this, device.standardized(), std::fabs(ctm.a), std::fabs(ctm.d), op.color);
        if (canvas.visible().isEmpty()) return;
        painter->paintText(op, canvas);
    }

    // Integer pixel bounds of a device rectangle, or false when it covers no pixel or is too big.
    static bool snap(const Rect& device, int& x0, int& y0, int& w, int& h) {
        if (device.isNull()) return false;
        // Edges round to the nearest pixel: minX 10.4 and maxX 20.6 give x0 10 and width 11.
        double left = std::round(device.minX()), right = std::round(device.maxX());
        double top = std::round(device.minY()), bottom = std::round(device.maxY());
        constexpr double kFar = 1e7;  // far beyond any canvas; keeps the integer casts exact
        for (double v : {left, right, top, bottom}) {
            if (!(std::fabs(v) <= kFar)) return false;  // also NaN
        }
        // The size must also pass codec::withinLimits.
        if (!codec::withinLimits(static_cast<std::int64_t>(right - left),
                                 static_cast<std::int64_t>(bottom - top))) {
            return false;
        }
        x0 = static_cast<int>(left);
        y0 = static_cast<int>(top);
        w = static_cast<int>(right - left);
        h = static_cast<int>(bottom - top);
        return true;
    }

    void clipToMask(const Rect& rect, const BitmapPtr& mask) {
        Coverage coverage;
        int x0, y0, w, h;
        // When snapping or resampling fails, the coverage stays empty, which also leaves nothing
        // showing.
        if (mask && snap(deviceRect(rect), x0, y0, w, h)) {
            std::vector<std::uint8_t> scaled(static_cast<std::size_t>(w) * h * 4);
            if (codec::resample(mask->rgba().data(), mask->pixelWidth(), mask->pixelHeight(),
                                mask->pixelWidth() * 4, scaled.data(), w, h, w * 4)) {
                coverage.x0 = x0;
                coverage.y0 = y0;
                coverage.width = w;
                coverage.height = h;
                coverage.values.resize(static_cast<std::size_t>(w) * h);
                for (std::size_t i = 0; i < coverage.values.size(); ++i) {
                    // Only the resampled mask's alpha is kept, 255 giving full coverage.
                    coverage.values[i] = scaled[i * 4 + 3] / 255.0f;
                }
            }
        }
        intersectClip(coverage);  // no mask: nothing shows
    }

    void blend(int x, int y, float r, float g, float b, float a) {
        // Source over: premultiplied source plus what shows through it.
        std::uint16_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
        // Example: half-transparent red (0.5, 0, 0, 0.5) over opaque white gives (1, 0.5, 0.5, 1).
        float keep = 1 - a;
        p[0] = quantize(r + level(p[0]) * keep);
        p[1] = quantize(g + level(p[1]) * keep);
        p[2] = quantize(b + level(p[2]) * keep);
        p[3] = quantize(a + level(p[3]) * keep);
    }

    void paint(const Coverage& coverage, Color color) {
        // A pixel's alpha is the colour's alpha times the state's alpha, the coverage and the
        // clip; the colour is premultiplied by it before blending.
        float alpha = clamp01(color.a) * state().alpha;
        float r = clamp01(color.r), g = clamp01(color.g), b = clamp01(color.b);
        for (int y = coverage.y0; y < coverage.y0 + coverage.height; ++y) {
            for (int x = coverage.x0; x < coverage.x0 + coverage.width; ++x) {
                float a = alpha * coverage.at(x, y) * clipAt(x, y);
                if (a > 0) blend(x, y, r * a, g * a, b * a, a);
            }
        }
    }

    void clear(const Coverage& coverage) {
        for (int y = coverage.y0; y < coverage.y0 + coverage.height; ++y) {
            for (int x = coverage.x0; x < coverage.x0 + coverage.width; ++x) {
                // Channels fade toward transparent by the covered share. An opaque canvas keeps
                // full alpha, so cleared pixels there go toward black.
                float keep = 1 - coverage.at(x, y) * clipAt(x, y);
                std::uint16_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
                for (int c = 0; c < 4; ++c) p[c] = quantize(level(p[c]) * keep);
                if (opaque_) p[3] = kFull;
            }
        }
    }

    void strokeRect(const Rect& rect) {
        Rect device = deviceRect(rect);
        float half = state().lineWidth * deviceScale() / 2;
        if (device.isNull() || !(half > 0)) return;
        // A ring: the rect grown by half the width, minus the rect shrunk by half as a reversed
        // hole. For a 10×10 rect at width 2 that is 12×12 minus 8×8. When the shrunk rect is null,
        // the whole grown rect is painted.
        std::vector<std::vector<Point>> outline{rectPolygon(device.insetBy(-half, -half), false)};
        Rect inner = device.insetBy(half, half);
        if (!inner.isNull()) outline.push_back(rectPolygon(inner, true));
        paint(fillPolygons(outline, width_, height_), state().stroke);
    }

    void gradient(const DrawOp& op) {
        std::size_t count = op.colors.size();
        if (count == 0) return;
        std::vector<std::pair<float, Color>> stops;
        // Locations count only when there is one per colour and all are finite. Otherwise stops
        // are spread evenly, so three colours sit at 0, 0.5 and 1, and a single colour sits at 0.
        bool useLocations =
            op.locations.size() == count && std::all_of(op.locations.begin(), op.locations.end(),
                                                        [](float v) { return std::isfinite(v); });
        for (std::size_t i = 0; i < count; ++i) {
            float location = useLocations ? op.locations[i]
                             : count == 1 ? 0.0f
                                          : static_cast<float>(i) / static_cast<float>(count - 1);
            stops.emplace_back(location, op.colors[i]);
        }
        // A stable sort keeps stops with equal locations in the given order, which makes a hard
        // step between them.
        std::stable_sort(stops.begin(), stops.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });

        Point start = state().ctm.apply(op.start);
        Point end = state().ctm.apply(op.end);
        float dx = end.x - start.x, dy = end.y - start.y;
        float length2 = dx * dx + dy * dy;
        // A gradient whose ends coincide or are not finite draws nothing.
        if (!finite(start) || !finite(end) || !(length2 > 0) || !std::isfinite(length2)) return;
        bool before = op.options & kGradientDrawsBeforeStartLocation;
        bool after = op.options & kGradientDrawsAfterEndLocation;
        float alpha = state().alpha;

        const TextCanvas::Box box = drawable();
        // Every pixel of the drawable box is visited, since the gradient fills the whole clip.
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                float clip = clipAt(x, y);
                if (!(clip > 0)) continue;
                float px = static_cast<float>(x) + 0.5f - start.x;
                float py = static_cast<float>(y) + 0.5f - start.y;
                // t projects the pixel centre onto the line from start to end: from (0,0) to
                // (10,0), pixel 4 has centre 4.5 and t 0.45.
                float t = (px * dx + py * dy) / length2;
                // Beyond either end, a pixel gets the end colour only when the matching option is
                // set.
                if (t < 0) {
                    if (!before) continue;
                    t = 0;
                } else if (t > 1) {
                    if (!after) continue;
                    t = 1;
                }
                Color c = colorAt(stops, t);
                float a = clamp01(c.a) * alpha * clip;
                if (a > 0) blend(x, y, clamp01(c.r) * a, clamp01(c.g) * a, clamp01(c.b) * a, a);
            }
        }
    }

    // Stops must not be empty. The first stop at or beyond t ends the segment used, and a
    // zero-length segment returns its later colour. Components blend unpremultiplied: between
    // black at 0 and white at 1, t 0.25 gives grey 0.25.
    static Color colorAt(const std::vector<std::pair<float, Color>>& stops, float t) {
        if (t <= stops.front().first) return stops.front().second;
        if (t >= stops.back().first) return stops.back().second;
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const auto& [from, a] = stops[i];
            const auto& [to, b] = stops[i + 1];
            if (t > to) continue;
            if (!(to > from)) return b;
            float f = (t - from) / (to - from);
            return Color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                         a.a + (b.a - a.a) * f);
        }
        return stops.back().second;
    }

    void drawImage(const Rect& rect, const BitmapPtr& image) {
        int x0, y0, w, h;
        if (!image || !snap(deviceRect(rect), x0, y0, w, h)) return;
        int left = std::max(0, x0), right = std::min(width_, x0 + w);
        int top = std::max(0, y0), bottom = std::min(height_, y0 + h);
        // Nothing shows when the snapped image misses the canvas.
        if (left >= right || top >= bottom) return;
        const AffineTransform& ctm = state().ctm;
        float alpha = state().alpha;
        auto put = [&](int x, int y, const std::uint8_t* s) {
            // Source pixels are straight 8-bit RGBA; each is premultiplied by its alpha times the
            // state's alpha and the clip.
            float a = s[3] / 255.0f * alpha * clipAt(x, y);
            if (a > 0) blend(x, y, s[0] / 255.0f * a, s[1] / 255.0f * a, s[2] / 255.0f * a, a);
        };

        // An image drawn much larger than the canvas is sampled (nearest pixel) only where it
        // shows, instead of being resampled whole.
        if (static_cast<double>(w) * h > 4.0 * width_ * height_) {
            // Each visible device pixel finds its source pixel through the nine-part spans on each
            // axis.
            auto columns = stretchSpans(image->pixelWidth(), image->scale(), image->leftCapWidth(),
                                        w, std::fabs(ctm.a));
            auto rows = stretchSpans(image->pixelHeight(), image->scale(), image->topCapHeight(), h,
                                     std::fabs(ctm.d));
            auto source = [](const std::vector<Span>& spans, int dest) {
                for (const Span& span : spans) {
                    // A destination pixel centre maps proportionally into its span's source: in
                    // span {10, 2, 15, 70}, dest 50 gives 35.5 × 2 / 70 ≈ 1.01, so source pixel
                    // 11. Zero-length destination spans are passed over, and past every span the
                    // last source pixel is used.
                    if (dest < span.dest + span.destLength && span.destLength > 0) {
                        double offset =
                            (dest - span.dest + 0.5) * span.sourceLength / span.destLength;
                        return span.source +
                               std::min(span.sourceLength - 1, static_cast<int>(offset));
                    }
                }
                return spans.back().source + spans.back().sourceLength - 1;
            };
            const std::uint8_t* pixels = image->rgba().data();
            for (int y = top; y < bottom; ++y) {
                std::size_t row =
                    static_cast<std::size_t>(source(rows, y - y0)) * image->pixelWidth();
                for (int x = left; x < right; ++x) {
                    put(x, y,
                        pixels + (row + static_cast<std::size_t>(source(columns, x - x0))) * 4);
                }
            }
            return;
        }

        // Otherwise the whole image is resampled to w × h, and only the part inside the canvas is
        // blended through put.
        std::vector<std::uint8_t> drawn =
            drawnPixels(*image, w, h, std::fabs(ctm.a), std::fabs(ctm.d));
        if (drawn.empty()) return;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                put(x, y, &drawn[(static_cast<std::size_t>(y - y0) * w + (x - x0)) * 4]);
            }
        }
    }

    int width_;
    int height_;
    bool opaque_;
    // Premultiplied RGBA in 16-bit levels: far finer than the 8-bit result, at half the
    // memory of floats (a tablet screen at scale 2 is 25 MB).
    static constexpr std::uint16_t kFull = 65535;
    // Level k stands for k/65535; quantize clamps and rounds to the nearest level, so 0.5 becomes
    // 32768.
    static float level(std::uint16_t value) { return value / static_cast<float>(kFull); }
    static std::uint16_t quantize(float value) {
        return static_cast<std::uint16_t>(clamp01(value) * kFull + 0.5f);
    }
    std::vector<std::uint16_t> pixels_;
    // The top entry is the state in use.
    std::vector<State> states_;
    Path path_;  // in device space
};

}  // namespace

// Lays the image over width × height with nine-part spans and resamples each source piece into its
// destination piece, pairing every row span with every column span. Pieces with a zero length are
// skipped. Both strides are those of the whole images, so each piece lands in place. A size that
// codec::withinLimits refuses gives an empty result.
std::vector<std::uint8_t> drawnPixels(const Bitmap& image, int width, int height,
                                      float deviceScaleX, float deviceScaleY) {
    std::vector<std::uint8_t> drawn;
    if (!codec::withinLimits(width, height)) return drawn;
    auto columns =
        stretchSpans(image.pixelWidth(), image.scale(), image.leftCapWidth(), width, deviceScaleX);
    auto rows = stretchSpans(image.pixelHeight(), image.scale(), image.topCapHeight(), height,
                             deviceScaleY);
    drawn.assign(static_cast<std::size_t>(width) * height * 4, 0);
    const std::uint8_t* source = image.rgba().data();
    int sourceStride = image.pixelWidth() * 4;
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            if (row.sourceLength <= 0 || row.destLength <= 0 || column.sourceLength <= 0 ||
                column.destLength <= 0) {
                continue;
            }
            codec::resample(
                source + static_cast<std::size_t>(row.source) * sourceStride +
                    static_cast<std::size_t>(column.source) * 4,
                column.sourceLength, row.sourceLength, sourceStride,
                drawn.data() + (static_cast<std::size_t>(row.dest) * width + column.dest) * 4,
                column.destLength, row.destLength, width * 4);
        }
    }
    return drawn;
}

BitmapPtr rasterize(const std::vector<DrawOp>& operations, Size size, float scale, bool opaque) {
    // A zero, negative or non-finite scale becomes 1.
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // The canvas size is the point size times scale, rounded: 100.3 × 50 points at scale 2 give
    // 201 × 100 pixels. A size under one pixel, over kMaxCanvasPixels or refused by
    // codec::withinLimits gives null.
    double width = std::round(static_cast<double>(size.width) * scale);
    double height = std::round(static_cast<double>(size.height) * scale);
    if (!(width >= 1 && height >= 1 && width * height <= kMaxCanvasPixels) ||
        !codec::withinLimits(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height))) {
        return nullptr;
    }
    Rasterizer rasterizer(static_cast<int>(width), static_cast<int>(height), scale, opaque);
    rasterizer.run(operations);
    // The bitmap carries the same scale.
    return rasterizer.image(scale);
}

}  // namespace platform::graphics
