#include "platform/graphics/image_codec.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo_site/demo_site.h"
#include "platform/foundation/bundle.h"

namespace {

namespace codec = platform::graphics::codec;

std::string grey(int width, int height) {
    const std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    return codec::encodePng(pixels.data(), width, height);
}

void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

class ImageCodecTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::Bundle::main().clearInfoOverrides(); }
};

// The demo site's huge image: a real PNG of 10000 x 10000 pixels in a few hundred kilobytes,
// which would decode to 400 MB of pixels.
TEST_F(ImageCodecTest, AnImageDeclaredLargerThanThePixelLimitIsRefused) {
    demo::DemoSite site;
    site.start();
    site.setFault("/previews/140/iphone.jpg", demo::Fault(demo::FaultKind::HugeImage));
    auto answer = httplib::Client(site.baseUrl()).Get("/previews/140/iphone.jpg");
    ASSERT_TRUE(answer);
    ASSERT_LT(answer->body.size(), 500'000u);
    EXPECT_FALSE(codec::decode(answer->body).has_value());
    EXPECT_FALSE(codec::probe(answer->body).has_value());
}

TEST_F(ImageCodecTest, ThePixelLimitIsTheBundlesSetting) {
    const std::string image = grey(40, 30);
    EXPECT_EQ(codec::maxDecodePixels(), codec::kDefaultDecodePixels);
    ASSERT_TRUE(codec::decode(image).has_value());

    platform::Bundle::main().setInfoValue("maxImagePixels", "1199");
    EXPECT_EQ(codec::maxDecodePixels(), 1199);
    EXPECT_FALSE(codec::decode(image).has_value());
    EXPECT_FALSE(codec::probe(image).has_value());
    platform::Bundle::main().setInfoValue("maxImagePixels", "1200");
    const auto decoded = codec::decode(image);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 30);
    EXPECT_EQ(codec::probe(image), std::make_pair(40, 30));

    for (const char* bad : {"", "0", "-5", "many", "12x"}) {
        platform::Bundle::main().setInfoValue("maxImagePixels", bad);
        EXPECT_EQ(codec::maxDecodePixels(), codec::kDefaultDecodePixels) << bad;
    }
}

// A few bytes that claim a chunk of hundreds of megabytes: the decoder would reserve that much
// before it finds the bytes missing.
TEST_F(ImageCodecTest, APngChunkClaimingMoreBytesThanTheFileHoldsIsRefused) {
    const std::string good = grey(2, 2);
    ASSERT_TRUE(codec::decode(good).has_value());
    // The signature and the header chunk (8 + 25 bytes) of the good file, then a lying IDAT.
    std::string lying = good.substr(0, 33);
    appendBigEndian32(lying, 0x33000000);
    lying += "IDAT";
    lying += std::string(4000, '\x78');
    EXPECT_FALSE(codec::decode(lying).has_value());
    EXPECT_FALSE(codec::probe(lying).has_value());

    // A chunk that ends exactly at the end of the file is fine; one byte short is not.
    EXPECT_FALSE(codec::decode(good.substr(0, good.size() - 1)).has_value());
    EXPECT_FALSE(codec::probe(good.substr(0, good.size() - 1)).has_value());
}

}  // namespace
