/*
 * Gives the process one bundle: a resources folder and a string table read from its info.json,
 * with overrides set in code taking precedence over the file. The file's table and a name-to-path
 * index of the folder are built lazily under the bundle's mutex and dropped whenever the folder
 * changes, so callers see the new folder on their next lookup. pathForResource() validates the
 * name, then consults the index, rebuilding it once when a cached entry misses or points at a
 * deleted file.
 */
#include "platform/foundation/bundle.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_reset.h"

namespace fs = std::filesystem;

namespace platform {

#ifndef KALVANI_SOURCE_DIR
#error "KALVANI_SOURCE_DIR must name the source tree"
#endif

namespace {

constexpr const char* kInfoFileName = "info.json";

// File name -> absolute path of the shallowest file of that name (breadth first, names
// sorted within each folder). Symbolic links to folders are not followed.
std::unordered_map<std::string, std::string> indexFolder(const std::string& root) {
    // Keys are bare file names, and try_emplace keeps the first path stored for a name.
    // Breadth-first order plus per-folder sorting therefore makes the shallowest file win, ties
    // going to the folder listed first.
    std::unordered_map<std::string, std::string> index;
    std::deque<fs::path> folders{fs::path(root)};
    while (!folders.empty()) {
        fs::path folder = std::move(folders.front());
        folders.pop_front();
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        // When a folder cannot be opened, the loop never runs and the folder adds nothing. When
        // listing fails partway, the entries read so far are still sorted and used.
        fs::directory_iterator it(folder, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            entries.push_back(*it);
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename() < b.path().filename();
        });
        for (const auto& entry : entries) {
            // The entry's own tests use the type that the folder listing gave, so only a
            // symbolic link costs a call to the file system.
            std::error_code entryError;
            const bool link = entry.is_symlink(entryError);
            if (entryError) continue;
            // A symbolic link is never descended into. is_regular_file follows links, though, so a
            // link to a file is indexed under the link's own name, while a link to a folder is
            // skipped.
            if (!link && entry.is_directory(entryError)) {
                folders.push_back(entry.path());
            } else if (entry.is_regular_file(entryError) && !entryError) {
                index.try_emplace(entry.path().filename().string(), entry.path().string());
            }
        }
    }
    return index;
}

std::map<std::string, std::string> readInfoFile(const std::string& path) {
    std::map<std::string, std::string> values;
    auto bytes = FileManager::readFile(path);
    // A missing or unreadable file gives an empty table, as does JSON that fails to parse or is
    // not an object.
    if (!bytes) return values;
    auto json = parseJson(*bytes);
    if (!json || !json->is_object()) return values;
    for (const auto& [key, value] : json->items()) {
        if (value.is_string()) {
            values.emplace(key, value.get<std::string>());
        } else if (value.is_number() || value.is_boolean()) {
            // Numbers and booleans are kept as their JSON text, so true becomes "true" and 3
            // becomes "3". Null, arrays and nested objects are dropped.
            values.emplace(key, value.dump());
        }
    }
    return values;
}

std::string bundleAbsolutePath(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When the absolute path cannot be computed, the path is kept as given. Otherwise it is
    // normalised, so "/a/b/../res" becomes "/a/res".
    if (ec) return path;
    return absolute.lexically_normal().string();
}

}  // namespace

// Both optionals mean "not yet built". setResourcePath() resets them so the next read rebuilds
// them from the new folder, while overrides survive the change.
struct Bundle::State {
    std::string resourcePath = Bundle::defaultResourcePath();
    std::optional<std::map<std::string, std::string>> fileInfo;  // read on first use
    std::map<std::string, std::string> overrides;
    std::optional<std::unordered_map<std::string, std::string>> resourceIndex;
};

Bundle::Bundle() : state_(std::make_unique<State>()) {}
Bundle::~Bundle() = default;

Bundle& Bundle::main() {
    // Deliberately leaked, so the bundle can still be used after static destructors have started
    // running.
    static Bundle* instance = new Bundle();  // never destroyed; usable during exit
    return *instance;
}

std::string Bundle::defaultResourcePath() {
    return (fs::path(KALVANI_SOURCE_DIR) / "resources").lexically_normal().string();
}

std::string Bundle::resourcePath() const {
    std::lock_guard lock(mutex_);
    return state_->resourcePath;
}

void Bundle::setResourcePath(const std::string& path) {
    // The path is resolved before taking the lock, so a file-system call is not made while other
    // threads wait.
    std::string resolved = path.empty() ? defaultResourcePath() : bundleAbsolutePath(path);
    std::lock_guard lock(mutex_);
    state_->resourcePath = std::move(resolved);
    state_->fileInfo.reset();
    state_->resourceIndex.reset();
}

void Bundle::indexResourcesIfNeeded() const {
    if (!state_->resourceIndex) state_->resourceIndex = indexFolder(state_->resourcePath);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
    std::string extension = type;
    // Only one leading dot is removed, so type ".png" and type "png" both give "icon.png" for name
    // "icon".
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    std::string fileName = extension.empty() ? name : name + "." + extension;
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." ||
        fileName == "..") {
        return std::nullopt;
    }

    std::lock_guard lock(mutex_);
    // The index is remade when a lookup misses or finds a file that has gone, so resources
    // added or removed while running are seen.
    for (int pass = 0; pass < 2; ++pass) {
        bool fresh = !state_->resourceIndex;
        indexResourcesIfNeeded();
        auto it = state_->resourceIndex->find(fileName);
        if (it != state_->resourceIndex->end() && FileManager::fileExists(it->second)) {
            return it->second;
        }
        // A miss on an index built during this same pass is final. A miss on a cached index
        // triggers one rebuild; the second pass then sees fresh set to true and stops after its
        // lookup.
        if (fresh) break;
        state_->resourceIndex.reset();
    }
    return std::nullopt;
}

void Bundle::loadInfoIfNeeded() const {
    if (!state_->fileInfo) {
        state_->fileInfo = readInfoFile((fs::path(state_->resourcePath) / kInfoFileName).string());
    }
}

std::optional<std::string> Bundle::infoValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // An override is answered without reading info.json at all.
    if (auto it = state_->overrides.find(key); it != state_->overrides.end()) return it->second;
    loadInfoIfNeeded();
    if (auto it = state_->fileInfo->find(key); it != state_->fileInfo->end()) return it->second;
    return std::nullopt;
}

std::map<std::string, std::string> Bundle::infoValues() const {
    std::lock_guard lock(mutex_);
    loadInfoIfNeeded();
    std::map<std::string, std::string> values = *state_->fileInfo;
    // Overrides replace file values key by key, and keys found only in the file are kept.
    for (const auto& [key, value] : state_->overrides) values.insert_or_assign(key, value);
    return values;
}

void Bundle::setInfoValue(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    state_->overrides.insert_or_assign(key, value);
}

void Bundle::clearInfoOverrides() {
    std::lock_guard lock(mutex_);
    state_->overrides.clear();
}

namespace {
// Clearing the overrides and passing an empty path restores the default folder, which also
// discards both cached tables.
const ProcessResetRegistrar bundleReset([] {
    Bundle::main().clearInfoOverrides();
    Bundle::main().setResourcePath("");
});
}  // namespace

}  // namespace platform
