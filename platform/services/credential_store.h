#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::services {

// One secret kept for a service, under an account name.
struct Credential {
    std::string service;
    std::string account;
    std::string secret;
    bool operator==(const Credential&) const = default;
};

// The secure credential store: at most one item per service. Secrets never go to the user
// defaults or to the log.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The store the application uses: the installed one, else a process-wide FileCredentialStore
    // in the current app container.
    static std::shared_ptr<CredentialStore> shared();
    // Installs the store returned by shared() (nullptr: back to the file store).
    static void install(std::shared_ptr<CredentialStore> store);

    // The item of the service; with an account, only when the item is of that account.
    virtual std::optional<Credential> find(const std::string& service,
                                           const std::optional<std::string>& account) const = 0;
    // Adds the item, replacing any earlier item of its service whatever its account. False when
    // the store refused (nothing changed then).
    virtual bool save(const Credential& item) = 0;
    // Deletes the item of the service. True when no item of the service is left.
    virtual bool remove(const std::string& service) = 0;
};

// The store kept in one owner-only file: by default "Library/Keychain/credentials.json" of the
// current app container (followed at each call, so a new container is seen at once), or a file
// named at construction. The folder is created with mode 0700 and the file is written with mode
// 0600, atomically; a folder of ours with wider permissions is narrowed to 0700 before writing,
// and a folder that is a symbolic link or belongs to another user is refused.
//
// The file is a JSON object {"items": [{"service", "account", "secret"}, ...]}; it is read at
// every call, so several instances over one file agree. A file that cannot be read as that is
// moved aside ("<file>.damaged-<seconds since 1970>", never deleted) on the next save, and the
// store starts empty.
//
// All member functions may be called from any thread.
class FileCredentialStore : public CredentialStore {
  public:
    FileCredentialStore() = default;
    explicit FileCredentialStore(std::string filePath);

    // The file used now.
    std::string filePath() const;
    // The default file in the current app container.
    static std::string defaultFilePath();

    std::optional<Credential> find(const std::string& service,
                                   const std::optional<std::string>& account) const override;
    bool save(const Credential& item) override;
    bool remove(const std::string& service) override;

  private:
    std::optional<std::string> filePath_;
};

// A store in memory, for tests. setRefusesWrites(true) makes save() and remove() fail.
class InMemoryCredentialStore : public CredentialStore {
  public:
    std::optional<Credential> find(const std::string& service,
                                   const std::optional<std::string>& account) const override;
    bool save(const Credential& item) override;
    bool remove(const std::string& service) override;

    void setRefusesWrites(bool refuses);
    std::size_t count() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Credential> items_;  // by service
    bool refusesWrites_ = false;
};

}  // namespace platform::services
