#pragma once

// JSON as the site's interface speaks it. nlohmann::json keeps 64-bit integers exact (signed and
// unsigned). Include this header only where JSON is read or written.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

using Json = nlohmann::json;

// Decodes UTF-8 bytes; nothing when they are not JSON (never throws).
std::optional<Json> parseJson(std::string_view bytes);

// The same for bytes from outside, with a bound on the memory the decoded value takes: nothing
// as well when the document holds more than `maxValues` values, object members and nesting
// levels together (each costs some tens of bytes however few bytes of text it took, so a
// pathological document could otherwise take many times its own size).
std::optional<Json> parseJson(std::string_view bytes, std::size_t maxValues);

}  // namespace platform
