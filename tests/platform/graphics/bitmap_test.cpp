/*
 * Exercises the Bitmap image type: decoding PNG, JPEG and GIF bytes into RGBA pixels, refusing
 * damaged, oversized or unsupported input, reading sizes from headers, PNG encoding, scale and
 * point sizes, stretchable caps and redrawing, drawing into a graphics context, and lookup by name
 * or path. Test inputs are made in memory with a private copy of stb's encoder, through small
 * helpers that build pixel buffers and encode them into strings. The lookup fixture writes a small
 * resource folder, points the main bundle at it and sets the device's screen scale before each
 * case, since name lookup depends on both.
 */
#include "platform/graphics/bitmap.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/graphics_context.h"
#include "tests/support/temp_container.h"
#include "tests/support/test_files.h"

// The test writes its own image files with stb's encoder (a private copy).
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#include "tests/support/main_pump.h"
#pragma GCC diagnostic pop

namespace {

using platform::Bundle;
using platform::Device;
using platform::DeviceFacts;
using platform::FileManager;
using platform::graphics::Bitmap;
using platform::graphics::BitmapPtr;
using platform::graphics::Rgba8;
using platform::graphics::Size;

// RGBA pixels where every pixel differs from its neighbours: (x * 10, y * 10, x + y, 255).
std::vector<std::uint8_t> pattern(int width, int height) {
    // Bytes go row by row, four per pixel, with no row padding, the same layout the tests expect
    // back from rgba(); channel values wrap past 255, so x = 26 gives red 4.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10),
                         static_cast<std::uint8_t>(x + y), 255});
        }
    }
    return rgba;
}

// Fills width * height pixels with one color; it gives no pixels when either side is zero or
// negative.
std::vector<std::uint8_t> solid(int width, int height, Rgba8 color) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
    return rgba;
}

// Write callback for stb's to-func encoders: context is the std::string being built, and each call
// appends size bytes to it.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

std::string png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    // The stride is width * 4 because the buffers from pattern and solid carry no row padding.
    stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

std::string jpeg(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    // 95 is the JPEG quality; decoded pixels still differ slightly, which is why the JPEG checks
    // allow a tolerance.
    stbi_write_jpg_to_func(append, &out, width, height, 4, rgba.data(), 95);
    return out;
}

std::string bmp(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    // BMP output serves only to show that a format the decoder does not serve is refused.
    stbi_write_bmp_to_func(append, &out, width, height, 4, rgba.data());
    return out;
}

// A 2 x 1 GIF: a red pixel, then a blue one.
const std::string kTinyGif(
    "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
    35);

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

TEST(BitmapTest, DecodesPngJpegAndGif) {
    // PNG is lossless, so the decoded buffer must equal the source pattern byte for byte.
    auto fromPng = Bitmap::imageWithData(png(3, 2, pattern(3, 2)));
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->pixelWidth(), 3);
    EXPECT_EQ(fromPng->pixelHeight(), 2);
    EXPECT_EQ(fromPng->rgba(), pattern(3, 2));

    auto fromJpeg = Bitmap::imageWithData(jpeg(16, 8, solid(16, 8, {200, 100, 50, 255})));
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->size(), (Size{16, 8}));
    Rgba8 p = fromJpeg->pixelAt(8, 4);  // lossy: close, not equal
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
    EXPECT_EQ(p.a, 255);

    auto fromGif = Bitmap::imageWithData(kTinyGif);
    ASSERT_TRUE(fromGif);
    EXPECT_EQ(fromGif->size(), (Size{2, 1}));
    EXPECT_EQ(fromGif->pixelAt(0, 0), kRed);
    EXPECT_EQ(fromGif->pixelAt(1, 0), kBlue);
}

