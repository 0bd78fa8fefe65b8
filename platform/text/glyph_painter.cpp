#include "platform/text/glyph_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/foundation/ascii_text.h"
#include "platform/foundation/file_manager.h"
#include "platform/text/text_metrics.h"
#include "platform/text/utf8_codec.h"

// One translation unit compiles stb_truetype, with internal linkage.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace platform::text {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

enum Family { Sans, Serif, Mono, kFamilies };
enum Style { Regular, Bold, Italic, BoldItalic, kStyles };

// The faces to try for each family and style, best first: the condensed faces are those whose
// widths layout measures with (font_advances.cpp); the wide ones only stand in for them.
const std::array<std::array<std::vector<const char*>, kStyles>, kFamilies>& faceFiles() {
    static const std::array<std::array<std::vector<const char*>, kStyles>, kFamilies> files{{
        {{{"DejaVuSansCondensed.ttf", "DejaVuSans.ttf"},
          {"DejaVuSansCondensed-Bold.ttf", "DejaVuSans-Bold.ttf"},
          {"DejaVuSansCondensed-Oblique.ttf", "DejaVuSans-Oblique.ttf"},
          {"DejaVuSansCondensed-BoldOblique.ttf", "DejaVuSans-BoldOblique.ttf"}}},
        {{{"DejaVuSerifCondensed.ttf", "DejaVuSerif.ttf"},
          {"DejaVuSerifCondensed-Bold.ttf", "DejaVuSerif-Bold.ttf"},
          {"DejaVuSerifCondensed-Italic.ttf", "DejaVuSerif-Italic.ttf"},
          {"DejaVuSerifCondensed-BoldItalic.ttf", "DejaVuSerif-BoldItalic.ttf"}}},
        {{{"DejaVuSansMono.ttf"},
          {"DejaVuSansMono-Bold.ttf"},
          {"DejaVuSansMono-Oblique.ttf"},
          {"DejaVuSansMono-BoldOblique.ttf"}}},
    }};
    return files;
}

struct Face {
    std::string data;
    stbtt_fontinfo info{};
};

// The family and weight of the face whose widths layout measured with.
Family familyOf(FontFace face) {
    switch (face) {
        case FontFace::Serif:
        case FontFace::SerifBold:
            return Serif;
        case FontFace::Mono:
        case FontFace::MonoBold:
            return Mono;
        default:
            return Sans;
    }
}
using ascii::lower;

bool boldFace(FontFace face) {
    return face == FontFace::SansBold || face == FontFace::SerifBold || face == FontFace::MonoBold;
}

// Coverage blended into an RGBA buffer (straight alpha) in one colour.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    graphics::Color color;

    Canvas(int w, int h, graphics::Color c)
        : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0), color(c) {}

    void blend(int x, int y, std::uint8_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0) return;
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        const float a = color.a * coverage / 255.0f;
        const float old = p[3] / 255.0f;
        const float out = a + old * (1 - a);
        if (out <= 0) return;
        const auto mix = [&](std::uint8_t existing, float value) {
            const float v = (value * a + existing / 255.0f * old * (1 - a)) / out;
            return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        };
        p[0] = mix(p[0], color.r);
        p[1] = mix(p[1], color.g);
        p[2] = mix(p[2], color.b);
        p[3] = static_cast<std::uint8_t>(std::clamp(out, 0.0f, 1.0f) * 255 + 0.5f);
    }
};

}  // namespace

struct GlyphPainter::Impl {
    std::once_flag loaded;
    std::array<std::array<std::unique_ptr<Face>, kStyles>, kFamilies> faces;

    void load() {
        std::call_once(loaded, [this] { readFaces(); });
    }

