#include "platform/services/cloud_key_value_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/foundation/app_container.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_reset.h"

namespace platform::services {

namespace {

constexpr const char* kFileName = "/kvstore.json";
constexpr const char* kLockFileName = "/kvstore.lock";
// Entry tags and fields of the file.
constexpr const char* kTypeField = "t";
constexpr const char* kValueField = "v";
constexpr const char* kIntegersType = "integers";
constexpr const char* kStringType = "string";
// Permissions of the lock file.
constexpr mode_t kLockFileMode = 0600;

// An exclusive flock() on a lock file, held while the object lives. Move-only.
class FileLock {
  public:
    // Waits for the lock; nothing when the lock file cannot be opened or locked.
    static std::optional<FileLock> acquire(const std::string& path) {
        FileLock lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode));
        if (lock.descriptor_ < 0) return std::nullopt;
        while (::flock(lock.descriptor_, LOCK_EX) != 0) {
            if (errno != EINTR) return std::nullopt;
        }
        return lock;
    }

    FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Closing the descriptor releases the lock.
    ~FileLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

  private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

std::string dump(const Json& json) {
    // Texts that are not UTF-8 are written with the bad sequences replaced, never thrown at.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Renames a damaged file to "<file>.damaged-<UTC time>[-n]", never replacing anything.
bool moveAside(const std::string& path) {
    const std::string base = path + ".damaged-" + utcStamp();
    if (FileManager::moveItem(path, base)) return true;
    for (int attempt = 1; attempt < 100; ++attempt) {
        if (FileManager::moveItem(path, base + "-" + std::to_string(attempt))) return true;
    }
    return false;
}

// The entry of a key, parsed; nothing when it is not a tagged entry of that type.
std::optional<Json> valueOfType(const std::string& entryText, const char* type) {
    auto entry = parseJson(entryText);
    if (!entry || !entry->is_object()) return std::nullopt;
    const auto tag = entry->find(kTypeField);
    const auto value = entry->find(kValueField);
    if (tag == entry->end() || value == entry->end() || *tag != type) return std::nullopt;
    return *value;
}

struct DefaultSlot {
    std::mutex mutex;
    std::shared_ptr<CloudKeyValueStore> store;
};

DefaultSlot& defaultSlot() {
    static DefaultSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<CloudKeyValueStore> CloudKeyValueStore::defaultStore() {
    const auto folder = AppContainer::cloudFolder();
    std::shared_ptr<CloudKeyValueStore> replaced;
    std::shared_ptr<CloudKeyValueStore> store;
    {
        auto& slot = defaultSlot();
        std::lock_guard lock(slot.mutex);
        if (slot.store && (!folder || slot.store->cloudFolder() != *folder)) {
            replaced = std::move(slot.store);
        }
        if (folder && !folder->empty() && !slot.store) {
            slot.store = std::make_shared<CloudKeyValueStore>(*folder);
        }
        store = slot.store;
    }
    // Changes made before the cloud folder changed still reach the folder they were made for.
    if (replaced) replaced->synchronize();
    return store;
}

bool CloudKeyValueStore::isAvailable() {
    const auto folder = AppContainer::cloudFolder();
    return folder && !folder->empty();
}

void CloudKeyValueStore::resetDefaultStore() {
    std::shared_ptr<CloudKeyValueStore> store;
    {
        auto& slot = defaultSlot();
        std::lock_guard lock(slot.mutex);
        store = std::move(slot.store);
    }
    if (store) store->synchronize();
}

CloudKeyValueStore::CloudKeyValueStore(std::string cloudFolder) : folder_(std::move(cloudFolder)) {}

bool CloudKeyValueStore::synchronize() {
    std::lock_guard guard(mutex_);
    if (!FileManager::createDirectories(folder_)) return false;
    const auto lock = FileLock::acquire(folder_ + kLockFileName);
    if (!lock) return false;

    const std::string path = folder_ + kFileName;
    std::map<std::string, std::string> merged;
    if (FileManager::fileExists(path)) {
        const auto bytes = FileManager::readFile(path);
        if (!bytes) return false;  // unreadable now; maybe not for long, so leave it be
        const auto table = parseJson(*bytes);
        if (table && table->is_object()) {
            for (const auto& [key, entry] : table->items()) merged[key] = dump(entry);
        } else if (!moveAside(path)) {
            return false;  // never write over a file that could not be kept
        }
    }
    for (const auto& [key, entry] : changes_) {
        if (entry) {
            merged[key] = *entry;
        } else {
            merged.erase(key);
        }
    }
    if (!changes_.empty()) {
        Json table = Json::object();
        for (const auto& [key, entry] : merged) {
            // Every entry text was made by dump() above or by this class, so it parses.
            if (auto parsed = parseJson(entry)) table[key] = std::move(*parsed);
        }
        if (!FileManager::writeFileAtomically(path, dump(table))) return false;
    }
    values_ = std::move(merged);
    changes_.clear();
    return true;
}

std::optional<CloudKeyValueStore::NumberArray> CloudKeyValueStore::arrayForKey(
    const std::string& key) const {
    std::string entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        entry = found->second;
    }
    const auto value = valueOfType(entry, kIntegersType);
    if (!value || !value->is_array()) return std::nullopt;
    NumberArray numbers;
    numbers.reserve(value->size());
    for (const auto& item : *value) {
        // Signed 64-bit numbers only; an unsigned one above the signed range is not one.
        if (!item.is_number_integer() ||
            (item.is_number_unsigned() && item.get<std::uint64_t>() > INT64_MAX)) {
            return std::nullopt;
        }
        numbers.push_back(item.get<std::int64_t>());
    }
    return numbers;
}

void CloudKeyValueStore::setArray(const std::string& key, NumberArray value) {
    change(key, dump(Json{{kTypeField, kIntegersType}, {kValueField, value}}));
}

std::optional<std::string> CloudKeyValueStore::stringForKey(const std::string& key) const {
    std::string entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        entry = found->second;
    }
    const auto value = valueOfType(entry, kStringType);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

void CloudKeyValueStore::setString(const std::string& key, std::string value) {
    change(key, dump(Json{{kTypeField, kStringType}, {kValueField, std::move(value)}}));
}

void CloudKeyValueStore::removeObjectForKey(const std::string& key) {
    change(key, std::nullopt);
}

void CloudKeyValueStore::change(const std::string& key, std::optional<std::string> encoded) {
    std::lock_guard lock(mutex_);
    if (encoded) {
        values_[key] = *encoded;
    } else {
        values_.erase(key);
    }
    changes_[key] = std::move(encoded);
}

namespace {
const platform::ProcessResetRegistrar cloudKeyValueStoreReset([] {
    CloudKeyValueStore::resetDefaultStore();
});
}  // namespace

}  // namespace platform::services
