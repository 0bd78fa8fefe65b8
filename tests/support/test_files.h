#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kalvani::testing {

// The whole file as bytes (empty when it cannot be read).
std::string readFile(const std::filesystem::path& path);
// Replaces the file with `content`.
void writeFile(const std::filesystem::path& path, const std::string& content);
// The source tree (the folder of resources/, tests/ and demo-site/).
std::string sourceDir();
// `size` distinct bytes starting from `seed`, so that a misplaced piece shows.
std::string makeContent(std::size_t size, char seed);

}  // namespace kalvani::testing
