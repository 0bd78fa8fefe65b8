#include "platform/text/text_metrics.h"

#include "platform/foundation/ascii_text.h"
#include "platform/text/font_advances.h"
#include "platform/text/utf8_codec.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::text {

namespace {

// One metric family of the model. See docs/text-metrics.md.
struct FamilyMetrics {
    double advanceFactor;  // narrow-character width / font size
    double lineFactor;     // line height / font size, rounded up
    double boldExtra;      // added to the advance factor of a bold face
    FontFace face;         // the face that draws it (regular; the bold face follows it)
};

constexpr FamilyMetrics kHelvetica{0.50, 1.20, 0.05, FontFace::Sans};
constexpr FamilyMetrics kGeorgia{0.52, 1.14, 0.05, FontFace::Serif};
constexpr FamilyMetrics kTimes{0.45, 1.15, 0.05, FontFace::Serif};
constexpr FamilyMetrics kCourier{0.60, 1.15, 0.00, FontFace::Mono};

constexpr double kAscentShare = 0.8;
// Products such as 10 x 1.2 come out a hair above the whole number; they must not round up.
constexpr double kRoundingSlack = 1e-6;

constexpr char32_t kEllipsis = 0x2026;

// Whether text `measured` wide fits in `width`. Widths arrive as single-precision points: a
// width that was itself measured here (a styled text's fragment, say) is stored rounded to a
// float and may come back a hair below the measure, which must not wrap its last character.
bool withinWidth(double measured, double width) {
    return measured <= width + std::max(kRoundingSlack, std::abs(width) * 1e-6);
}

std::string_view trimQuotesAndSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\''))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\''))
        s.remove_suffix(1);
    return s;
}

const FamilyMetrics* knownFamily(std::string_view name) {
    static constexpr std::pair<std::string_view, const FamilyMetrics*> kFamilies[] = {
        {"helvetica", &kHelvetica},
        {"helvetica neue", &kHelvetica},
        {"helveticaneue", &kHelvetica},
        {"arial", &kHelvetica},
        {"system", &kHelvetica},
        {"sans-serif", &kHelvetica},
        {"georgia", &kGeorgia},
        {"times", &kTimes},
        {"times new roman", &kTimes},
        {"timesnewroman", &kTimes},
        {"serif", &kTimes},
        {"courier", &kCourier},
        {"courier new", &kCourier},
        {"couriernew", &kCourier},
        {"monospace", &kCourier},
        {"menlo", &kCourier},
        {"monaco", &kCourier},
    };
    for (const auto& [known, metrics] : kFamilies)
        if (name == known) return metrics;
    return nullptr;
}

// A code point with its byte range.
struct CodePoint {
    char32_t c;
    size_t begin;
    size_t end;
};

// Reads code points one by one.
class Reader {
  public:
    explicit Reader(std::string_view text, size_t pos = 0) : text_(text), pos_(pos) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    size_t pos() const { return pos_; }
    CodePoint next() {
        const size_t begin = pos_;
        const char32_t c = utf8::next(text_, pos_);
        return {c, begin, pos_};
    }
    CodePoint peek() const {
        Reader copy = *this;
        return copy.next();
    }

  private:
    std::string_view text_;
    size_t pos_;
};

// The wrapped lines of one hard line (the text between two line breaks).
class LineWrapper {
  public:
    LineWrapper(std::string_view text, const FontMetrics& metrics, double width, bool characterWrap,
                std::vector<TextLine>& out)
        : text_(text), metrics_(metrics), width_(width), characterWrap_(characterWrap), out_(out) {}

    void wrap(size_t begin, size_t end) {
        lineBegin_ = contentEnd_ = begin;
        contentWidth_ = pendingWidth_ = 0;
        hasContent_ = false;
        Reader reader(text_.substr(0, end), begin);
        while (!reader.atEnd()) {
            const CodePoint cp = reader.peek();
            if (isBreakingSpace(cp.c)) {
                reader.next();
                pendingWidth_ += characterWidth(cp.c, metrics_);
                continue;
            }
            // A word: the characters up to the next space (or, in character wrap, one
            // character with its zero-width followers).
            const size_t wordBegin = cp.begin;
            double width = 0;
            do {
                const CodePoint c = reader.next();
                width += characterWidth(c.c, metrics_);
                if (characterWrap_ && !reader.atEnd()) {
                    const CodePoint after = reader.peek();
                    if (characterWidthUnits(after.c) != 0 || isBreakingSpace(after.c)) break;
                }
            } while (!reader.atEnd() && !isBreakingSpace(reader.peek().c));
            placeWord(wordBegin, reader.pos(), width);
        }
        emitLine();
    }

