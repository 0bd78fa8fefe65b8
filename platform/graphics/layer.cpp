/*
 * Implements layer geometry, tree editing and rendering. Only the frame origin is stored; position
 * is derived from it through the anchor point and bounds size, so setters that must keep the
 * position read it first and write it back. Tree edits run checkNoCycle, which climbs both
 * superlayer and mask-owner links, then detach, which unlinks a layer from wherever it hangs.
 * Rendering recurses: render clips and sets alpha inside a saved state, draws background and
 * content, translates into each sublayer's bounds space with the multiplied opacity, then strokes
 * the border and restores.
 */
#include "platform/graphics/layer.h"

#include <algorithm>

#include "platform/foundation/exception.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace platform::graphics {

namespace {

Point offset(Point p, float dx, float dy) {
    return {p.x + dx, p.y + dy};
}

}  // namespace

std::shared_ptr<Layer> Layer::layer() {
    return std::make_shared<Layer>();
}

void Layer::setFrame(const Rect& frame) {
    frameOrigin_ = frame.origin;
    bounds_.size = frame.size;
}

// The anchor's offset from the frame origin, scaled by the size: origin (10, 20), size 100 x 40
// and anchor (0.5, 0.5) give (60, 40).
Point Layer::position() const {
    return offset(frameOrigin_, anchorPoint_.x * bounds_.size.width,
                  anchorPoint_.y * bounds_.size.height);
}

void Layer::setPosition(Point position) {
    frameOrigin_ = offset(position, -anchorPoint_.x * bounds_.size.width,
                          -anchorPoint_.y * bounds_.size.height);
}

// The position is read before the size changes because it depends on the old size: growing the
// example to 200 x 40 keeps (60, 40) and moves the frame origin to (-40, 20).
void Layer::setBounds(const Rect& bounds) {
    Point kept = position();
    bounds_ = bounds;
    setPosition(kept);
}

void Layer::setAnchorPoint(Point anchorPoint) {
    Point kept = position();
    anchorPoint_ = anchorPoint;
    setPosition(kept);
}

// Follows the superlayer link, or the mask owner when there is none, because a mask is drawn
// inside its owner; reaching `layer` means it would end up drawing itself.
void Layer::checkNoCycle(const Layer* layer) const {
    for (const Layer* up = this; up;) {
        if (up == layer) {
            throw platform::Exception("CALayerInvalid", "the layer would be drawn inside itself");
        }
        auto parent = up->superlayer_.lock();
        if (!parent) parent = up->maskOwner_.lock();
        up = parent.get();
    }
}

