/*
 * Builds fonts from a name and a size. The constructor splits the name at its first dash into a
 * family and a style, and sets bold and italic by searching the style for keywords. The factory
 * functions and fontWithSize pass every size through the same check, so a stored size is always
 * positive and finite.
 */
#include "platform/graphics/font.h"

#include <cmath>
#include <utility>

namespace platform::graphics {

namespace {

constexpr float kDefaultSize = 12;
constexpr const char* kSystemFamily = "Helvetica";

float validSize(float size) {
    return std::isfinite(size) && size > 0 ? size : kDefaultSize;
}

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

}  // namespace

Font::Font() : Font(kSystemFamily, kDefaultSize) {}

Font::Font(std::string name, float size) : fontName_(std::move(name)), pointSize_(validSize(size)) {
    auto dash = fontName_.find('-');
    // With no dash, find gives npos and substr takes the whole name, so "Georgia" is its own
    // family and is neither bold nor italic.
    familyName_ = fontName_.substr(0, dash);
    if (dash != std::string::npos) {
        std::string style = fontName_.substr(dash + 1);
        // A substring search, so "SemiBold" and "BoldItalic" both count as bold.
        bold_ = contains(style, "Bold");
        italic_ = contains(style, "Italic") || contains(style, "Oblique");
    }
}

Font Font::systemFont(float size) {
    return Font(kSystemFamily, size);
}

Font Font::boldSystemFont(float size) {
    return Font(std::string(kSystemFamily) + "-Bold", size);
}

Font Font::italicSystemFont(float size) {
    return Font(std::string(kSystemFamily) + "-Oblique", size);
}

Font Font::fontWithName(const std::string& name, float size) {
    return name.empty() ? systemFont(size) : Font(name, size);
}

Font Font::fontWithSize(float size) const {
    Font font = *this;
    font.pointSize_ = validSize(size);
    return font;
}

}  // namespace platform::graphics
