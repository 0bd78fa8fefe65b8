/*
 * File helpers for tests. KALVANI_SOURCE_DIR fixes the source tree's location at compile time.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <iterator>

#ifndef KALVANI_SOURCE_DIR
#error "KALVANI_SOURCE_DIR must name the source tree"
#endif

namespace kalvani::testing {

std::string sourceDir() {
    return KALVANI_SOURCE_DIR;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty string, since the stream yields no characters.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string makeContent(std::size_t size, char seed) {
    std::string content(size, '\0');
    // Bytes cycle through 61 values from seed: seed 'A' and size 3 give "ABC", and index 61
    // repeats seed.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(seed + i % 61);
    return content;
}

}  // namespace kalvani::testing
