#pragma once

#include <string>
#include <string_view>

namespace demo {

// Case mapping of the ASCII letters only. The C library's follows the process's character
// locale: in a Turkish one "i" does not become "I", which would break tag names and schemes.
inline std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace demo