void Layer::detach(const std::shared_ptr<Layer>& layer) {
    layer->removeFromSuperlayer();
    // The owner's mask is cleared only while it is still this layer, so a stale link never drops
    // another mask.
    if (auto owner = layer->maskOwner_.lock(); owner && owner->mask_ == layer) owner->mask_.reset();
    layer->maskOwner_.reset();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer) return;
    checkNoCycle(layer.get());
    std::shared_ptr<Layer> keep = layer;  // detaching may drop the last other owner
    detach(keep);
    // Clamped after detaching, since taking the layer out of this same parent shortens the list.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = weak_from_this();
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer,
                                const std::shared_ptr<Layer>& sibling) {
    if (!layer) return;
    checkNoCycle(layer.get());
    if (layer == sibling) return;
    std::shared_ptr<Layer> keep = layer;
    detach(keep);
    // Searched after detaching, so the index counts the list without the moved layer.
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertSublayer(keep, it == sublayers_.end()
                             ? sublayers_.size()
                             : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer,
                                const std::shared_ptr<Layer>& sibling) {
    if (!layer) return;
    checkNoCycle(layer.get());
    if (layer == sibling) return;
    std::shared_ptr<Layer> keep = layer;
    detach(keep);
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertSublayer(keep, it == sublayers_.end()
                             ? sublayers_.size()
                             : static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    superlayer_.reset();
    if (!parent) return;
    auto& siblings = parent->sublayers_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
    if (it != siblings.end()) siblings.erase(it);  // may destroy this layer: touch nothing after
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    // Setting the current mask again leaves it attached as it is.
    if (mask == mask_) return;
    if (mask) {
        checkNoCycle(mask.get());
        detach(mask);
    }
    // The old mask loses its owner link, so later cycle checks no longer climb from it into this
    // layer.
    if (mask_) mask_->maskOwner_.reset();
    mask_ = std::move(mask);
    if (mask_) mask_->maskOwner_ = weak_from_this();
}

void Layer::renderInContext(GraphicsContext& context) const {
    render(context, 1);
}

// The translation places the mask's bounds space at its frame within this layer's bounds: bounds
// origin (5, 0), mask frame origin (15, 10) and mask bounds origin (0, 0) give (10, 10).
BitmapPtr Layer::renderMask(float scale) const {
    GraphicsContext maskContext(bounds_.size, scale, false);
    Rect frame = mask_->frame();
    maskContext.translateCTM(frame.origin.x - mask_->bounds_.origin.x - bounds_.origin.x,
                             frame.origin.y - mask_->bounds_.origin.y - bounds_.origin.y);
    mask_->render(maskContext, 1);
    return maskContext.makeImage();
}

void Layer::render(GraphicsContext& context, float inheritedOpacity) const {
    if (hidden_) return;
    float opacity = inheritedOpacity * std::clamp(opacity_, 0.0f, 1.0f);
    // Written as a negation so that NaN opacity also draws nothing.
    if (!(opacity > 0)) return;
    const Rect& box = bounds_;
    bool rounded = cornerRadius_ > 0;

    context.saveGState();
    // The mask and bounds clips both end at the restore that closes this method, so they never
    // reach siblings.
    if (mask_) context.clipToMask(box, renderMask(context.scale()));
    if (masksToBounds_) {
        if (rounded) {
            context.beginPath();
            context.addPath(Path::roundedRect(box, cornerRadius_));
            context.clip();
        } else {
            context.clipToRect(box);
        }
    }
    context.setAlpha(opacity);
    if (backgroundColor_) {
        context.setFillColor(*backgroundColor_);
        if (rounded) {
            context.beginPath();
            context.addPath(Path::roundedRect(box, cornerRadius_));
            context.fillPath();
        } else {
            context.fillRect(box);
        }
    }

    drawInContext(context);

    for (const auto& sublayer : sublayers_) {
        Rect frame = sublayer->frame();
        context.saveGState();
        // Maps the sublayer's bounds origin onto its frame origin in this layer's space.
        context.translateCTM(frame.origin.x - sublayer->bounds_.origin.x,
                             frame.origin.y - sublayer->bounds_.origin.y);
        sublayer->render(context, opacity);
        context.restoreGState();
    }

    if (borderWidth_ > 0) {
        context.setStrokeColor(borderColor_);
        context.setLineWidth(borderWidth_);
        // The stroke is centred on its line, so insetting by half the width keeps it inside the
        // bounds: width 4 on 100 x 40 strokes a 96 x 36 rectangle. A border wider than the layer
        // leaves a null rectangle and is skipped.
        Rect line = box.insetBy(borderWidth_ / 2, borderWidth_ / 2);
        if (!line.isNull()) {
            if (rounded) {
                context.beginPath();
                context.addPath(
                    Path::roundedRect(line, std::max(0.0f, cornerRadius_ - borderWidth_ / 2)));
                context.strokePath();
            } else {
                context.strokeRect(line);
            }
        }
    }
    context.restoreGState();
}

void Layer::drawInContext(GraphicsContext& context) const {
    if (contents_) context.drawImage(bounds_, contents_);
    if (auto delegate = delegate_.lock()) {
        context.saveGState();  // the delegate's state changes end with its drawing
        delegate->drawLayer(*this, context);
        context.restoreGState();
    }
}

}  // namespace platform::graphics
