#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/date.h"

namespace platform {

// The user's defaults: a table of typed values kept in one file and read back with the types
// they were written with.
//
// The shared instance (standard()) lives in the current app container, in the file
// "Library/Preferences/defaults.json". It is opened on first use; resetStandard() writes what
// is pending and closes it, so that the next use opens the file of the container chosen since.
// Other instances may be made over any file (tests use this to re-open a file).
//
// Writes stay in memory until synchronize(), or until the instance is destroyed, or - for the
// shared instance - until the process exits normally (through exit() or a return from main).
// The shared instance also writes its changes soon after they are made, on a thread of its own
// (the file is written while the application goes on, and an exit seldom has anything left to
// write), unless a WriteBatch is open; synchronize(), resetStandard() and the exit wait for such
// a write to end.
//
// A file that cannot be read or is not a table of values is moved aside (renamed to
// "<file>.damaged-<UTC time>", never deleted) and the defaults start empty; if it cannot be
// moved, the instance keeps it untouched and never writes (synchronize() returns false).
// Entries of an unknown type or a damaged shape are skipped when reading and written back
// unchanged, unless a new value replaces them. File format: docs/user_defaults.md.
//
// All member functions may be called from any thread at the same time.
class UserDefaults {
  public:
    // Bytes, kept apart from text so that each reads back as what it was.
    struct Bytes {
        std::string bytes;
        bool operator==(const Bytes&) const = default;
    };
    using NumberArray = std::vector<std::int64_t>;
    using DateTable = std::map<std::string, Date>;
    using Value =
        std::variant<bool, std::int64_t, double, std::string, Date, Bytes, NumberArray, DateTable>;

    static UserDefaults& standard();
    // Writes what the shared instance holds unsaved, then closes it; the next use re-opens it
    // in the current app container.
    static void resetStandard();

    explicit UserDefaults(std::string filePath);
    ~UserDefaults();  // writes what is pending
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The file this instance reads and writes (for the shared instance: of the current open).
    std::string filePath() const;

    std::optional<Value> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, Value value);
    void removeObjectForKey(const std::string& key);

    // Typed reads. Absent keys and values of another type give the default named here.
    bool boolForKey(const std::string& key) const;             // false; a number reads as != 0
    std::int64_t integerForKey(const std::string& key) const;  // 0; a bool or double converts
    double doubleForKey(const std::string& key) const;         // 0; a bool or integer converts
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<std::string> dataForKey(const std::string& key) const;  // the raw bytes
    std::optional<NumberArray> arrayForKey(const std::string& key) const;
    std::optional<DateTable> dateTableForKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, std::string value);
    void setDate(const std::string& key, Date value);
    void setData(const std::string& key, std::string bytes);
    void setArray(const std::string& key, NumberArray value);
    void setDateTable(const std::string& key, DateTable value);

    // Writes the values to the file now (atomically). True when the file holds them.
    bool synchronize();

    // A burst of changes to the shared instance (an update job): while any batch is open, its
    // changes are not written one by one on a thread of their own; the last batch to close
    // writes them all at once, on its own thread, if anything is left to write. Any thread; the
    // exit and synchronize() still write at once.
    class WriteBatch {
      public:
        WriteBatch();
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
    };

  private:
    struct State;

    UserDefaults();  // the shared instance: follows the app container
    static void flushStandardAtExit();

    void loadIfNeeded() const;  // mutex_ held
    bool writeIfDirty();        // writeMutex_ and mutex_ held
    void scheduleWrite();       // mutex_ held
    // Writes what is pending holding writeMutex_, with mutex_ held only to take the text; the
    // scheduled write (a thread of its own) clears the note that it was scheduled.
    void writeOutsideLock(bool scheduled);

    // Taken before mutex_ by whatever writes the file, and held while it writes.
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

}  // namespace platform