TEST(BitmapTest, DecodesTheBundledSmileys) {
    for (const char* name : {"icon_smile.gif", "icon_wink.gif", "be-e-e.gif"}) {
        SCOPED_TRACE(name);
        // Reads the real smiley files kept with the sources, so the decoder is also tested on GIFs
        // that the test did not write itself.
        auto path = kalvani::testing::sourceDir() + "/resources/smileys/" + name;
        auto bytes = FileManager::readFile(path);
        ASSERT_TRUE(bytes);
        auto image = Bitmap::imageWithData(*bytes);
        ASSERT_TRUE(image);
        // The size is the GIF's logical screen size (bytes 6 to 9, little-endian).
        auto u16 = [&](int at) {
            // Each byte goes through unsigned char first, so values above 127 do not turn negative
            // when widened.
            return static_cast<unsigned char>((*bytes)[at]) |
                   static_cast<unsigned char>((*bytes)[at + 1]) << 8;
        };
        EXPECT_EQ(image->pixelWidth(), u16(6));
        EXPECT_EQ(image->pixelHeight(), u16(8));
    }
}

TEST(BitmapTest, BytesThatAreNotAnImageGiveNothing) {
    std::string goodPng = png(4, 4, pattern(4, 4));
    std::string goodJpeg = jpeg(8, 8, pattern(8, 8));
    std::string hugePng = goodPng;  // the header claims 20000 x 20000 pixels
    // Offsets 16 and 20 hold the big-endian width and height of the PNG header chunk.
    for (int at : {16, 20}) hugePng.replace(at, 4, std::string("\x00\x00\x4e\x20", 4));
    // 16384 * 16384 is 268,435,456 pixels, or 1 GiB of RGBA.
    std::string wideButFlatPng = goodPng;  // 16,384 x 16,384: each side allowed, the area not
    for (int at : {16, 20}) wideButFlatPng.replace(at, 4, std::string("\x00\x00\x40\x00", 4));
    std::string noise;
    // A fixed formula gives noise that is the same on every run, with bytes from 0 to 250: i = 0
    // gives 13, and i = 1 gives 7932 % 251 = 151.
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "<html>not found</html>"},
        {"png signature only", goodPng.substr(0, 8)},
        {"png cut in half", goodPng.substr(0, goodPng.size() / 2)},
        {"png header of a giant", hugePng},
        {"png header over the pixel budget", wideButFlatPng},
        {"jpeg cut short", goodJpeg.substr(0, 40)},
        {"jpeg marker then noise", std::string("\xff\xd8\xff\xe0", 4) + noise},
        {"gif header only", kTinyGif.substr(0, 13)},
        {"gif without image data", kTinyGif.substr(0, 19) + ";"},
        {"bmp (not a served format)", bmp(2, 2, pattern(2, 2))},
        {"noise", noise},
        {"png signature then noise", goodPng.substr(0, 8) + noise},
    };
    // Every case must give a null pointer rather than a partial image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bitmap::imageWithData(c.bytes), nullptr);
    }
}

TEST(BitmapTest, JpegWithAnOversizedHuffmanTableIsRefused) {
    std::string bytes = jpeg(8, 8, pattern(8, 8));
    // The search finds the first DHT marker. After it come a two-byte length and one byte of table
    // class and id, so the sixteen code counts start at offset 5.
    auto table = bytes.find("\xff\xc4");
    ASSERT_NE(table, std::string::npos);
    for (int i = 0; i < 16; ++i) bytes[table + 5 + i] = '\xff';  // 4,080 codes in one table
    EXPECT_EQ(Bitmap::imageWithData(bytes), nullptr);
    // The decoder takes fill bytes before the start marker too (a fuzzing find).
    EXPECT_EQ(Bitmap::imageWithData("\xff\xff" + bytes), nullptr);
    // The same fill bytes before an intact JPEG still decode, so the refusal above comes from the
    // table and not from the prefix.
    EXPECT_NE(Bitmap::imageWithData("\xff\xff" + jpeg(8, 8, pattern(8, 8))), nullptr);
    // The size probe refuses it as well, without decoding.
    EXPECT_EQ(Bitmap::sizeOfImageData(bytes), std::nullopt);
}

