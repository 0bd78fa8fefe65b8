/*
 * Keeps response bodies on disk, one file per key, with each key's expiry date in a user-defaults
 * date table that is rewritten in full on every store. The constructor loads that table, makes
 * sure the folder exists and deletes the files of expired entries. Every read goes through
 * presentLocked() under mutex_: the key must be listed, its expiry must be later than now, and its
 * file must exist. The string and image accessors only convert bytes around dataForKey() and
 * setData().
 */
#include "core/pelm_cache.h"

#include "core/app.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/utf16.h"

namespace kalvani {

namespace {

constexpr const char* kRecordKey = "PelmCache";

}  // namespace

// The instance is owned by App and only forwarded here.
std::shared_ptr<PelmCache> PelmCache::currentCache() {
    return App::current()->responseCache();
}

// Takes no lock, since no other thread can reach the object before construction ends; a missing
// table leaves the map empty.
PelmCache::PelmCache() : folder_(platform::AppContainer::documentsPath() + "/PelmCache") {
    auto& defaults = platform::UserDefaults::standard();
    if (auto table = defaults.dateTableForKey(kRecordKey)) cacheDictionary_ = *table;
    platform::FileManager::createDirectories(folder_);

    // Expired entries lose their files now; their keys stay in the record.
    const platform::Date now = platform::Date::now();
    // Uses the same "expiry <= now" test as presentLocked(), so an entry that expires exactly now
    // counts as gone.
    for (const auto& [key, expiry] : cacheDictionary_) {
        if (expiry <= now) platform::FileManager::removeItem(pathForKey(key));
    }
}

// MD5 hex gives a fixed-length name, so any key, even one containing slashes, maps to a single
// file directly inside the folder.
std::string PelmCache::pathForKey(const std::string& key) const {
    return folder_ + "/" + platform::md5Hex(key);
}

// The caller must hold mutex_.
bool PelmCache::presentLocked(const std::string& key) const {
    auto it = cacheDictionary_.find(key);
    if (it == cacheDictionary_.end()) return false;
    if (it->second <= platform::Date::now()) return false;
    return platform::FileManager::fileExists(pathForKey(key));
}

bool PelmCache::hasCacheForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    return presentLocked(key);
}

// The check and the read happen under one lock, so a concurrent setData() cannot replace the file
// between them.
std::optional<std::string> PelmCache::dataForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!presentLocked(key)) return std::nullopt;
    return platform::FileManager::readFile(pathForKey(key));
}

// Storing a key again overwrites its file and moves its expiry forward. The folder is created
// again in case it was removed after the constructor ran.
void PelmCache::setData(const std::string& bytes, const std::string& key, double timeoutInterval) {
    std::lock_guard lock(mutex_);
    // A failed write is not reported; the entry then reads as absent (no file).
    platform::FileManager::createDirectories(folder_);
    platform::FileManager::writeFileAtomically(pathForKey(key), bytes);
    // With the default 86400 seconds, the entry expires one day from now; a timeout of zero or
    // less makes the entry read as absent straight away.
    cacheDictionary_[key] = platform::Date::now().addingSeconds(timeoutInterval);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setDateTable(kRecordKey, cacheDictionary_);
    defaults.synchronize();
}

std::optional<std::string> PelmCache::stringForKey(const std::string& key) {
    auto bytes = dataForKey(key);
    // Bytes that are not valid UTF-8 read as absent, but their file stays.
    if (!bytes || !platform::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

void PelmCache::setString(const std::string& text, const std::string& key, double timeoutInterval) {
    setData(text, key, timeoutInterval);
}

platform::graphics::BitmapPtr PelmCache::imageForKey(const std::string& key) {
    auto bytes = dataForKey(key);
    if (!bytes) return nullptr;
    return platform::graphics::Bitmap::imageWithData(*bytes);
}

void PelmCache::setImage(const platform::graphics::Bitmap& image, const std::string& key,
                         double timeoutInterval) {
    // The bytes stored are always the PNG encoding, whatever format the image came from.
    setData(image.pngData(), key, timeoutInterval);
}

}  // namespace kalvani
