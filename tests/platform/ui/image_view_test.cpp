/*
 * Checks ImageView sizing and image placement. A view made from an image takes the image's size
 * and ignores touches. imageRect places a 40 by 20 image in a 100 by 100 view according to the
 * content mode. Rendering draws the image into that rectangle even when it overhangs the bounds.
 */
#include "platform/ui/image_view.h"

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"

namespace platform::ui {
namespace {

using graphics::Bitmap;

// Builds a width by height bitmap of zeroed four-byte pixels.
BitmapPtr image(int width, int height) {
    return Bitmap::withPixels(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 0));
}

TEST(ImageViewTest, InitWithImageTakesItsSize) {
    auto picture = image(40, 20);
    ImageView view(picture);
    EXPECT_EQ(view.frame(), Rect(0, 0, 40, 20));
    EXPECT_EQ(view.image(), picture);
    EXPECT_FALSE(view.isUserInteractionEnabled());
    view.setImage(nullptr);
    EXPECT_EQ(view.sizeThatFits(Size{}), (Size{0, 0}));
}

TEST(ImageViewTest, ContentModePlacesTheImage) {
    // A 40 x 20 image in a 100 x 100 view.
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, Rect(0, 0, 100, 100)},
        {ContentMode::ScaleAspectFit, Rect(0, 25, 100, 50)},
        {ContentMode::ScaleAspectFill, Rect(-50, 0, 200, 100)},
        {ContentMode::Center, Rect(30, 40, 40, 20)},
        {ContentMode::TopLeft, Rect(0, 0, 40, 20)},
        {ContentMode::BottomRight, Rect(60, 80, 40, 20)},
        {ContentMode::Top, Rect(30, 0, 40, 20)},
    };
    auto view = std::make_shared<ImageView>(Rect(0, 0, 100, 100));
    auto picture = image(40, 20);
    view->setImage(picture);
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageRect(), c.expected) << static_cast<int>(c.mode);
    }

    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    graphics::GraphicsContext context(Size{100, 100});
    // With clipping on, the recorded draw operation still carries the full aspect-fill rectangle,
    // not one cut to the bounds.
    view->renderInContext(context);
    bool drawn = false;
    for (const auto& op : context.operations()) {
        if (op.kind == graphics::DrawOp::Kind::DrawImage) {
            drawn = true;
            EXPECT_EQ(op.image, picture);
            EXPECT_EQ(op.rect, Rect(-50, 0, 200, 100));
        }
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace platform::ui
