#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace platform::ui {

// A row of a table: its section and its row within the section. Ordered by section, then row;
// usable as a key of ordered and unordered maps.
struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;

    // "[section, row]".
    std::string toString() const {
        return "[" + std::to_string(section) + ", " + std::to_string(row) + "]";
    }
};

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::IndexPath> {
    std::size_t operator()(const platform::ui::IndexPath& path) const noexcept {
        auto section = static_cast<std::size_t>(static_cast<unsigned>(path.section));
        auto row = static_cast<std::size_t>(static_cast<unsigned>(path.row));
        return (section * 0x9E3779B97F4A7C15ull) ^
               (row + 0x7F4A7C15u + (section << 6) + (section >> 2));
    }
};