// The size from the header is the size the decoded image has, in points at the given scale.
TEST(BitmapTest, SizeFromTheHeaderMatchesTheDecodedImage) {
    // Covers each served format at scales 1 and 2, so the header probe must divide by the scale
    // exactly as decoding does.
    const std::string files[] = {png(12, 9, pattern(12, 9)), jpeg(16, 8, pattern(16, 8)), kTinyGif};
    for (const std::string& bytes : files) {
        for (float scale : {1.0f, 2.0f}) {
            auto image = Bitmap::imageWithData(bytes, scale);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(Bitmap::sizeOfImageData(bytes, scale), image->size());
        }
    }
    // A scale of 0 gives the pixel size, as if the scale were 1.
    EXPECT_EQ(Bitmap::sizeOfImageData(png(12, 9, pattern(12, 9)), 0), (Size{12, 9}));
    // Empty input, plain text, BMP and a PNG cut inside its header chunk all give no size.
    for (const std::string& bad :
         {std::string(), std::string("not an image"), bmp(4, 4, pattern(4, 4)),
          png(12, 9, pattern(12, 9)).substr(0, 20)}) {
        EXPECT_EQ(Bitmap::sizeOfImageData(bad), std::nullopt);
    }
}

TEST(BitmapTest, DamagedFilesNeverBreakTheDecoder) {
    auto smiley =
        FileManager::readFile(kalvani::testing::sourceDir() + "/resources/smileys/icon_lol.gif");
    ASSERT_TRUE(smiley);
    const std::string originals[] = {png(12, 9, pattern(12, 9)), jpeg(16, 16, pattern(16, 16)),
                                     kTinyGif, *smiley};
    std::mt19937 random(7);  // the same damage on every run
    for (const std::string& original : originals) {
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            // One to six hits per round, each overwriting a byte, flipping one bit or cutting the
            // file just after the chosen byte; a cut keeps at least one byte, so the modulo never
            // divides by zero.
            for (unsigned hits = 1 + random() % 6; hits > 0; --hits) {
                std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                    case 0:
                        bytes[at] = static_cast<char>(random());
                        break;
                    case 1:
                        bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8));
                        break;
                    default:
                        bytes.resize(at + 1);
                        break;
                }
            }
            auto image = Bitmap::imageWithData(bytes);  // an image or nothing; never a crash
            if (image) {
                // When damaged bytes still decode, the buffer must hold exactly four bytes per
                // pixel, so pixel reads stay inside it.
                ASSERT_EQ(image->rgba().size(),
                          static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4);
            }
        }
    }
}

TEST(BitmapTest, SidesAboveTheLimitAreRefused) {
    // One row of 16,385 opaque white pixels, one more than the widest side accepted; shrinking the
    // row to 16,384 then gives the widest image that decodes.
    std::vector<std::uint8_t> row(16385 * 4, 255);
    EXPECT_EQ(Bitmap::imageWithData(png(16385, 1, row)), nullptr);
    row.resize(16384 * 4);
    auto widest = Bitmap::imageWithData(png(16384, 1, row));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->pixelWidth(), 16384);

    // withPixels keeps the same side limit. It also refuses a buffer that is not width * height *
    // 4 bytes (15 instead of 16 for 2 x 2), an empty image and negative sides.
    EXPECT_EQ(Bitmap::withPixels(16385, 1, std::vector<std::uint8_t>(16385 * 4)), nullptr);
    EXPECT_EQ(Bitmap::withPixels(2, 2, std::vector<std::uint8_t>(15)), nullptr);
    EXPECT_EQ(Bitmap::withPixels(0, 0, {}), nullptr);
    EXPECT_EQ(Bitmap::withPixels(-1, -4, std::vector<std::uint8_t>(16)), nullptr);
}

