/*
 * Percent-escaping for URL parameters and form bodies. appendEscaped keeps unreserved bytes and
 * writes every other byte as %XX, and both escapeUrlParameter and formUrlEncode build on it.
 * unescapeUrl decodes %XX pairs, and urlScheme reads and lower-cases the scheme before the first
 * colon.
 */
#include "platform/foundation/url_escape.h"

#include <cctype>

#include "platform/foundation/ascii_text.h"

namespace platform {

namespace {

// RFC 2396 "unreserved": alphanumerics and the marks - _ . ! ~ * ' ( )
bool isUnreserved(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
            return true;
        default:
            return false;
    }
}

// Accepts both letter cases, so "%2f" and "%2F" decode alike; -1 marks a character that is not
// hex.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendEscaped(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Works on unsigned bytes, so each byte of a multi-byte UTF-8 character is escaped on its
        // own: "é" (C3 A9) becomes "%C3%A9", and a space becomes "%20".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
}

}  // namespace

std::string escapeUrlParameter(const std::string& text) {
    std::string out;
    // Three output bytes per input byte is the most that escaping can need.
    out.reserve(text.size() * 3);
    appendEscaped(out, text);
    return out;
}

std::string unescapeUrl(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size means both hex digits exist, so a "%" in the last two positions is copied
        // as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // Any byte can come out, including NUL or bytes that are not valid UTF-8; "%41"
                // gives "A", while "%4G" keeps all three characters.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// An empty list gives an empty string; {{"a b", "1&2"}} gives "a%20b=1%262", with spaces written
// as %20, not "+".
std::string formUrlEncode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    bool first = true;
    for (const auto& [name, value] : pairs) {
        if (!first) out.push_back('&');
        first = false;
        appendEscaped(out, name);
        out.push_back('=');
        appendEscaped(out, value);
    }
    return out;
}

std::optional<std::string> urlScheme(std::string_view url) {
    const size_t colon = url.find(':');
    // No colon, or a colon at position 0, means there is no scheme.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    // Only letters, digits, "+", "-" and "." may come before the colon: "Mailto:x" gives "mailto",
    // while "a/b:c" and "/x:y" give nothing.
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return ascii::lower(url.substr(0, colon));
}

}  // namespace platform
