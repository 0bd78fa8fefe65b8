/*
 * Builds DrawOp records and renders them as readable text. Each factory starts from of(), which
 * sets only the kind, then fills the few fields that kind uses; every other field keeps its
 * default. describe() reads back exactly those fields for each kind, so a factory and its case in
 * describe() must change together. PrintTo forwards to describe() for printers that look up that
 * signature, as googletest does.
 */
#include "platform/graphics/draw_op.h"

#include <ostream>
#include <sstream>
#include <utility>

namespace platform::graphics {

namespace {

// Gives the name describe() prints first. The switch has no default, so "?" is returned only for a
// value outside the enumerators.
const char* kindName(DrawOp::Kind kind) {
    switch (kind) {
        case DrawOp::Kind::SaveGState:
            return "saveGState";
        case DrawOp::Kind::RestoreGState:
            return "restoreGState";
        case DrawOp::Kind::SetFillColor:
            return "setFillColor";
        case DrawOp::Kind::SetStrokeColor:
            return "setStrokeColor";
        case DrawOp::Kind::SetLineWidth:
            return "setLineWidth";
        case DrawOp::Kind::SetAlpha:
            return "setAlpha";
        case DrawOp::Kind::TranslateCTM:
            return "translateCTM";
        case DrawOp::Kind::ScaleCTM:
            return "scaleCTM";
        case DrawOp::Kind::ClipToRect:
            return "clipToRect";
        case DrawOp::Kind::ClipToMask:
            return "clipToMask";
        case DrawOp::Kind::Clip:
            return "clip";
        case DrawOp::Kind::FillRect:
            return "fillRect";
        case DrawOp::Kind::StrokeRect:
            return "strokeRect";
        case DrawOp::Kind::ClearRect:
            return "clearRect";
        case DrawOp::Kind::BeginPath:
            return "beginPath";
        case DrawOp::Kind::MoveToPoint:
            return "moveToPoint";
        case DrawOp::Kind::AddLineToPoint:
            return "addLineToPoint";
        case DrawOp::Kind::AddArc:
            return "addArc";
        case DrawOp::Kind::AddRect:
            return "addRect";
        case DrawOp::Kind::AddPath:
            return "addPath";
        case DrawOp::Kind::ClosePath:
            return "closePath";
        case DrawOp::Kind::FillPath:
            return "fillPath";
        case DrawOp::Kind::StrokePath:
            return "strokePath";
        case DrawOp::Kind::DrawLinearGradient:
            return "drawLinearGradient";
        case DrawOp::Kind::DrawImage:
            return "drawImage";
        case DrawOp::Kind::DrawText:
            return "drawText";
    }
    return "?";
}

// These stream helpers are local to this file and print plain numbers in parentheses: a Point as
// "(1, 2)", a Rect as "(x, y, width, height)".
std::ostream& operator<<(std::ostream& out, Point p) {
    return out << '(' << p.x << ", " << p.y << ')';
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << '(' << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
               << r.size.height << ')';
}

// Components print as stored, unclamped, e.g. "rgba(1, 0, 0, 0.5)".
std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

// Prints the elements in order, separated by commas, e.g. "[move(0, 0), line(10, 0), close]"; an
// empty path prints "[]".
void describePath(std::ostream& out, const Path& path) {
    out << '[';
    bool first = true;
    for (const Path::Element& e : path.elements()) {
        if (!first) out << ", ";
        first = false;
        switch (e.kind) {
            case Path::ElementKind::MoveTo:
                out << "move" << e.point;
                break;
            case Path::ElementKind::LineTo:
                out << "line" << e.point;
                break;
            case Path::ElementKind::Arc:
                // Angles print as stored, with the direction shown as "cw" or "ccw".
                out << "arc" << e.point << " r " << e.radius << " from " << e.startAngle << " to "
                    << e.endAngle << (e.clockwise ? " cw" : " ccw");
                break;
            case Path::ElementKind::Rect:
                out << "rect" << e.rect;
                break;
            case Path::ElementKind::RoundedRect:
                out << "roundedRect" << e.rect << " r " << e.radius;
                break;
            case Path::ElementKind::Close:
                out << "close";
                break;
        }
    }
    out << ']';
}

}  // namespace

// Every factory below starts here, so fields the kind does not use stay at their defaults.
DrawOp DrawOp::of(Kind kind) {
    DrawOp op;
    op.kind = kind;
    return op;
}

DrawOp DrawOp::setFillColor(Color color) {
    DrawOp op = of(Kind::SetFillColor);
    op.color = color;
    return op;
}

DrawOp DrawOp::setStrokeColor(Color color) {
    DrawOp op = of(Kind::SetStrokeColor);
    op.color = color;
    return op;
}

DrawOp DrawOp::setLineWidth(float width) {
    DrawOp op = of(Kind::SetLineWidth);
    // Line width and alpha share the one `value` field; the kind says which it holds.
    op.value = width;
    return op;
}

DrawOp DrawOp::setAlpha(float alpha) {
    DrawOp op = of(Kind::SetAlpha);
    op.value = alpha;
    return op;
}

DrawOp DrawOp::translateCTM(float tx, float ty) {
    DrawOp op = of(Kind::TranslateCTM);
    // The offsets go in `point` as x and y; scaleCTM stores its factors the same way.
    op.point = {tx, ty};
    return op;
}

DrawOp DrawOp::scaleCTM(float sx, float sy) {
    DrawOp op = of(Kind::ScaleCTM);
    op.point = {sx, sy};
    return op;
}

DrawOp DrawOp::clipToRect(const Rect& rect) {
    DrawOp op = of(Kind::ClipToRect);
    op.rect = rect;
    return op;
}

// The op holds the mask through a shared pointer, which keeps the mask alive as long as the op.
DrawOp DrawOp::clipToMask(const Rect& rect, BitmapPtr mask) {
    DrawOp op = of(Kind::ClipToMask);
    op.rect = rect;
    op.image = std::move(mask);
    return op;
}

DrawOp DrawOp::fillRect(const Rect& rect) {
    DrawOp op = of(Kind::FillRect);
    op.rect = rect;
    return op;
}

DrawOp DrawOp::strokeRect(const Rect& rect) {
    DrawOp op = of(Kind::StrokeRect);
    op.rect = rect;
    return op;
}

DrawOp DrawOp::clearRect(const Rect& rect) {
    DrawOp op = of(Kind::ClearRect);
    op.rect = rect;
    return op;
}

DrawOp DrawOp::moveToPoint(float x, float y) {
    DrawOp op = of(Kind::MoveToPoint);
    op.point = {x, y};
    return op;
}

DrawOp DrawOp::addLineToPoint(float x, float y) {
    DrawOp op = of(Kind::AddLineToPoint);
    op.point = {x, y};
    return op;
}

DrawOp DrawOp::addArc(float x, float y, float radius, float startAngle, float endAngle,
                      bool clockwise) {
    DrawOp op = of(Kind::AddArc);
    op.point = {x, y};
    // The radius is stored in `value`, not in a field of its own, and describe() reads it back
    // from there.
    op.value = radius;
    op.startAngle = startAngle;
    op.endAngle = endAngle;
    op.clockwise = clockwise;
    return op;
}

DrawOp DrawOp::addRect(const Rect& rect) {
    DrawOp op = of(Kind::AddRect);
    op.rect = rect;
    return op;
}

DrawOp DrawOp::addPath(const Path& path) {
    DrawOp op = of(Kind::AddPath);
    op.path = path;
    return op;
}

DrawOp DrawOp::drawLinearGradient(std::vector<Color> colors, std::vector<float> locations,
                                  Point start, Point end, int options) {
    DrawOp op = of(Kind::DrawLinearGradient);
    op.colors = std::move(colors);
    op.locations = std::move(locations);
    op.start = start;
    op.end = end;
    // options is kept as a plain int, and describe() prints it as a number.
    op.options = options;
    return op;
}

// A null image is allowed; describe() prints it as "none".
DrawOp DrawOp::drawImage(const Rect& rect, BitmapPtr image) {
    DrawOp op = of(Kind::DrawImage);
    op.rect = rect;
    op.image = std::move(image);
    return op;
}

DrawOp DrawOp::drawText(std::string text, const Rect& rect, const Font& font, Color color,
                        TextAlignment alignment, LineBreakMode lineBreakMode) {
    DrawOp op = of(Kind::DrawText);
    op.text = std::move(text);
    op.rect = rect;
    // The font is stored whole, but describe() prints only its fontName() and pointSize().
    op.font = font;
    op.color = color;
    op.alignment = alignment;
    op.lineBreakMode = lineBreakMode;
    return op;
}

std::string DrawOp::describe() const {
    std::ostringstream out;
    out << kindName(kind);
    // Kinds with no operands (saveGState, restoreGState, clip, beginPath, closePath, fillPath,
    // strokePath) fall to the default case and print their name alone.
    switch (kind) {
        case Kind::SetFillColor:
        case Kind::SetStrokeColor:
            out << ' ' << color;
            break;
        case Kind::SetLineWidth:
        case Kind::SetAlpha:
            out << ' ' << value;
            break;
        case Kind::TranslateCTM:
        case Kind::ScaleCTM:
        case Kind::MoveToPoint:
        case Kind::AddLineToPoint:
            out << ' ' << point;
            break;
        case Kind::ClipToRect:
        case Kind::FillRect:
        case Kind::StrokeRect:
        case Kind::ClearRect:
        case Kind::AddRect:
            out << ' ' << rect;
            break;
        case Kind::ClipToMask:
        case Kind::DrawImage:
            // Prints the image's pixel size and scale, e.g. "image 40x20@2", not its pixels.
            out << ' ' << rect << " image ";
            if (image) {
                out << image->pixelWidth() << 'x' << image->pixelHeight() << '@' << image->scale();
            } else {
                out << "none";
            }
            break;
        case Kind::AddArc:
            out << " centre " << point << " r " << value << " from " << startAngle << " to "
                << endAngle << (clockwise ? " cw" : " ccw");
            break;
        case Kind::AddPath:
            out << ' ';
            describePath(out, path);
            break;
        case Kind::DrawLinearGradient: {
            out << " from " << start << " to " << end << " colors [";
            // (i ? ", " : "") puts the separator before every item except the first.
            for (std::size_t i = 0; i < colors.size(); ++i) out << (i ? ", " : "") << colors[i];
            out << "] locations [";
            for (std::size_t i = 0; i < locations.size(); ++i)
                out << (i ? ", " : "") << locations[i];
            out << "] options " << options;
            break;
        }
        case Kind::DrawText:
            // The text is quoted but not escaped. Alignment and line-break mode print as their
            // numeric enum values.
            out << " \"" << text << "\" " << rect << ' ' << font.fontName() << ' '
                << font.pointSize() << ' ' << color << " alignment " << static_cast<int>(alignment)
                << " lineBreak " << static_cast<int>(lineBreakMode);
            break;
        default:
            break;
    }
    return out.str();
}

// The same text as describe(), written to the stream the caller passes in.
void PrintTo(const DrawOp& op, std::ostream* out) {
    *out << op.describe();
}

}  // namespace platform::graphics