    void readFaces() {
        for (int family = 0; family < kFamilies; ++family) {
            for (int style = 0; style < kStyles; ++style) {
                for (const char* file : faceFiles()[family][style]) {
                    auto bytes = FileManager::readFile(std::string(kFontFolder) + file);
                    if (!bytes) continue;
                    auto face = std::make_unique<Face>();
                    face->data = std::move(*bytes);
                    const auto* data = reinterpret_cast<const unsigned char*>(face->data.data());
                    if (!stbtt_InitFont(&face->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
                        continue;
                    faces[family][style] = std::move(face);
                    break;
                }
            }
        }
    }

    const Face* face(Family family, bool bold, bool italic) {
        load();
        const int style = bold ? (italic ? BoldItalic : Bold) : (italic ? Italic : Regular);
        for (const auto* candidate :
             {faces[family][style].get(), faces[family][bold ? Bold : Regular].get(),
              faces[family][Regular].get(), faces[Sans][style].get(), faces[Sans][Regular].get()}) {
            if (candidate) return candidate;
        }
        return nullptr;
    }

    // The width of a line in pixels at `scale` (stb's pixels per font unit).
    static float measure(const Face& face, std::string_view text, float scale) {
        float width = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            const char32_t c = utf8::next(text, pos);
            const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(c));
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &bearing);
            width += advance * scale;
        }
        return width;
    }

    // Draws one line with its baseline at `baseline`, from `x`, `xScale` times as wide as high
    // (for a canvas whose pixels are not square): blit(left, top, width, height, coverage) for
    // each glyph that reaches the columns [minX, maxX), at most maxGlyphs of them. Each glyph
    // starts where the one before it started plus step(c, glyph, previous glyph) pixels.
    template <class Step, class Blit>
    static void drawLine(const Face& face, std::string_view text, float scale, float xScale,
                         float x, float baseline, int minX, int maxX, std::size_t maxGlyphs,
                         Step&& step, Blit&& blit) {
        int previous = 0;
        std::size_t drawn = 0;
        std::vector<unsigned char> bitmap;
        for (std::size_t pos = 0; pos < text.size() && drawn < maxGlyphs;) {
            const char32_t c = utf8::next(text, pos);
            const int glyph = stbtt_FindGlyphIndex(&face.info, static_cast<int>(c));
            const float shift = x - std::floor(x);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(&face.info, glyph, scale * xScale, scale, shift, 0, &x0,
                                            &y0, &x1, &y1);
            const int w = x1 - x0, h = y1 - y0;
            const int left = static_cast<int>(std::floor(x)) + x0;
            if (left >= maxX) break;  // the rest of the line is further right
            if (w > 0 && h > 0 && w < 4096 && h < 4096 && left + w > minX) {
                bitmap.assign(static_cast<std::size_t>(w) * h, 0);
                stbtt_MakeGlyphBitmapSubpixel(&face.info, bitmap.data(), w, h, w, scale * xScale,
                                              scale, shift, 0, glyph);
                blit(left, static_cast<int>(std::lround(baseline)) + y0, w, h, bitmap.data());
                ++drawn;
            }
            x += step(c, glyph, previous);
            previous = glyph;
        }
    }
};

GlyphPainter& GlyphPainter::shared() {
    static GlyphPainter painter;
    return painter;
}

GlyphPainter::GlyphPainter() : impl_(std::make_unique<Impl>()) {}
GlyphPainter::~GlyphPainter() = default;

bool GlyphPainter::available() {
    return impl_->face(Sans, false, false) != nullptr;
}

void GlyphPainter::install() {
    graphics::setTextPainter(&shared());
}