TEST(BitmapTest, PngRoundTripKeepsEveryPixel) {
    std::vector<std::uint8_t> pixels = pattern(7, 5);
    // Index 3 is the alpha of pixel 0 and index 7 the alpha of pixel 1, so the round trip must
    // keep alpha values exactly as given.
    pixels[3] = 0;    // a transparent pixel
    pixels[7] = 128;  // and a half-transparent one
    auto image = Bitmap::withPixels(7, 5, pixels, 2);
    ASSERT_TRUE(image);
    std::string encoded = image->pngData();
    ASSERT_EQ(encoded.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto decoded = Bitmap::imageWithData(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgba(), pixels);
    EXPECT_EQ(decoded->scale(), 1);  // PNG bytes do not carry the scale
}

TEST(BitmapTest, ScaleGivesTheSizeInPoints) {
    auto image = Bitmap::withPixels(9, 4, pattern(9, 4), 2);
    ASSERT_TRUE(image);
    // Points are pixels divided by the scale: 9 / 2 = 4.5 and 4 / 2 = 2.
    EXPECT_EQ(image->size(), (Size{4.5f, 2}));
    EXPECT_EQ(image->scale(), 2);
    // 2 pixels at scale 3 make 2 / 3 of a point.
    EXPECT_EQ(Bitmap::imageWithData(png(2, 2, pattern(2, 2)), 3)->size(),
              (Size{2.0f / 3, 2.0f / 3}));
    // A scale of 0 or NaN falls back to 1.
    EXPECT_EQ(Bitmap::withPixels(2, 2, pattern(2, 2), 0)->scale(), 1);
    EXPECT_EQ(Bitmap::withPixels(2, 2, pattern(2, 2), NAN)->scale(), 1);
}

TEST(BitmapTest, PixelAccessOutsideIsTransparent) {
    auto image = Bitmap::withPixels(2, 2, pattern(2, 2));
    // At (1, 1) the pattern gives (1 * 10, 1 * 10, 1 + 1, 255).
    EXPECT_EQ(image->pixelAt(1, 1), (Rgba8{10, 10, 2, 255}));
    // Coordinates outside 0..width - 1 or 0..height - 1 give the default Rgba8, which is all zero.
    EXPECT_EQ(image->pixelAt(2, 0), Rgba8{});
    EXPECT_EQ(image->pixelAt(0, -1), Rgba8{});
}

TEST(BitmapTest, StretchableCapsAreKeptAndCut) {
    auto image = Bitmap::withPixels(21, 30, pattern(21, 30));
    const struct {
        int left, top;
        int expectedLeft, expectedTop;
    } cases[] = {
        {11, 15, 11, 15}, {20, 0, 20, 0},     {1, 1, 1, 1},   {0, 0, 0, 0},
        {21, 30, 20, 29}, {500, 500, 20, 29}, {-3, -1, 0, 0},
    };
    // Caps are clamped to 0..width - 1 and 0..height - 1, so on a 21 x 30 image caps of 21 and 30
    // become 20 and 29, negative caps become 0, and at least one column and one row are left to
    // stretch.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << ", " << c.top);
        auto stretchable = image->stretchableImageWithLeftCapWidth(c.left, c.top);
        EXPECT_EQ(stretchable->leftCapWidth(), c.expectedLeft);
        EXPECT_EQ(stretchable->topCapHeight(), c.expectedTop);
        EXPECT_EQ(stretchable->size(), image->size());
        EXPECT_EQ(&stretchable->rgba(), &image->rgba());  // pixels shared, not copied
    }
    EXPECT_FALSE(image->isStretchable());
    // A top cap alone is enough to make an image stretchable.
    EXPECT_TRUE(image->stretchableImageWithLeftCapWidth(0, 1)->isStretchable());
    // A scale-2 image: caps are points, so at most (41 - 1) / 2 points.
    auto retina = Bitmap::withPixels(41, 4, pattern(41, 4), 2);
    // 41 pixels at scale 2 are 20.5 points; the cap stops at (41 - 1) / 2 = 20, so 30 is cut to
    // 20.
    EXPECT_EQ(retina->stretchableImageWithLeftCapWidth(30, 0)->leftCapWidth(), 20);
}

