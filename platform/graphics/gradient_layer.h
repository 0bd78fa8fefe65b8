#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/layer.h"

namespace platform::graphics {

// A layer that fills its bounds with a linear gradient, drawn above its background. The start
// and end points are in unit coordinates of the bounds ((0, 0) the top-left corner, (1, 1) the
// bottom-right); by default the gradient runs from the top middle (0.5, 0) to the bottom middle
// (0.5, 1). Before the start point the first colour fills, after the end point the last.
// Locations (0 to 1, one per colour) place the colours; empty spaces them evenly. Without
// colours nothing is drawn.
class GradientLayer : public Layer {
  public:
    static std::shared_ptr<GradientLayer> layer();

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors) { colors_ = std::move(colors); }
    const std::vector<float>& locations() const { return locations_; }
    void setLocations(std::vector<float> locations) { locations_ = std::move(locations); }
    Point startPoint() const { return startPoint_; }
    void setStartPoint(Point point) { startPoint_ = point; }
    Point endPoint() const { return endPoint_; }
    void setEndPoint(Point point) { endPoint_ = point; }

  protected:
    void drawInContext(GraphicsContext& context) const override;

  private:
    std::vector<Color> colors_;
    std::vector<float> locations_;
    Point startPoint_{0.5f, 0};
    Point endPoint_{0.5f, 1};
};

}  // namespace platform::graphics
