#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_style.h"

namespace platform::graphics {

// Where a linear gradient also paints beyond its ends (bits, combinable).
enum GradientDrawingOptions : int {
    kGradientDrawsBeforeStartLocation = 1,
    kGradientDrawsAfterEndLocation = 2,
};

// One recorded drawing operation. Each kind uses only the fields named at its maker; the rest
// keep their defaults, so two operations compare equal exactly when they are the same call with
// the same arguments. Images compare by identity (the same BitmapPtr).
struct DrawOp {
    enum class Kind {
        SaveGState,
        RestoreGState,
        SetFillColor,    // color
        SetStrokeColor,  // color
        SetLineWidth,    // value
        SetAlpha,        // value
        TranslateCTM,    // point = (tx, ty)
        ScaleCTM,        // point = (sx, sy)
        ClipToRect,      // rect
        ClipToMask,      // rect, image
        Clip,            // the current path, non-zero winding
        FillRect,        // rect
        StrokeRect,      // rect
        ClearRect,       // rect
        BeginPath,
        MoveToPoint,     // point
        AddLineToPoint,  // point
        AddArc,          // point = centre, value = radius, startAngle, endAngle, clockwise
        AddRect,         // rect
        AddPath,         // path
        ClosePath,
        FillPath,  // non-zero winding
        StrokePath,
        DrawLinearGradient,  // colors, locations, start, end, options
        DrawImage,           // rect, image
        DrawText,            // text, rect, font, color (the fill colour), alignment, lineBreakMode
    };

    Kind kind = Kind::SaveGState;
    Rect rect;
    Color color;
    float value = 0;
    Point point;
    float startAngle = 0;
    float endAngle = 0;
    bool clockwise = false;
    Path path;
    std::vector<Color> colors;
    std::vector<float> locations;
    Point start;
    Point end;
    int options = 0;
    BitmapPtr image;
    std::string text;
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;

    // An operation of that kind with every argument at its default.
    static DrawOp of(Kind kind);

    static DrawOp saveGState() { return of(Kind::SaveGState); }
    static DrawOp restoreGState() { return of(Kind::RestoreGState); }
    static DrawOp setFillColor(Color color);
    static DrawOp setStrokeColor(Color color);
    static DrawOp setLineWidth(float width);
    static DrawOp setAlpha(float alpha);
    static DrawOp translateCTM(float tx, float ty);
    static DrawOp scaleCTM(float sx, float sy);
    static DrawOp clipToRect(const Rect& rect);
    static DrawOp clipToMask(const Rect& rect, BitmapPtr mask);
    static DrawOp clip() { return of(Kind::Clip); }
    static DrawOp fillRect(const Rect& rect);
    static DrawOp strokeRect(const Rect& rect);
    static DrawOp clearRect(const Rect& rect);
    static DrawOp beginPath() { return of(Kind::BeginPath); }
    static DrawOp moveToPoint(float x, float y);
    static DrawOp addLineToPoint(float x, float y);
    static DrawOp addArc(float x, float y, float radius, float startAngle, float endAngle,
                         bool clockwise);
    static DrawOp addRect(const Rect& rect);
    static DrawOp addPath(const Path& path);
    static DrawOp closePath() { return of(Kind::ClosePath); }
    static DrawOp fillPath() { return of(Kind::FillPath); }
    static DrawOp strokePath() { return of(Kind::StrokePath); }
    static DrawOp drawLinearGradient(std::vector<Color> colors, std::vector<float> locations,
                                     Point start, Point end, int options);
    static DrawOp drawImage(const Rect& rect, BitmapPtr image);
    static DrawOp drawText(std::string text, const Rect& rect, const Font& font, Color color,
                           TextAlignment alignment, LineBreakMode lineBreakMode);

    // One line naming the kind and its arguments, for test failure messages and logs.
    std::string describe() const;

    friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

// Lets GoogleTest print operations in failure messages.
void PrintTo(const DrawOp& op, std::ostream* out);

}  // namespace platform::graphics
