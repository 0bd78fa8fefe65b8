#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

class GraphicsContext;
class Layer;

// Draws a layer's own content (what a view draws for its layer).
class LayerDelegate {
  public:
    virtual ~LayerDelegate() = default;
    // Called while the layer renders, with the context set to the layer's coordinates.
    virtual void drawLayer(const Layer& layer, GraphicsContext& context) = 0;
};

// A rectangle in a tree of layers: geometry, background, opacity, border, an optional image as
// its contents, sublayers drawn in order on top of it, and an optional mask whose alpha decides
// where the layer shows.
//
// Geometry: `bounds` is the layer's own coordinate space (its origin is the point shown at the
// top-left corner; its size is the layer's size). `frame` is the rectangle in the superlayer's
// space. `position` is where the `anchorPoint` (unit coordinates of the bounds, (0.5, 0.5) by
// default) sits in the superlayer. Setting the frame keeps the bounds origin; setting the
// bounds or the anchor point keeps the position. A frame set is read back exactly.
//
// Layers are held by std::shared_ptr (make them with Layer::layer() or std::make_shared); a
// superlayer owns its sublayers, a layer owns its mask, and the link to the superlayer is weak.
// Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
  public:
    static std::shared_ptr<Layer> layer();

    Layer() = default;
    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Rect frame() const { return Rect(frameOrigin_, bounds_.size); }
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point position() const;
    void setPosition(Point position);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchorPoint);

    // Nothing: no background.
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius) { cornerRadius_ = radius; }
    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float width) { borderWidth_ = width; }
    // Opaque black unless set.
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    // An image stretched over the bounds.
    const BitmapPtr& contents() const { return contents_; }
    void setContents(BitmapPtr image) { contents_ = std::move(image); }

    std::weak_ptr<LayerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LayerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Sublayers, back to front.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }

    // Each of these first takes the layer out of its current superlayer. Making a layer a
    // sublayer of itself or of one of its own sublayers (a cycle) throws platform::Exception
    // ("CALayerInvalid"); a null layer is ignored.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // At the index among the sublayers (past the end: on top).
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    // Just above or below `sibling`; when `sibling` is not a sublayer, on top.
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer,
                             const std::shared_ptr<Layer>& sibling);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer,
                             const std::shared_ptr<Layer>& sibling);
    void removeFromSuperlayer();

    // The mask is laid out in this layer's coordinates (its frame relative to the bounds); its
    // alpha is how much of the layer shows; nullptr removes it. The mask leaves its superlayer
    // (a mask has none). A mask that would make a cycle (this layer, or a layer this one is
    // drawn inside) throws platform::Exception ("CALayerInvalid").
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);

    // Draws the layer and its sublayers into the context, in the layer's own coordinates:
    // background, contents (the delegate's drawing and the layer kind's own, such as a
    // gradient), sublayers, then the border; clipped to the bounds when masksToBounds, and by
    // the mask. Hidden layers and layers of opacity 0 draw nothing; opacities multiply down
    // the tree.
    void renderInContext(GraphicsContext& context) const;

  protected:
    // The layer's own content, drawn above the background; the base draws `contents` and asks
    // the delegate. Subclasses that draw call the base first and restore any state they change.
    virtual void drawInContext(GraphicsContext& context) const;

  private:
    void render(GraphicsContext& context, float inheritedOpacity) const;
    BitmapPtr renderMask(float scale) const;
    // Throws when `layer` is this layer or one this layer is drawn inside.
    void checkNoCycle(const Layer* layer) const;
    // Takes a layer out of its superlayer and out of the mask it is, ready to be attached.
    static void detach(const std::shared_ptr<Layer>& layer);

    Point frameOrigin_;
    Rect bounds_;
    Point anchorPoint_{0.5f, 0.5f};
    std::optional<Color> backgroundColor_;
    float opacity_ = 1;
    bool hidden_ = false;
    float cornerRadius_ = 0;
    float borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool masksToBounds_ = false;
    BitmapPtr contents_;
    std::weak_ptr<LayerDelegate> delegate_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    std::shared_ptr<Layer> mask_;
    std::weak_ptr<Layer> maskOwner_;  // the layer this one is the mask of
};

}  // namespace platform::graphics
