/*
 * Tests Font: the name, family and bold or italic flags reported by system and named fonts, how
 * invalid sizes fall back, and how fonts compare.
 */
#include "platform/graphics/font.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::graphics::Font;

// The family is the part of the name before the hyphen. Suffixes such as Bold, Oblique and
// BoldItalic set the flags, while Light sets neither, and an empty name falls back to the system
// font, Helvetica.
TEST(FontTest, NamesGiveFamilyAndStyle) {
    const struct {
        Font font;
        std::string name, family;
        bool bold, italic;
    } cases[] = {
        {Font::systemFont(14), "Helvetica", "Helvetica", false, false},
        {Font::boldSystemFont(20), "Helvetica-Bold", "Helvetica", true, false},
        {Font::italicSystemFont(12), "Helvetica-Oblique", "Helvetica", false, true},
        {Font::fontWithName("Georgia", 17), "Georgia", "Georgia", false, false},
        {Font::fontWithName("Georgia-Bold", 17), "Georgia-Bold", "Georgia", true, false},
        {Font::fontWithName("Georgia-BoldItalic", 17), "Georgia-BoldItalic", "Georgia", true, true},
        {Font::fontWithName("Helvetica-Light", 17), "Helvetica-Light", "Helvetica", false, false},
        {Font::fontWithName("", 17), "Helvetica", "Helvetica", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font.fontName(), c.name);
        EXPECT_EQ(c.font.familyName(), c.family);
        EXPECT_EQ(c.font.isBold(), c.bold);
        EXPECT_EQ(c.font.isItalic(), c.italic);
    }
}

TEST(FontTest, SizesAndEquality) {
    EXPECT_EQ(Font::boldSystemFont(20).pointSize(), 20);
    // A zero, negative or NaN size falls back to 12 points, the same size a default-built Font
    // has.
    EXPECT_EQ(Font::systemFont(0).pointSize(), 12);
    EXPECT_EQ(Font::systemFont(-3).pointSize(), 12);
    EXPECT_EQ(Font::systemFont(NAN).pointSize(), 12);
    // fontWithSize keeps the name and changes only the size, while a bold and a regular font of
    // one size still compare unequal.
    EXPECT_EQ(Font::systemFont(13).fontWithSize(20), Font::systemFont(20));
    EXPECT_EQ(Font::fontWithName("Georgia-Bold", 17).fontWithSize(9).fontName(), "Georgia-Bold");
    EXPECT_NE(Font::systemFont(13), Font::boldSystemFont(13));
    EXPECT_EQ(Font(), Font::systemFont(12));
}

}  // namespace
