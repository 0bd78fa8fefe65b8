#pragma once

#include <string>
#include <string_view>

// Small ASCII helpers shared by the HTML and CSS readers: white space as HTML and CSS define it
// (space, tab, line feed, carriage return, form feed) and ASCII lower-casing.
namespace platform::text::ascii {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace platform::text::ascii
