/*
 * Picks the process's credential store and implements two of them: the installed store when there
 * is one, else a lazily made file store. The file store keeps no state between calls: each find,
 * save or remove reloads the JSON file under one process-wide mutex, so stores over the same file
 * never interleave their read-modify-write steps. Saving or removing moves a damaged file aside
 * before anything new is written. The in-memory store keeps one credential per service in a map
 * and can be told to refuse writes. A process reset drops the installed store.
 */
#include "platform/services/credential_store.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_reset.h"

namespace platform::services {

namespace {

// The folder is entered only by its owner; the file is read and written only by its owner.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// Allows the bare name plus the suffixes "-1" to "-99".
constexpr int kMaxDamagedNameTries = 100;

// ---- the process-wide choice of store -----------------------------------------------------

struct CredentialRegistry {
    std::mutex mutex;
    std::shared_ptr<CredentialStore> installed;
    std::shared_ptr<CredentialStore> fallback;
};

CredentialRegistry& credentialRegistry() {
    // Allocated once and never freed, so the registry stays usable even while other statics are
    // being destroyed at exit.
    static CredentialRegistry* instance = new CredentialRegistry;
    return *instance;
}

// ---- the file -----------------------------------------------------------------------------

// One lock for every file store of the process: instances over one file must not interleave
// their read-modify-write steps.
std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Contents {
    bool damaged = false;
    std::vector<Credential> items;  // at most one per service, in file order
};

// The pointer refers to the string inside `object` and is valid only while `object` lives; null
// when the member is absent or not a string.
const std::string* stringMember(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

// Reads the file; a missing file is an empty store.
Contents load(const std::string& path) {
    Contents contents;
    if (!FileManager::fileExists(path)) return contents;
    auto bytes = FileManager::readFile(path);
    auto json = bytes ? parseJson(*bytes) : std::nullopt;
    // An unreadable file, text that is not JSON, or JSON that is not an object counts as damaged,
    // with no items.
    if (!json || !json->is_object()) {
        contents.damaged = true;
        return contents;
    }
    auto items = json->find("items");
    if (items == json->end() || !items->is_array()) {
        contents.damaged = true;
        return contents;
    }
    for (const auto& entry : *items) {
        if (!entry.is_object()) {
            // Items read before the bad entry stay in the result, so save() carries them into the
            // new file after the damaged one is moved aside.
            contents.damaged = true;
            return contents;
        }
        const std::string* service = stringMember(entry, "service");
        const std::string* account = stringMember(entry, "account");
        const std::string* secret = stringMember(entry, "secret");
        if (!service || !account || !secret) {
            contents.damaged = true;
            return contents;
        }
        // The first entry of a service wins: with entries for "mail" from accounts "a" and then
        // "b", only "a" is kept.
        bool known = false;
        for (const auto& item : contents.items) known = known || item.service == *service;
        if (!known) contents.items.push_back({*service, *account, *secret});
    }
    return contents;
}

// Makes sure the folder exists as a folder of ours that only we can enter.
bool prepareFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    // The parents are created with default permissions; only the last folder is restricted.
    if (path.has_parent_path() && !FileManager::createDirectories(path.parent_path().string())) {
        return false;
    }
    // EEXIST is accepted here because the checks below decide whether an existing folder is
    // usable.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;

    struct stat info {};
    // lstat does not follow a link, so a symbolic link in place of the folder fails the S_ISDIR
    // check.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // A folder with any other permission bits, such as 0755, is reset to 0700.
    if ((info.st_mode & 07777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0) {
        return false;
    }
    return true;
}

// Moves a damaged file out of the way under a name that is not taken yet.
bool moveCredentialsAside(const std::string& path) {
    // The name carries the rounded reading of Clock::now().
    std::string base = path + ".damaged-" + std::to_string(std::llround(Clock::now()));
    for (int attempt = 0; attempt < kMaxDamagedNameTries; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (FileManager::moveItem(path, target)) return true;
        // The move failed although the target name is free, so trying another name would not help.
        if (!FileManager::fileExists(target)) return false;  // failed for another reason
    }
    return false;
}

bool write(const std::string& path, const std::vector<Credential>& items) {
    std::string bytes;
    try {
        Json list = Json::array();
        for (const auto& item : items) {
            list.push_back(
                {{"service", item.service}, {"account", item.account}, {"secret", item.secret}});
        }
        bytes = Json{{"items", std::move(list)}}.dump(2);  // throws on text that is not UTF-8
    } catch (const Json::exception&) {
        return false;
    }
    // New files are made owner-only by the atomic write; the chmod covers a file that was
    // replaced by hand with wider permissions in between.
    if (!FileManager::writeFileAtomically(path, bytes)) return false;
    // The call returns false when chmod fails, even though the new contents were already written.
    return ::chmod(path.c_str(), kFileMode) == 0;
}

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

// ---- CredentialStore ----------------------------------------------------------------------

std::shared_ptr<CredentialStore> CredentialStore::shared() {
    // An installed store always wins. The fallback is made only once and is kept even after a
    // store is installed.
    auto& r = credentialRegistry();
    std::lock_guard lock(r.mutex);
    if (r.installed) return r.installed;
    if (!r.fallback) r.fallback = std::make_shared<FileCredentialStore>();
    return r.fallback;
}

void CredentialStore::install(std::shared_ptr<CredentialStore> store) {
    auto& r = credentialRegistry();
    std::lock_guard lock(r.mutex);
    r.installed = std::move(store);
}

// ---- FileCredentialStore ------------------------------------------------------------------

FileCredentialStore::FileCredentialStore(std::string filePath) : filePath_(std::move(filePath)) {}

std::string FileCredentialStore::defaultFilePath() {
    return AppContainer::libraryPath() + "/Keychain/credentials.json";
}

std::string FileCredentialStore::filePath() const {
    return filePath_ ? *filePath_ : defaultFilePath();
}

std::optional<Credential> FileCredentialStore::find(
    const std::string& service, const std::optional<std::string>& account) const {
    std::string path = filePath();
    std::lock_guard lock(fileMutex());
    Contents contents = load(path);
    for (const auto& item : contents.items) {
        if (item.service != service) continue;
        // Each service has at most one item, so an account mismatch ends the search.
        if (account && item.account != *account) return std::nullopt;
        return item;
    }
    return std::nullopt;
}

bool FileCredentialStore::save(const Credential& item) {
    std::string path = filePath();
    std::lock_guard lock(fileMutex());
    // The folder is checked before loading, so a folder that is not ours, or is a link, stops the
    // save before anything is read or moved.
    if (!prepareFolder(folderOf(path))) return false;
    Contents contents = load(path);
    // After the move, the items that were read before the damage are written to a fresh file
    // together with the new item.
    if (contents.damaged && !moveCredentialsAside(path)) return false;

    bool replaced = false;
    for (auto& existing : contents.items) {
        if (existing.service == item.service) {
            existing = item;
            replaced = true;
        }
    }
    if (!replaced) contents.items.push_back(item);
    return write(path, contents.items);
}

bool FileCredentialStore::remove(const std::string& service) {
    std::string path = filePath();
    std::lock_guard lock(fileMutex());
    Contents contents = load(path);
    // A damaged file is only moved aside; the result of that move is the result of the removal.
    if (contents.damaged) return moveCredentialsAside(path);

    std::vector<Credential> kept;
    for (auto& item : contents.items) {
        if (item.service != service) kept.push_back(std::move(item));
    }
    // In that case neither the folder nor the file is touched.
    if (kept.size() == contents.items.size()) return true;  // nothing of the service
    if (!prepareFolder(folderOf(path))) return false;
    return write(path, kept);
}

// ---- InMemoryCredentialStore --------------------------------------------------------------

std::optional<Credential> InMemoryCredentialStore::find(
    const std::string& service, const std::optional<std::string>& account) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(service);
    if (it == items_.end()) return std::nullopt;
    if (account && it->second.account != *account) return std::nullopt;
    return it->second;
}

bool InMemoryCredentialStore::save(const Credential& item) {
    std::lock_guard lock(mutex_);
    // While writes are refused, every save fails and the map stays unchanged.
    if (refusesWrites_) return false;
    items_[item.service] = item;
    return true;
}

bool InMemoryCredentialStore::remove(const std::string& service) {
    std::lock_guard lock(mutex_);
    // While writes are refused, a removal succeeds only when there is nothing of that service to
    // remove.
    if (refusesWrites_) return items_.find(service) == items_.end();
    items_.erase(service);
    return true;
}

void InMemoryCredentialStore::setRefusesWrites(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesWrites_ = refuses;
}

std::size_t InMemoryCredentialStore::count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

namespace {
// A reset only uninstalls the installed store; a fallback that was already made stays in use.
const platform::ProcessResetRegistrar credentialStoreReset([] {
    CredentialStore::install(nullptr);
});
}  // namespace

}  // namespace platform::services
