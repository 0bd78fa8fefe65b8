#pragma once

#include <cstddef>
#include <string_view>

namespace platform::text {

// One named character reference of HTML: its name without "&" and ";", and the UTF-8 text it
// stands for (one or two code points).
struct HtmlEntity {
    std::string_view name;
    std::string_view value;
};

// The reference with exactly this (case-sensitive) name, or nullptr.
const HtmlEntity* findHtmlEntity(std::string_view name);

// Number of names in the table.
size_t htmlEntityCount();

}  // namespace platform::text