TEST(BitmapTest, RedrawingAStretchableImageKeepsItsCaps) {
    auto image =
        Bitmap::withPixels(20, 20, pattern(20, 20))->stretchableImageWithLeftCapWidth(10, 10);
    // The 20 x 20 source has caps of 10, which leaves column 10 and row 10 to stretch, plus 9
    // right columns and 9 bottom rows as caps.
    auto bigger = image->redrawnAtSize({40, 30});
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->size(), (Size{40, 30}));
    EXPECT_FALSE(bigger->isStretchable());
    // Caps: the left 10 and right 9 columns, the top 10 and bottom 9 rows, pixel for pixel.
    auto sourceX = [](int x) { return x < 10 ? x : x >= 31 ? x - 20 : 10; };
    auto sourceY = [](int y) { return y < 10 ? y : y >= 21 ? y - 10 : 10; };
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Only corner pixels, which lie inside both a horizontal and a vertical cap, must
            // match exactly; edges and centre allow a difference of one in red and green.
            bool inCaps = (x < 10 || x >= 31) && (y < 10 || y >= 21);
            Rgba8 expected = image->pixelAt(sourceX(x), sourceY(y));
            Rgba8 actual = bigger->pixelAt(x, y);
            if (inCaps) {
                ASSERT_EQ(actual, expected) << x << ", " << y;
            } else {  // the stretched column and row repeat their source pixel
                ASSERT_NEAR(actual.r, expected.r, 1) << x << ", " << y;
                ASSERT_NEAR(actual.g, expected.g, 1) << x << ", " << y;
            }
        }
    }
}

TEST(BitmapTest, CapsShrinkInProportionWhenTheRectangleIsSmaller) {
    auto image =
        Bitmap::withPixels(20, 4, solid(20, 4, kRed))->stretchableImageWithLeftCapWidth(10, 0);
    // A left cap of 10 plus a right cap of 9 is more than the 10 target pixels, so both caps must
    // shrink; on a solid image the corners stay red.
    auto smaller = image->redrawnAtSize({10, 4});
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->pixelWidth(), 10);
    EXPECT_EQ(smaller->pixelAt(0, 0), kRed);
    EXPECT_EQ(smaller->pixelAt(9, 3), kRed);
}

TEST(BitmapTest, RedrawAtANewSize) {
    auto image = Bitmap::withPixels(200, 100, solid(200, 100, kBlue));
    auto half = image->redrawnAtSize({100, 50});
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), (Size{100, 50}));
    EXPECT_EQ(half->pixelAt(50, 25), kBlue);

    // A redraw at scale 2 keeps the point size and doubles the pixels: 100 points give 200 pixels.
    auto retina = image->redrawnAtSize({100, 50}, 2);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->size(), (Size{100, 50}));
    EXPECT_EQ(retina->pixelWidth(), 200);
    EXPECT_EQ(retina->scale(), 2);

    // Zero, negative, NaN and oversized target sizes give nothing; 20000 is above the 16,384 limit
    // on a side.
    EXPECT_EQ(image->redrawnAtSize({0, 50}), nullptr);
    EXPECT_EQ(image->redrawnAtSize({-5, 50}), nullptr);
    EXPECT_EQ(image->redrawnAtSize({NAN, 50}), nullptr);
    EXPECT_EQ(image->redrawnAtSize({20000, 1}), nullptr);
}