  private:
    bool fits(double width) const { return withinWidth(width, width_); }

    void placeWord(size_t begin, size_t end, double width) {
        if (!hasContent_) {
            // Spaces at the start of a line (only after a line break) count.
            if (fits(pendingWidth_ + width)) {
                append(end, pendingWidth_ + width);
                return;
            }
        } else if (fits(contentWidth_ + pendingWidth_ + width)) {
            append(end, pendingWidth_ + width);
            return;
        } else {
            // Wrap: the spaces before the word hang at the end of this line.
            emitLine();
            startLine(begin);
            if (fits(width)) {
                append(end, width);
                return;
            }
        }
        breakWord(begin, end);
    }

    // Places a word that is wider than the line, character by character; each line takes at
    // least one character.
    void breakWord(size_t begin, size_t end) {
        Reader reader(text_.substr(0, end), begin);
        while (!reader.atEnd()) {
            const CodePoint cp = reader.next();
            const double width = characterWidth(cp.c, metrics_);
            size_t clusterEnd = cp.end;
            while (!reader.atEnd() && characterWidthUnits(reader.peek().c) == 0) {
                clusterEnd = reader.next().end;
            }
            if (hasContent_ && !fits(contentWidth_ + pendingWidth_ + width)) {
                emitLine();
                startLine(cp.begin);
            }
            append(clusterEnd, pendingWidth_ + width);
        }
    }

    void append(size_t end, double width) {
        contentWidth_ += width;
        contentEnd_ = end;
        pendingWidth_ = 0;
        hasContent_ = true;
    }

    void startLine(size_t begin) {
        lineBegin_ = contentEnd_ = begin;
        contentWidth_ = pendingWidth_ = 0;
        hasContent_ = false;
    }

    void emitLine() {
        TextLine line;
        line.begin = lineBegin_;
        line.end = hasContent_ ? contentEnd_ : lineBegin_;
        line.width = contentWidth_;
        out_.push_back(line);
    }

    std::string_view text_;
    FontMetrics metrics_;
    double width_;
    bool characterWrap_;
    std::vector<TextLine>& out_;

    size_t lineBegin_ = 0;
    size_t contentEnd_ = 0;
    double contentWidth_ = 0;
    double pendingWidth_ = 0;
    bool hasContent_ = false;
};

bool truncates(graphics::LineBreakMode mode) {
    return mode == graphics::LineBreakMode::HeadTruncation ||
           mode == graphics::LineBreakMode::TailTruncation ||
           mode == graphics::LineBreakMode::MiddleTruncation;
}

// The end of the hard line that holds `pos`.
size_t hardLineEnd(std::string_view text, size_t pos) {
    Reader reader(text, pos);
    while (!reader.atEnd()) {
        const CodePoint cp = reader.next();
        if (isLineBreakCharacter(cp.c)) return cp.begin;
    }
    return text.size();
}

// Turns `line` into the last line shown before left-out text: as much of the text from its
// start to the end of its hard line as fits together with an ellipsis.
void truncateLine(std::string_view text, TextLine& line, const FontMetrics& metrics, double width) {
    const size_t end = hardLineEnd(text, line.begin);
    Reader reader(text.substr(0, end), line.begin);
    const double ellipsis = characterWidth(kEllipsis, metrics);
    double used = 0;
    size_t keptEnd = line.begin;
    double kept = 0;
    while (!reader.atEnd()) {
        const CodePoint cp = reader.next();
        used += characterWidth(cp.c, metrics);
        if (!withinWidth(used + ellipsis, width)) {
            // A zero-width follower stays with its character.
            if (characterWidthUnits(cp.c) != 0) break;
        }
        if (!isBreakingSpace(cp.c)) {
            keptEnd = cp.end;
            kept = used;
        }
    }
    line.end = keptEnd;
    line.width = kept + ellipsis;
    line.truncated = true;
}

}  // namespace

FontMetrics FontMetrics::forFamily(std::string_view family, float size, bool bold) {
    FontMetrics metrics;
    if (!std::isfinite(size) || size <= 0) return metrics;

    std::string name = ascii::lower(trimQuotesAndSpaces(family));
    const FamilyMetrics* known = knownFamily(name);
    if (known == nullptr) {
        const size_t dash = name.find('-');
        if (dash != std::string::npos) {
            if (name.find("bold", dash) != std::string::npos) bold = true;
            name.resize(dash);
            known = knownFamily(name);
        }
    }
    const FamilyMetrics& f = known != nullptr ? *known : kHelvetica;

    metrics.size = size;
    metrics.lineHeight = static_cast<float>(std::ceil(size * f.lineFactor - kRoundingSlack));
    metrics.ascent = static_cast<float>(std::round(metrics.lineHeight * kAscentShare));
    metrics.advance = size * (f.advanceFactor + (bold ? f.boldExtra : 0.0));
    metrics.face = bold ? static_cast<FontFace>(static_cast<int>(f.face) + 1) : f.face;
    return metrics;
}

