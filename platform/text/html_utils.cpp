/*
 * Converts between HTML markup and plain strings: it decodes character references, escapes text
 * for HTML (byte for byte, or as pure ASCII with numeric references), reduces markup to one
 * paragraph of plain text, and turns line breaks into "<br />". decodeReferenceAt is the only
 * reference decoder. appendDecoded scans for "&" and calls it, and both decodeHtmlEntities and
 * PlainTextWriter go through appendDecoded. htmlToPlainText walks the markup one tag at a time. It
 * feeds the text between tags to PlainTextWriter, which collapses white space and decodes word by
 * word, and it calls separate() at the boundaries of block elements.
 */
#include "platform/text/html_utils.h"

#include "platform/foundation/ascii_text.h"
#include "platform/text/html_entities.h"
#include "platform/text/utf8_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace platform::text {

namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiAlnum(char c) {
    return isAsciiAlpha(c) || isAsciiDigit(c);
}

// Returns -1 for a non-hex character; the digit loop in decodeReferenceAt reads that as the end of
// the number.
int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What browsers make of numeric references to 0x80-0x9F (Windows-1252); 0 keeps the value.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Invalid values are rejected before mapping. A value of 0, a surrogate, or the cap 0x110000 left
// by the digit loop becomes U+FFFD. A value in 0x80-0x9F takes the table entry at value - 0x80
// when that entry is nonzero. Every other value is its own code point.
char32_t numericReferenceValue(uint32_t value) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return utf8::kReplacementCharacter;
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0)
        return kWindows1252[value - 0x80];
    return value;
}

// Longest name in the named-reference table is 31 characters.
constexpr size_t kMaxEntityNameLength = 32;

// If a character reference starts at text[pos] (an "&"), appends its characters to `out`,
// moves `pos` past it and returns true; otherwise leaves both alone.
bool decodeReferenceAt(std::string_view text, size_t& pos, std::string& out) {
    // i starts just after the "&". pos is changed only once a reference is confirmed, so a failed
    // attempt leaves the caller at the "&".
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const size_t digitsStart = i;
        uint32_t value = 0;
        const uint32_t cap = 0x110000;  // anything above U+10FFFF is equally invalid
        while (i < text.size()) {
            const int digit =
                hex ? hexValue(text[i]) : (isAsciiDigit(text[i]) ? text[i] - '0' : -1);
            if (digit < 0) break;
            // Clamping at every step keeps a long digit run such as "&#99999999999;" from
            // overflowing uint32_t. The value stays at the cap, which numericReferenceValue turns
            // into U+FFFD.
            value = std::min<uint32_t>(cap, value * (hex ? 16 : 10) + static_cast<uint32_t>(digit));
            ++i;
        }
        // "&#;" or "&#x;" has no digits, so it is not a reference and its "&" stays literal.
        if (i == digitsStart) return false;
        // The ";" is optional for numeric references: "&#65x" gives "A" followed by "x".
        if (i < text.size() && text[i] == ';') ++i;
        utf8::append(out, numericReferenceValue(value));
        pos = i;
        return true;
    }
    const size_t nameStart = i;
    while (i < text.size() && i - nameStart <= kMaxEntityNameLength && isAsciiAlnum(text[i])) ++i;
    // Named references need the ";": in "AT&T rocks" the scan stops at the space and fails.
    if (i == nameStart || i >= text.size() || text[i] != ';') return false;
    const HtmlEntity* entity = findHtmlEntity(text.substr(nameStart, i - nameStart));
    // An unknown name fails as a whole; no shorter prefix of it is tried.
    if (entity == nullptr) return false;
    out.append(entity->value);
    pos = i + 1;
    return true;
}

void appendDecoded(std::string_view text, std::string& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            return;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp;
        // On failure only the "&" is copied and the scan resumes after it, so "&&amp;" gives "&&".
        if (!decodeReferenceAt(text, pos, out)) {
            out.push_back('&');
            ++pos;
        }
    }
}

// Elements whose start or end separates words in the plain text.
constexpr std::string_view kSeparatingElements[] = {
    "address", "article", "aside",   "blockquote", "br",    "caption", "center",   "dd",
    "details", "dialog",  "dir",     "div",        "dl",    "dt",      "fieldset", "figcaption",
    "figure",  "footer",  "form",    "h1",         "h2",    "h3",      "h4",       "h5",
    "h6",      "header",  "hr",      "li",         "main",  "menu",    "nav",      "ol",
    "p",       "pre",     "section", "summary",    "table", "tbody",   "td",       "tfoot",
    "th",      "thead",   "tr",      "ul",
};