TEST(BitmapTest, DrawInRectDrawsIntoTheCurrentContext) {
    auto image = Bitmap::withPixels(2, 2, pattern(2, 2));
    image->drawInRect({0, 0, 4, 4});  // no current context: nothing happens
    auto context = std::make_shared<platform::graphics::GraphicsContext>(Size{10, 10});
    {
        // Scope makes the context current until the end of the block, and the context records the
        // draw as an operation for the test to compare.
        platform::graphics::GraphicsContext::Scope scope(context);
        image->drawInRect({1, 2, 3, 4});
    }
    ASSERT_EQ(context->operations().size(), 1u);
    // The recorded operation carries the rectangle and the same image pointer.
    EXPECT_EQ(context->operations()[0], platform::graphics::DrawOp::drawImage({1, 2, 3, 4}, image));
}

// Images looked up by name in a bundle of the test's own, on screens of scale 1 and 2.
class BitmapLookupTest : public kalvani::testing::ProcessFixture {
  protected:
    // Builds resources with a plain and an @2x icon, an image that exists only at @2x inside a
    // subfolder, a broken @2x file beside a good plain one, and a JPEG and a GIF.
    void SetUp() override {
        ProcessFixture::SetUp();
        root = container.path() + "/resources";
        FileManager::createDirectories(root + "/buttons");
        write("icon.png", png(4, 4, solid(4, 4, kRed)));
        write("icon@2x.png", png(8, 8, solid(8, 8, kBlue)));
        write("buttons/only2x@2x.png", png(6, 2, solid(6, 2, kBlue)));
        write("plain.png", png(3, 3, solid(3, 3, kRed)));
        write("photo.jpg", jpeg(8, 8, solid(8, 8, kRed)));
        write("broken@2x.png", "not a png");
        write("broken.png", png(2, 2, solid(2, 2, kRed)));
        write("smile.gif", kTinyGif);
        // The bundle must point here before any lookup, since imageNamed resolves names against
        // it.
        Bundle::main().setResourcePath(root);
    }

    void write(const std::string& name, const std::string& bytes) {
        // A failed ASSERT in a helper ends only this function, so a failed write is reported but
        // SetUp goes on.
        ASSERT_TRUE(FileManager::writeFileAtomically(root + "/" + name, bytes));
    }

    // The screen scale applies to the whole device, so each test sets 1 or 2 before looking
    // anything up.
    static void screenScale(float scale) {
        DeviceFacts facts;
        facts.screenScale = scale;
        Device::configure(facts);
    }

    kalvani::testing::TempContainer container;
    std::string root;
};

TEST_F(BitmapLookupTest, RetinaScreensPreferTheAt2xFile) {
    screenScale(2);
    const struct {
        const char* name;
        int pixelWidth;
        float scale;
    } cases[] = {
        {"icon", 8, 2},  {"icon.png", 8, 2},  {"icon@2x", 8, 2}, {"only2x", 6, 2},
        {"plain", 3, 1}, {"photo.jpg", 8, 1}, {"broken", 2, 1},  {"smile.gif", 2, 1},
    };
    // On a scale-2 screen an existing @2x file wins. Names without one, or whose @2x file does not
    // decode ("broken"), fall back to the plain file at scale 1. A name may carry its extension,
    // and "only2x" is found inside its subfolder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Bitmap::imageNamed(c.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->scale(), c.scale);
    }
    // The icon is 4 points wide either way.
    EXPECT_EQ(Bitmap::imageNamed("icon")->size(), (Size{4, 4}));
    // A named image is read once and shared.
    EXPECT_EQ(Bitmap::imageNamed("plain"), Bitmap::imageNamed("plain.png"));
}