double characterWidth(char32_t c, const FontMetrics& metrics) {
    if (c == '\t') c = ' ';
    const int units = characterWidthUnits(c);
    if (units == 1) {
        const int advance = fontAdvance(metrics.face, c);
        if (advance > 0) return static_cast<double>(metrics.size) * advance / fontUnitsPerEm();
    }
    return units * metrics.advance;
}

int characterWidthUnits(char32_t c) {
    if (c < 0x20) return c == '\t' ? 1 : 0;
    if (c < 0x7F) return 1;
    if (c < 0xA0) return 0;  // DEL and the C1 controls
    if (c < 0x300) return c == 0xAD ? 0 : 1;
    if (c >= 0x400 && c <= 0x482) return 1;  // Cyrillic letters
    const auto cp = static_cast<UChar32>(c);
    const int type = u_charType(cp);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR ||
        type == U_CONTROL_CHAR)
        return 0;
    if (u_hasBinaryProperty(cp, UCHAR_VARIATION_SELECTOR)) return 0;
    if (u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION)) return 2;
    const int width = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return 2;
    return 1;
}

bool isLineBreakCharacter(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool isBreakingSpace(char32_t c) {
    return c == ' ' || c == '\t';
}

size_t textWidthUnits(std::string_view utf8) {
    size_t units = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++units;
            ++pos;
            continue;
        }
        const char32_t c = utf8::next(utf8, pos);
        if (!isLineBreakCharacter(c)) units += static_cast<size_t>(characterWidthUnits(c));
    }
    return units;
}

double textWidth(std::string_view utf8, const FontMetrics& metrics) {
    double width = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = utf8::next(utf8, pos);
        if (!isLineBreakCharacter(c)) width += characterWidth(c, metrics);
    }
    return width;
}

TextLayout layoutText(std::string_view utf8, const FontMetrics& metrics,
                      graphics::Size constrainedToSize, graphics::LineBreakMode mode,
                      int numberOfLines) {
    TextLayout layout;
    if (utf8.empty()) return layout;

    // NaN and negative widths hold one character per line; an infinite one never wraps.
    double width = constrainedToSize.width;
    if (!(width > 0)) width = 0;
    const bool characterWrap = mode == graphics::LineBreakMode::CharacterWrap;

    // The hard lines, each wrapped.
    LineWrapper wrapper(utf8, metrics, width, characterWrap, layout.lines);
    size_t lineBegin = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t at = pos;
        const char32_t c = utf8::next(utf8, pos);
        if (!isLineBreakCharacter(c)) continue;
        wrapper.wrap(lineBegin, at);
        if (c == '\r' && pos < utf8.size() && utf8[pos] == '\n') ++pos;
        lineBegin = pos;
    }
    wrapper.wrap(lineBegin, utf8.size());

    // The lines that are shown.
    size_t limit = layout.lines.size();
    if (numberOfLines > 0) limit = std::min(limit, static_cast<size_t>(numberOfLines));
    const double height = constrainedToSize.height;
    if (metrics.lineHeight > 0 && height < 1e9) {
        const double fitting = std::floor(std::max(0.0, height) / metrics.lineHeight);
        limit = std::min(limit, std::max<size_t>(1, static_cast<size_t>(fitting)));
    }
    if (limit < layout.lines.size()) {
        layout.lines.resize(limit);
        if (truncates(mode)) truncateLine(utf8, layout.lines.back(), metrics, width);
    }

    double widest = 0;
    for (const TextLine& line : layout.lines) widest = std::max(widest, line.width);
    double shownWidth = std::ceil(widest - kRoundingSlack);
    if (width > 0 && std::isfinite(width)) shownWidth = std::min(shownWidth, width);
    layout.size.width = static_cast<float>(std::max(0.0, shownWidth));
    layout.size.height = static_cast<float>(layout.lines.size()) * metrics.lineHeight;
    return layout;
}

graphics::Size sizeWithFont(std::string_view utf8, const FontMetrics& metrics,
                            graphics::Size constrainedToSize, graphics::LineBreakMode mode,
                            int numberOfLines) {
    return layoutText(utf8, metrics, constrainedToSize, mode, numberOfLines).size;
}

}  // namespace platform::text
