#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

// The key-value store that the user's devices share through the cloud folder of the app
// container (platform::AppContainer::cloudFolder()). It exists only when the container has a
// cloud folder. All of it lives in one file, "<cloud folder>/kvstore.json".
//
// Values are read and written in memory; synchronize() exchanges them with the file: under an
// exclusive lock on "<cloud folder>/kvstore.lock" (flock, so several stores of one process, and
// several processes, take turns) it reads the file, keeps every key this store changed since its
// last synchronize() with this store's value (a change made last wins, per key), takes every
// other key from the file, writes the result back atomically when this store changed anything,
// and then holds exactly the result. Values written elsewhere therefore appear here only after a
// synchronize(). File format: docs/url-loading.md.
//
// A file that is not a table of values is moved aside ("kvstore.json.damaged-<UTC time>", never
// deleted) by the next synchronize(), which then starts from an empty table. Entries of a type
// this store does not know are kept as they are.
//
// All member functions may be called from any thread.
class CloudKeyValueStore {
  public:
    using NumberArray = std::vector<std::int64_t>;

    // The store over the current cloud folder; nullptr when the container has none. A store
    // made for an earlier cloud folder is synchronized and replaced.
    static std::shared_ptr<CloudKeyValueStore> defaultStore();
    // Whether the container has a cloud folder (so defaultStore() is available).
    static bool isAvailable();
    // Synchronizes the default store, if there is one, and forgets it (for tests).
    static void resetDefaultStore();

    // A store over the given cloud folder (created when missing, at the first synchronize()).
    explicit CloudKeyValueStore(std::string cloudFolder);
    CloudKeyValueStore(const CloudKeyValueStore&) = delete;
    CloudKeyValueStore& operator=(const CloudKeyValueStore&) = delete;

    const std::string& cloudFolder() const { return folder_; }

    // Exchanges values with the file (see above). False when the file could not be read or
    // written (the local changes are kept for the next try).
    bool synchronize();

    // Nothing when the key is absent or holds another type.
    std::optional<NumberArray> arrayForKey(const std::string& key) const;
    void setArray(const std::string& key, NumberArray value);
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setString(const std::string& key, std::string value);
    void removeObjectForKey(const std::string& key);

  private:
    void change(const std::string& key, std::optional<std::string> encoded);

    const std::string folder_;
    mutable std::mutex mutex_;
    // Every value, as the JSON text of its entry in the file.
    std::map<std::string, std::string> values_;
    // Keys changed since the last synchronize(): the new entry, or nothing when removed.
    std::map<std::string, std::optional<std::string>> changes_;
};

}  // namespace platform::services
