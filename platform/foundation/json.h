#pragma once

// JSON as the site's interface speaks it. nlohmann::json keeps 64-bit integers exact (signed and
// unsigned). Include this header only where JSON is read or written.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace platform {

using Json = nlohmann::json;

// Decodes UTF-8 bytes; nothing when they are not JSON (never throws).
std::optional<Json> parseJson(std::string_view bytes);

}  // namespace platform
