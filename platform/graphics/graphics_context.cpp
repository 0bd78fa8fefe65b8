/*
 * Records drawing calls as DrawOp entries for later rasterizing, while keeping a small state stack
 * of fill colour, alpha, transform and device-space clip so that queries can be answered. Only
 * save/restore, the fill colour, alpha, the two transform calls and the clip-to-rect and
 * clip-to-mask calls change that state; the other calls only record. Contexts are pushed on a
 * per-thread stack, which the image-context functions use and which Scope pushes on construction
 * and pops on destruction.
 */
#include "platform/graphics/graphics_context.h"

#include <cmath>
#include <utility>

#include "platform/foundation/device.h"
#include "platform/foundation/per_thread.h"
#include "platform/graphics/rasterizer.h"

namespace platform::graphics {

namespace {

// The contexts pushed on each thread, the current one last.
std::vector<std::shared_ptr<GraphicsContext>>& contextStack() {
    static platform::PerThread<std::vector<std::shared_ptr<GraphicsContext>>> stacks;
    return stacks.get();
}

}  // namespace

GraphicsContext::GraphicsContext(Size size, float scale, bool opaque)
    : size_(size), scale_(validScale(scale)), opaque_(opaque) {
    // Starts with black fill, the identity transform and a clip covering the whole context in
    // points; this entry makes the state stack non-empty, which back() relies on.
    state_.push_back(
        State{Color::black(), AffineTransform::identity(), Rect(0, 0, size.width, size.height)});
}

void GraphicsContext::saveGState() {
    // Copies the top entry, so changes made after a save affect only the copy.
    state_.push_back(state_.back());
    record(DrawOp::saveGState());
}

void GraphicsContext::restoreGState() {
    // The bottom state is never popped; an unbalanced restore is still recorded.
    if (state_.size() > 1) state_.pop_back();
    record(DrawOp::restoreGState());
}

void GraphicsContext::setFillColor(Color color) {
    state_.back().fill = color;
    record(DrawOp::setFillColor(color));
}

void GraphicsContext::setStrokeColor(Color color) {
    // The stroke colour and the line width are recorded but not tracked in the state.
    record(DrawOp::setStrokeColor(color));
}
void GraphicsContext::setLineWidth(float width) {
    record(DrawOp::setLineWidth(width));
}
void GraphicsContext::setAlpha(float alpha) {
    state_.back().alpha = alpha;
    record(DrawOp::setAlpha(alpha));
}
void GraphicsContext::translateCTM(float tx, float ty) {
    // Non-finite arguments leave the transform unchanged, but the call is recorded anyway.
    if (std::isfinite(tx) && std::isfinite(ty))
        state_.back().ctm = state_.back().ctm.translated(tx, ty);
    record(DrawOp::translateCTM(tx, ty));
}
void GraphicsContext::scaleCTM(float sx, float sy) {
    if (std::isfinite(sx) && std::isfinite(sy))
        state_.back().ctm = state_.back().ctm.scaled(sx, sy);
    record(DrawOp::scaleCTM(sx, sy));
}
void GraphicsContext::clipToRect(const Rect& rect) {
    narrowClip(rect);
    record(DrawOp::clipToRect(rect));
}

void GraphicsContext::clipToMask(const Rect& rect, BitmapPtr mask) {
    narrowClip(rect);
    record(DrawOp::clipToMask(rect, std::move(mask)));
}

void GraphicsContext::narrowClip(const Rect& rect) {
    State& state = state_.back();
    // The clip is kept in device space: with the transform translated by (10, 0) and a full
    // 100×100 clip, clipToRect(0, 0, 50, 50) maps to (10, 0, 50, 50) and stays that after the
    // intersection. A null rectangle makes the clip null.
    state.clip = rect.isNull() ? Rect::null()
                               : state.clip.intersection(state.ctm.apply(rect.standardized()));
}

Rect GraphicsContext::clipBoundingBox() const {
    const State& state = state_.back();
    if (state.clip.isNull()) return Rect::null();
    // Maps the device clip back to user space; a transform that cannot be inverted is used as it
    // stands.
    return state.ctm.inverted().apply(state.clip);
}

void GraphicsContext::clip() {
    record(DrawOp::clip());
}
void GraphicsContext::fillRect(const Rect& rect) {
    record(DrawOp::fillRect(rect));
}
void GraphicsContext::strokeRect(const Rect& rect) {
    record(DrawOp::strokeRect(rect));
}
void GraphicsContext::clearRect(const Rect& rect) {
    record(DrawOp::clearRect(rect));
}
void GraphicsContext::beginPath() {
    record(DrawOp::beginPath());
}
void GraphicsContext::moveToPoint(float x, float y) {
    record(DrawOp::moveToPoint(x, y));
}
void GraphicsContext::addLineToPoint(float x, float y) {
    record(DrawOp::addLineToPoint(x, y));
}

void GraphicsContext::addArc(float x, float y, float radius, float startAngle, float endAngle,
                             bool clockwise) {
    record(DrawOp::addArc(x, y, radius, startAngle, endAngle, clockwise));
}

void GraphicsContext::addRect(const Rect& rect) {
    record(DrawOp::addRect(rect));
}
void GraphicsContext::addPath(const Path& path) {
    record(DrawOp::addPath(path));
}
void GraphicsContext::closePath() {
    record(DrawOp::closePath());
}
void GraphicsContext::fillPath() {
    record(DrawOp::fillPath());
}
void GraphicsContext::strokePath() {
    record(DrawOp::strokePath());
}

void GraphicsContext::drawLinearGradient(std::vector<Color> colors, std::vector<float> locations,
                                         Point start, Point end, int options) {
    record(
        DrawOp::drawLinearGradient(std::move(colors), std::move(locations), start, end, options));
}

void GraphicsContext::drawImage(const Rect& rect, BitmapPtr image) {
    record(DrawOp::drawImage(rect, std::move(image)));
}

void GraphicsContext::drawText(std::string text, const Rect& rect, const Font& font,
                               LineBreakMode lineBreakMode, TextAlignment alignment) {
    // The text colour is the fill colour at the time of the call. This function takes
    // lineBreakMode before alignment, and DrawOp::drawText takes them the other way round.
    record(DrawOp::drawText(std::move(text), rect, font, fillColor(), alignment, lineBreakMode));
}

void GraphicsContext::clearOperations() {
    // Only the recorded operations are dropped; the state stack stays as it is.
    operations_.clear();
}

BitmapPtr GraphicsContext::makeImage() const {
    // The image is built only from the recorded operations, size, scale and opacity; the tracked
    // state does not enter it.
    return rasterize(operations_, size_, scale_, opaque_);
}

void GraphicsContext::pushContext(std::shared_ptr<GraphicsContext> context) {
    contextStack().push_back(std::move(context));
}

void GraphicsContext::popContext() {
    auto& stack = contextStack();
    if (!stack.empty()) stack.pop_back();
}

std::shared_ptr<GraphicsContext> GraphicsContext::current() {
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

void GraphicsContext::beginImageContext(Size size, bool opaque, float scale) {
    // A scale of 0 asks for the device's screen scale.
    if (scale == 0) scale = platform::Device::screenScale();
    auto context = std::make_shared<GraphicsContext>(size, scale, opaque);
    context->imageContext_ = true;
    pushContext(std::move(context));
}

BitmapPtr GraphicsContext::imageFromCurrentImageContext() {
    auto context = current();
    // Only an image context on top answers, so an ordinary context pushed by a Scope above it
    // makes this return null.
    if (!context || !context->isImageContext()) return nullptr;
    return context->makeImage();
}

void GraphicsContext::endImageContext() {
    auto context = current();
    // The top is popped only when it is an image context, so a call made while another kind of
    // context is current does nothing.
    if (context && context->isImageContext()) popContext();
}

GraphicsContext::Scope::Scope(std::shared_ptr<GraphicsContext> context) {
    pushContext(std::move(context));
}

GraphicsContext::Scope::~Scope() {
    // Pops whatever is on top, not necessarily the context this Scope pushed, so scopes and image
    // contexts must be nested.
    popContext();
}

}  // namespace platform::graphics