void GlyphPainter::paintText(const graphics::DrawOp& op, graphics::TextCanvas& canvas) {
    const graphics::Font& font = op.font;
    const auto metrics = FontMetrics::forFont(font);
    const Face* face = impl_->face(familyOf(metrics.face), boldFace(metrics.face), font.isItalic());
    const graphics::Rect device = canvas.deviceRect();
    const float sx = canvas.scaleX(), sy = canvas.scaleY();
    const auto visible = canvas.visible();
    if (!face || op.text.empty() || visible.isEmpty() || !(sx > 0) || !(sy > 0) ||
        !(op.rect.width() > 0))
        return;
    if (metrics.lineHeight <= 0) return;
    // The rectangle limits the lines as it does for a label; at least one line shows.
    const auto layout =
        layoutText(op.text, metrics, op.rect.size, op.lineBreakMode, /*numberOfLines=*/0);
    if (layout.lines.empty()) return;
    // The text's pixels: from the rectangle's corner, as wide as the rectangle and as high as
    // its lines (or the rectangle, when that is higher).
    const double height = std::max(static_cast<double>(op.rect.height()),
                                   static_cast<double>(layout.lines.size()) * metrics.lineHeight);
    const double originX = std::round(device.minX()), originY = std::round(device.minY());
    const double pixelWidth = std::ceil(static_cast<double>(op.rect.width()) * sx);
    const double pixelHeight = std::ceil(height * sy);
    const int minX = static_cast<int>(std::max<double>(visible.left, originX));
    const int maxX = static_cast<int>(std::min<double>(visible.right, originX + pixelWidth));
    const int minY = static_cast<int>(std::max<double>(visible.top, originY));
    const int maxY = static_cast<int>(std::min<double>(visible.bottom, originY + pixelHeight));
    if (maxX <= minX || maxY <= minY) return;
    // A line holds as many glyphs as it has width for, except zero-width marks; no more than a
    // few per pixel column can show.
    const std::size_t maxGlyphs = static_cast<std::size_t>(maxX - minX) * 4 + 64;

    const float fontScale = stbtt_ScaleForMappingEmToPixels(&face->info, metrics.size * sy);
    const float stretch = sx / sy;
    const double linePixels = static_cast<double>(metrics.lineHeight) * sy;
    const auto blit = [&](int left, int top, int w, int h, const unsigned char* coverage) {
        for (int row = 0; row < h; ++row) {
            const int y = top + row;
            if (y < minY || y >= maxY) continue;
            const int from = std::max(left, minX), to = std::min(left + w, maxX);
            if (to > from) canvas.blendRow(from, y, coverage + row * w + (from - left), to - from);
        }
    };
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        // A line's glyphs stay within the line above and below it.
        const double lineTop = originY + static_cast<double>(i) * linePixels;
        if (lineTop + 2 * linePixels <= minY) continue;
        if (lineTop - linePixels >= maxY) break;
        const auto& line = layout.lines[i];
        std::string shown(op.text.substr(line.begin, line.end - line.begin));
        if (line.truncated) shown += "…";
        // Each glyph starts at the x that layout gave its character, so the line is exactly as
        // wide as layout measured it.
        const float drawnWidth = static_cast<float>(line.width) * sx;
        float x = 0;
        if (op.alignment == graphics::TextAlignment::Center)
            x = (static_cast<float>(pixelWidth) - drawnWidth) / 2;
        else if (op.alignment == graphics::TextAlignment::Right)
            x = static_cast<float>(pixelWidth) - drawnWidth;
        const float baseline = static_cast<float>(
            originY + (static_cast<double>(i) * metrics.lineHeight + metrics.ascent) * sy);
        Impl::drawLine(
            *face, shown, fontScale, stretch, static_cast<float>(originX) + std::max(0.0f, x),
            baseline, minX, maxX, maxGlyphs,
            [&](char32_t c, int, int) {
                return static_cast<float>(characterWidth(c, metrics) * sx);
            },
            blit);
    }
}

graphics::BitmapPtr GlyphPainter::paintLabel(std::string_view text, float pointSize, bool bold,
                                             graphics::Color color, float scale) {
    const Face* face = impl_->face(Sans, bold, false);
    if (!face || text.empty() || !(scale > 0) || !(pointSize > 0)) return nullptr;
    const float pixels = pointSize * scale;
    const float fontScale = stbtt_ScaleForMappingEmToPixels(&face->info, pixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    const int width = static_cast<int>(std::ceil(Impl::measure(*face, text, fontScale))) + 1;
    const int height = static_cast<int>(std::ceil((ascent - descent) * fontScale)) + 1;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    Canvas canvas(width, height, color);
    const auto step = [&](char32_t, int glyph, int) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&face->info, glyph, &advance, &bearing);
        return advance * fontScale;
    };
    Impl::drawLine(*face, text, fontScale, 1, 0, ascent * fontScale, 0, width, text.size(), step,
                   [&](int left, int top, int w, int h, const unsigned char* coverage) {
                       for (int row = 0; row < h; ++row)
                           for (int col = 0; col < w; ++col)
                               canvas.blend(left + col, top + row, coverage[row * w + col]);
                   });
    return graphics::Bitmap::withPixels(width, height, std::move(canvas.rgba), scale);
}

}  // namespace platform::text
