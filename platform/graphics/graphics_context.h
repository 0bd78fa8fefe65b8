#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/draw_op.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_style.h"

namespace platform::graphics {

// A graphics context that records what is drawn into it: every call appends one DrawOp, and
// tests compare the list. Coordinates are points with y growing downward, starting at the
// top-left corner of the context. The state starts as the platform's: black fill and stroke,
// line width 1, alpha 1, no clip, an empty path.
//
// makeImage() paints the recorded operations into pixels: rectangle, path and gradient fills,
// strokes, clips (rectangles, paths, masks), images (stretchable ones in nine parts), alpha,
// translation and scaling, and text through the text painter that the text layer installs
// (platform/graphics/text_painter.h).
//
// The current context is kept per thread, on a stack: drawing code asks current() for the
// context it draws into (a view's drawing finds the context pushed for it). Not thread-safe
// otherwise: one context is drawn into by one thread.
class GraphicsContext {
  public:
    // A context of `size` points at `scale` pixels per point (a scale that is not positive and
    // finite counts as 1). In an opaque context what is not drawn comes out black.
    explicit GraphicsContext(Size size, float scale = 1, bool opaque = false);

    Size size() const { return size_; }
    float scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    // Whether beginImageContext() made it.
    bool isImageContext() const { return imageContext_; }

    void saveGState();
    // Without a matching saveGState() the call is recorded and has no effect.
    void restoreGState();
    void setFillColor(Color color);
    void setStrokeColor(Color color);
    void setLineWidth(float width);
    void setAlpha(float alpha);
    void translateCTM(float tx, float ty);
    void scaleCTM(float sx, float sy);

    void clipToRect(const Rect& rect);
    // Limits drawing to `rect`, weighted by the mask image's alpha stretched over it.
    void clipToMask(const Rect& rect, BitmapPtr mask);
    // Limits drawing to the current path (non-zero winding) and empties the path.
    void clip();

    void fillRect(const Rect& rect);
    // A rectangle's outline of the current line width, centred on its edges.
    void strokeRect(const Rect& rect);
    // Makes the rectangle transparent (black in an opaque context).
    void clearRect(const Rect& rect);

    void beginPath();
    void moveToPoint(float x, float y);
    void addLineToPoint(float x, float y);
    // As Path::addArc: `clockwise` runs toward increasing angles.
    void addArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addPath(const Path& path);
    void closePath();
    // Fill (non-zero winding) or stroke the current path, then empty it.
    void fillPath();
    void strokePath();

    // A linear gradient from `start` (colours[0]) to `end` (the last colour). `locations`
    // (0 to 1, one per colour) place the colours; empty spaces them evenly. Beyond the ends
    // nothing is painted unless `options` (GradientDrawingOptions) say so.
    void drawLinearGradient(std::vector<Color> colors, std::vector<float> locations, Point start,
                            Point end, int options);
    void drawImage(const Rect& rect, BitmapPtr image);
    // Text in the rectangle with the current fill colour.
    void drawText(std::string text, const Rect& rect, const Font& font,
                  LineBreakMode lineBreakMode = LineBreakMode::WordWrap,
                  TextAlignment alignment = TextAlignment::Left);

    // The current fill colour (as set, through saves and restores).
    Color fillColor() const { return state_.back().fill; }
    // The smallest rectangle, in the current coordinates, that holds everything drawing can
    // still reach: the context's bounds within the rectangles and masks clipped to (a clip to a
    // path counts as its whole current area). The null rectangle when nothing shows. Drawing
    // code leaves out what lies outside it.
    Rect clipBoundingBox() const;

    const std::vector<DrawOp>& operations() const { return operations_; }
    void clearOperations();

    // The operations so far painted into an image of the context's size and scale; nullptr
    // when that pixel size is empty or beyond the image limits.
    BitmapPtr makeImage() const;

    // The per-thread stack of current contexts.
    static void pushContext(std::shared_ptr<GraphicsContext> context);
    // Does nothing on an empty stack.
    static void popContext();
    // The top of the stack; nullptr when empty.
    static std::shared_ptr<GraphicsContext> current();

    // Pushes a new image context of `size` points at `scale` (0: the main screen's scale).
    static void beginImageContext(Size size, bool opaque, float scale);
    // The image of the current context when it is an image context; nullptr otherwise.
    static BitmapPtr imageFromCurrentImageContext();
    // Pops the current context when it is an image context.
    static void endImageContext();

    // Pushes a context for the lifetime of the scope.
    class Scope {
      public:
        explicit Scope(std::shared_ptr<GraphicsContext> context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

  private:
    struct State {
        Color fill = Color::black();
        AffineTransform ctm;  // translations and scales since the start
        Rect clip;            // in the context's own coordinates
    };

    void record(DrawOp op) { operations_.push_back(std::move(op)); }
    void narrowClip(const Rect& rect);

    Size size_;
    float scale_;
    bool opaque_;
    bool imageContext_ = false;
    std::vector<State> state_;
    std::vector<DrawOp> operations_;
};

}  // namespace platform::graphics
