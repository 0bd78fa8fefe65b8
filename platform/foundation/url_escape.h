#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Percent-escapes UTF-8 text as RFC 2396 does, additionally escaping the reserved characters
// ";/?:@&=+$," (upper-case hex digits). Unreserved characters stay: A-Z a-z 0-9 - _ . ! ~ * ' ( )
std::string escapeUrlParameter(const std::string& text);

// Reverses percent-escaping ("+" stays "+"); malformed escapes are left as they are.
std::string unescapeUrl(const std::string& text);

// The scheme of an absolute address, lower case ("http"); nothing for an address without one
// (a relative path).
std::optional<std::string> urlScheme(std::string_view url);

// application/x-www-form-urlencoded body: name=value pairs (both escaped as above) joined by "&".
std::string formUrlEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace platform