// A named image is sized from its header and decodes its pixels on first use, once, from
// whichever thread uses them first; a file damaged past its header draws as transparent.
TEST_F(BitmapLookupTest, NamedImagesDecodeOnFirstUse) {
    screenScale(1);
    const std::string file = png(12, 9, pattern(12, 9));
    write("patterned.png", file);
    std::string damaged = png(5, 4, pattern(5, 4));
    // The offset is just past the IDAT chunk type, where the compressed pixel data begins;
    // overwriting up to eight bytes there, stopping at the string's end, leaves the header intact.
    const auto data = damaged.find("IDAT") + 4;
    for (std::size_t i = data; i < data + 8 && i < damaged.size(); ++i) damaged[i] = '\xff';
    write("damaged.png", damaged);
    // Direct decoding refuses the damaged file, so the checks below show imageNamed taking its
    // size from the header alone.
    ASSERT_EQ(Bitmap::imageWithData(damaged), nullptr);

    auto image = Bitmap::imageNamed("patterned");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{12, 9}));
    // name() keeps the file name with its extension.
    EXPECT_EQ(image->name(), "patterned.png");
    auto stretchable = image->stretchableImageWithLeftCapWidth(2, 2);
    const auto expected = Bitmap::imageWithData(file)->rgba();
    // Eight threads read rgba() at once, even ones through the image and odd ones through its
    // stretchable copy. Every thread must see the same buffer holding the decoded pattern, so the
    // pixels are decoded once and the copy shares them.
    std::vector<const std::vector<std::uint8_t>*> seen(8);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] { seen[i] = &(i % 2 ? stretchable : image)->rgba(); });
        }
        for (auto& thread : threads) thread.join();
    }
    for (const auto* pixels : seen) {
        EXPECT_EQ(pixels, seen[0]);
        EXPECT_EQ(*pixels, expected);
    }

    auto broken = Bitmap::imageNamed("damaged");
    ASSERT_TRUE(broken);
    // The size still comes from the header, while the pixels are a full transparent buffer of 5 *
    // 4 * 4 = 80 bytes.
    EXPECT_EQ(broken->size(), (Size{5, 4}));
    EXPECT_EQ(broken->pixelAt(2, 2), (Rgba8{}));
    EXPECT_EQ(broken->rgba().size(), 5u * 4 * 4);
}

TEST_F(BitmapLookupTest, OrdinaryScreensPreferThePlainFile) {
    screenScale(1);
    // On a scale-1 screen the plain red icon is chosen over the blue @2x one.
    EXPECT_EQ(Bitmap::imageNamed("icon")->pixelAt(0, 0), kRed);
    EXPECT_EQ(Bitmap::imageNamed("icon")->scale(), 1);
    auto only = Bitmap::imageNamed("only2x");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->scale(), 2);
    // With no plain file, the @2x file is used at scale 2: 6 x 2 pixels make 3 x 1 points.
    EXPECT_EQ(only->size(), (Size{3, 1}));
}

TEST_F(BitmapLookupTest, MissingNamesGiveNothing) {
    screenScale(2);
    // Names must resolve inside the bundle: a wrong extension, a folder part, a path out of the
    // folder, an empty name and "." all give nothing.
    for (const char* name :
         {"", "missing", "icon.gif", "buttons/only2x", "../resources/icon", "."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Bitmap::imageNamed(name), nullptr);
    }
}

TEST_F(BitmapLookupTest, FilesByPath) {
    screenScale(2);
    // On a scale-2 screen a path to icon.png gives scale 2, the scale of its @2x sibling, while
    // plain.png (no sibling) and broken.png (an undecodable sibling) stay at 1.
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root + "/icon.png")->scale(), 2);
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root + "/icon@2x.png")->scale(), 2);
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root + "/plain.png")->scale(), 1);
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root + "/broken.png")->scale(), 1);
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root + "/missing.png"), nullptr);
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(root), nullptr);  // a folder
    EXPECT_EQ(Bitmap::imageWithContentsOfFile(""), nullptr);
}

TEST_F(BitmapLookupTest, FilesByPathOnAnOrdinaryScreen) {
    screenScale(1);
    // On a scale-1 screen the plain file is read as it is: red, at scale 1.
    auto icon = Bitmap::imageWithContentsOfFile(root + "/icon.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 1);
    EXPECT_EQ(icon->pixelAt(0, 0), kRed);
}

}  // namespace
