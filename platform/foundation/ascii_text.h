#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small ASCII helpers for the readers of HTML, CSS, HTTP headers and addresses: white space as
// HTML and CSS define it (space, tab, line feed, carriage return, form feed), ASCII
// lower-casing and case-insensitive comparison. Bytes outside ASCII are left as they are.
namespace platform::ascii {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The words of `s` between runs of white space, in order.
inline std::vector<std::string_view> splitOnSpaces(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && isSpace(s[pos])) ++pos;
        size_t end = pos;
        while (end < s.size() && !isSpace(s[end])) ++end;
        if (end > pos) parts.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return parts;
}

}  // namespace platform::ascii