// Compares exactly, so the name must already be lower case, as htmlToPlainText builds it.
bool isSeparatingElement(std::string_view lowerName) {
    return std::find(std::begin(kSeparatingElements), std::end(kSeparatingElements), lowerName) !=
           std::end(kSeparatingElements);
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Position of the first case-insensitive occurrence of `needle` (lower case) at or after `from`.
size_t findCaseInsensitive(std::string_view text, std::string_view needle, size_t from) {
    if (needle.size() > text.size()) return std::string_view::npos;
    // Each text byte is lower-cased and compared with the needle, which is why the needle must be
    // lower case.
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && ascii::lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// Position just after the ">" that ends the tag whose name ends at `pos`; quoted attribute
// values may hold ">". A tag cut off by the end of the text ends there.
size_t skipTagRest(std::string_view html, size_t pos) {
    // Holds the quote character of an open attribute value, 0 outside one.
    char quote = 0;
    for (; pos < html.size(); ++pos) {
        const char c = html[pos];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // Only a quote that opens a value (after "=" and optional spaces) starts quoting.
            size_t back = pos;
            while (back > 0 && isHtmlSpace(html[back - 1])) --back;
            // In `<a title=" >">` the quote follows "=", so the inner ">" is skipped. A stray
            // quote as in `<a b"c>` opens nothing, so the ">" still ends the tag.
            if (back > 0 && html[back - 1] == '=') quote = c;
        } else if (c == '>') {
            return pos + 1;
        }
    }
    // An unterminated tag or quoted value runs to the end of the text.
    return html.size();
}

// Collects plain text: collapses white space and decodes each text piece as it comes.
class PlainTextWriter {
  public:
    // White space only sets a pending flag. One space is written just before the next word, and
    // only when something was already written. So the output never starts or ends with a space,
    // and separators from several pieces merge: "a </p> b" gives "a b".
    void text(std::string_view piece) {
        size_t i = 0;
        while (i < piece.size()) {
            if (isHtmlSpace(piece[i])) {
                separate();
                while (i < piece.size() && isHtmlSpace(piece[i])) ++i;
                continue;
            }
            const size_t start = i;
            while (i < piece.size() && !isHtmlSpace(piece[i])) ++i;
            if (pendingSpace_ && !out_.empty()) out_.push_back(' ');
            pendingSpace_ = false;
            // Each word is decoded by itself after spacing is decided, so a decoded "&#32;" or
            // "&nbsp;" never counts as white space.
            appendDecoded(piece.substr(start, i - start), out_);
        }
    }

    void separate() { pendingSpace_ = true; }

    std::string take() { return std::move(out_); }

  private:
    std::string out_;
    bool pendingSpace_ = false;
};

}  // namespace

std::string decodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendDecoded(text, out);
    return out;
}

// Works byte by byte, so multibyte UTF-8 passes through unchanged. The single quote is not
// escaped, so the result fits double-quoted attribute values only.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string escapeHtmlToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    size_t pos = 0;
    while (pos < text.size()) {
        // utf8::next reads one code point and advances pos. For example, "é" (U+00E9) becomes
        // "&#233;".
        const char32_t c = utf8::next(text, pos);
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            case '\'':
                out.append("&#39;");
                break;
            default:
                if (c < 0x80) {
                    out.push_back(static_cast<char>(c));
                } else {
                    out.append("&#");
                    out.append(std::to_string(static_cast<uint32_t>(c)));
                    out.push_back(';');
                }
        }
    }
    return out;
}

std::string htmlToPlainText(std::string_view html) {
    PlainTextWriter writer;
    size_t pos = 0;
    while (pos < html.size()) {
        const size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) {
            writer.text(html.substr(pos));
            break;
        }
        writer.text(html.substr(pos, lt - pos));
        pos = lt;
        const std::string_view rest = html.substr(lt + 1);
        if (rest.starts_with("!--")) {
            // The search starts past "<!--", so "<!-->" is not its own end. A comment that never
            // closes swallows the rest of the text.
            const size_t end = html.find("-->", lt + 4);
            pos = end == std::string_view::npos ? html.size() : end + 3;
        } else if (!rest.empty() && (rest[0] == '!' || rest[0] == '?')) {
            const size_t end = html.find('>', lt + 1);
            pos = end == std::string_view::npos ? html.size() : end + 1;
        } else if (!rest.empty() && (isAsciiAlpha(rest[0]) || (rest[0] == '/' && rest.size() > 1 &&
                                                               isAsciiAlpha(rest[1])))) {
            const bool closing = rest[0] == '/';
            size_t i = lt + (closing ? 2 : 1);
            std::string name;
            // The name is the lower-cased run of alphanumerics: "<H1 class=x>" gives "h1", and in
            // "<br/>" the "/" ends the name at "br".
            while (i < html.size() && isAsciiAlnum(html[i]))
                name.push_back(ascii::lower(html[i++]));
            pos = skipTagRest(html, i);
            // Start and end tags both separate, so each "<p>" and "</p>" adds a pending space.
            if (isSeparatingElement(name)) writer.separate();
            // Only a start tag skips content; a stray "</script>" is just a tag.
            if (!closing && (name == "script" || name == "style")) {
                // Their content is not text: skip it up to the end tag (or to the end).
                const size_t end = findCaseInsensitive(html, "</" + name, pos);
                // The end tag is found case-insensitively after the start tag, and skipTagRest
                // then steps past any attributes of the end tag to its ">".
                pos = end == std::string_view::npos ? html.size()
                                                    : skipTagRest(html, end + 2 + name.size());
            }
        } else {
            // A literal "<" goes through the writer like other text, so "<3" stays one word.
            writer.text("<");
            pos = lt + 1;
        }
    }
    return writer.take();
}

// "\r\n" counts as one break, and a lone "\r" or "\n" as one each: "a\r\n\nb" gives "a<br /><br
// />b".
std::string newLinesToBr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append("<br />");
        } else if (c == '\n') {
            out.append("<br />");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace platform::text
