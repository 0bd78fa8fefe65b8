/*
 * Persists a string-keyed map of typed values to one JSON file, storing each entry as {"t": tag,
 * "v": value}. The file is read lazily on first access and rewritten whole on each write. mutex_
 * guards State, and writeMutex_ serialises file writes; wherever both are taken, writeMutex_ is
 * locked first. A change marks the state dirty, and on the shared instance it starts a detached
 * thread that takes the text under mutex_ and writes it outside that lock; while WriteBatch
 * objects are open, the last one to close writes instead. Entries that cannot be decoded are kept
 * and written back, and an unparsable file is renamed aside.
 */
#include "platform/foundation/user_defaults.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/foundation/utf16.h"

namespace platform {

namespace {

// Name of the shared instance's file inside AppContainer::preferencesPath(); instances given a
// path ignore it.
constexpr const char* kStandardFileName = "defaults.json";

// Type tags of the file format (docs/user_defaults.md).
constexpr const char* kTagBool = "bool";
constexpr const char* kTagInteger = "int";
constexpr const char* kTagDouble = "double";
constexpr const char* kTagString = "string";
constexpr const char* kTagDate = "date";
constexpr const char* kTagData = "data";
// An integer array is stored as a JSON array, and a date table as a JSON object of seconds since
// 1970 per key.
constexpr const char* kTagIntegers = "integers";
constexpr const char* kTagDates = "dates";

// --- base64 (RFC 4648, with padding) ---

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The output length is (size + 2) / 3 * 4: five bytes give one full group of four characters plus
// a final padded group, eight characters in all.
std::string base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each three bytes are packed into 24 bits and split into four 6-bit alphabet indices.
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                     uint32_t(uint8_t(bytes[i + 2]));
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    // One leftover byte gives two characters and "==", and two leftover bytes give three
    // characters and "=".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict: only what base64Encode makes is accepted.
std::optional<std::string> base64Decode(const std::string& text) {
    // Every valid text is a multiple of four characters long; the empty text decodes to an empty
    // string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t n = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // Padding is taken only in the third or fourth place of the final group, and the shift
            // keeps the other digits in their bit positions.
            if (c == '=' && last && j >= 2) {
                ++padding;
                n <<= 6;
                continue;
            }
            int digit = base64Digit(c);
            // A digit after "=" fails, so "AB=C" is rejected while "AB==" is accepted.
            if (digit < 0 || padding > 0) return std::nullopt;
            n = (n << 6) | uint32_t(digit);
        }
        // Two padding characters leave one byte, one leaves two, and none leaves three.
        out += char((n >> 16) & 0xFF);
        if (padding < 2) out += char((n >> 8) & 0xFF);
        if (padding < 1) out += char(n & 0xFF);
    }
    return out;
}

// --- numbers that JSON cannot hold as numbers ---

Json encodeDouble(double value) {
    // JSON numbers cannot be NaN or infinite, so these three values become the strings that
    // decodeDouble turns back.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

std::optional<double> decodeDouble(const Json& json) {
    if (json.is_number()) return json.get<double>();
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

// An unsigned value above the int64 maximum, such as 9223372036854775808, reads as nothing, so the
// entry is kept as raw JSON and not decoded.
std::optional<std::int64_t> decodeInteger(const Json& json) {
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(value);
    }
    if (json.is_number_integer()) return json.get<std::int64_t>();
    return std::nullopt;
}

// --- one entry: {"t": tag, "v": value} ---

Json encodeValue(const UserDefaults::Value& value) {
    // The static_assert in the last branch makes a Value alternative without its own branch a
    // compile error, so it cannot be stored under the wrong tag.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return {{"t", kTagBool}, {"v", v}};
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return {{"t", kTagInteger}, {"v", v}};
            } else if constexpr (std::is_same_v<T, double>) {
                return {{"t", kTagDouble}, {"v", encodeDouble(v)}};
            } else if constexpr (std::is_same_v<T, std::string>) {
                // JSON text must be UTF-8; other bytes are kept exactly in base64.
                if (isValidUtf8(v)) return {{"t", kTagString}, {"v", v}};
                // Base64 text goes under "base64" instead of "v", so decodeValue can tell the two
                // forms apart under the same tag.
                return {{"t", kTagString}, {"base64", base64Encode(v)}};
            } else if constexpr (std::is_same_v<T, Date>) {
                return {{"t", kTagDate}, {"v", encodeDouble(v.secondsSince1970)}};
            } else if constexpr (std::is_same_v<T, UserDefaults::Bytes>) {
                return {{"t", kTagData}, {"v", base64Encode(v.bytes)}};
            } else if constexpr (std::is_same_v<T, UserDefaults::NumberArray>) {
                return {{"t", kTagIntegers}, {"v", v}};
            } else {
                static_assert(std::is_same_v<T, UserDefaults::DateTable>);
                Json table = Json::object();
                for (const auto& [key, date] : v) table[key] = encodeDouble(date.secondsSince1970);
                return {{"t", kTagDates}, {"v", std::move(table)}};
            }
        },
        value);
}

// Nothing for an unknown tag or a damaged entry.
std::optional<UserDefaults::Value> decodeValue(const Json& entry) {
    // The string tag is checked first because its value may sit under "base64"; every other tag
    // needs "v".
    if (!entry.is_object()) return std::nullopt;
    auto tagIt = entry.find("t");
    if (tagIt == entry.end() || !tagIt->is_string()) return std::nullopt;
    const auto& tag = tagIt->get_ref<const std::string&>();

    if (tag == kTagString) {
        if (auto it = entry.find("v"); it != entry.end() && it->is_string()) {
            return it->get<std::string>();
        }
        if (auto it = entry.find("base64"); it != entry.end() && it->is_string()) {
            if (auto bytes = base64Decode(it->get_ref<const std::string&>())) return *bytes;
        }
        return std::nullopt;
    }

    auto it = entry.find("v");
    if (it == entry.end()) return std::nullopt;
    const Json& v = *it;

    // A tag whose value has the wrong JSON type, such as {"t": "bool", "v": 1}, falls through to
    // nothing, and loadIfNeeded then keeps the raw entry.
    if (tag == kTagBool) {
        if (v.is_boolean()) return v.get<bool>();
    } else if (tag == kTagInteger) {
        if (auto n = decodeInteger(v)) return *n;
    } else if (tag == kTagDouble) {
        if (auto d = decodeDouble(v)) return *d;
    } else if (tag == kTagDate) {
        if (auto d = decodeDouble(v)) return Date{*d};
    } else if (tag == kTagData) {
        if (v.is_string()) {
            if (auto bytes = base64Decode(v.get_ref<const std::string&>())) {
                return UserDefaults::Bytes{std::move(*bytes)};
            }
        }
    } else if (tag == kTagIntegers) {
        // One bad item rejects the whole array, and the entry is then kept as raw JSON.
        if (!v.is_array()) return std::nullopt;
        UserDefaults::NumberArray numbers;
        numbers.reserve(v.size());
        for (const auto& item : v) {
            auto n = decodeInteger(item);
            if (!n) return std::nullopt;
            numbers.push_back(*n);
        }
        return numbers;
    } else if (tag == kTagDates) {
        if (!v.is_object()) return std::nullopt;
        UserDefaults::DateTable table;
        for (const auto& [key, item] : v.items()) {
            auto d = decodeDouble(item);
            if (!d) return std::nullopt;
            table.emplace(key, Date{*d});
        }
        return table;
    }
    return std::nullopt;
}

std::string utcStamp() {
    // Uses the whole seconds of Clock::now() in UTC; the text is eight digits, a dash and six
    // digits, well inside the 32-byte buffer.
    std::time_t seconds = static_cast<std::time_t>(std::floor(Clock::now()));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Renames a damaged file to "<file>.damaged-<UTC time>[-n]" without replacing anything.
bool moveAside(const std::string& path) {
    std::string base = path + ".damaged-" + utcStamp();
    // Tries the bare name first, then the suffixes -1 to -999, skipping names already in use so
    // that no file is replaced.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (FileManager::fileExists(target)) continue;
        if (FileManager::moveItem(path, target)) return true;
        if (!FileManager::fileExists(path)) return true;  // someone else moved it meanwhile
    }
    // After 1000 tries it returns false, which leaves the instance unwritable, so the damaged file
    // is never overwritten.
    return false;
}

// The range is checked before the cast because converting an out-of-range double to int64 is
// undefined. 2^63 is exact as a double while the int64 maximum is not, hence the >=. 1e19 gives
// the maximum, -1e19 the minimum, 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
std::int64_t clampToInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Set once inside standard() and read by flushStandardAtExit.
UserDefaults* standardInstance = nullptr;

}  // namespace

struct UserDefaults::State {
    std::optional<std::string> fixedPath;  // nothing: the shared instance, in the app container
    // Set before the file is read, so a missing or damaged file is not read again until
    // resetStandard clears this flag.
    bool loaded = false;
    // The resolved file path, filled in by loadIfNeeded.
    std::string path;
    bool writable = true;  // false when a damaged file could not be moved aside
    // True when the values differ from the file last written. It is cleared when a write takes its
    // snapshot and set again if that write fails.
    bool dirty = false;
    bool writeScheduled = false;  // a background write has been started and has not yet begun
    std::map<std::string, Value> values;
    std::map<std::string, Json> keptEntries;  // unknown or damaged entries, written back as is
};

// The shared instance reads nothing yet; its path is resolved on first access, which lets
// resetStandard reload it from a new container.
UserDefaults::UserDefaults() : state_(std::make_unique<State>()) {}

// A fixed path is loaded at once, under mutex_ as loadIfNeeded requires.
UserDefaults::UserDefaults(std::string filePath) : state_(std::make_unique<State>()) {
    state_->fixedPath = std::move(filePath);
    std::lock_guard lock(mutex_);
    loadIfNeeded();
}

// Takes writeMutex_ before mutex_, like every other holder of both locks, so a write already in
// progress finishes before the final one.
UserDefaults::~UserDefaults() {
    std::lock_guard writing(writeMutex_);
    std::lock_guard lock(mutex_);
    writeIfDirty();
}

UserDefaults& UserDefaults::standard() {
    // Never destroyed: the exit handler flushes it after static objects may be gone.
    static UserDefaults* instance = [] {
        auto* made = new UserDefaults();
        standardInstance = made;
        std::atexit(&UserDefaults::flushStandardAtExit);
        return made;
    }();
    return *instance;
}

// Pending changes go to the old file first. Clearing loaded makes the next access resolve the path
// again and reload. A background write that fails after this sees the changed path and does not
// mark the new state dirty.
void UserDefaults::resetStandard() {
    UserDefaults& defaults = standard();
    std::lock_guard writing(defaults.writeMutex_);
    std::lock_guard lock(defaults.mutex_);
    defaults.writeIfDirty();
    State& state = *defaults.state_;
    state.loaded = false;
    state.path.clear();
    state.writable = true;
    state.dirty = false;
    state.values.clear();
    state.keptEntries.clear();
}

void UserDefaults::flushStandardAtExit() {
    if (!standardInstance) return;
    // Taking both locks waits out a background write that is already under way.
    std::lock_guard writing(standardInstance->writeMutex_);
    std::lock_guard lock(standardInstance->mutex_);
    standardInstance->writeIfDirty();
}

// The caller must hold mutex_. The method is const but changes State, which lives behind the
// state_ pointer, so const accessors can load.
void UserDefaults::loadIfNeeded() const {
    State& state = *state_;
    if (state.loaded) return;
    state.loaded = true;
    state.path =
        state.fixedPath
            ? *state.fixedPath
            : (std::filesystem::path(AppContainer::preferencesPath()) / kStandardFileName).string();
    // With no file yet, values start empty and the first write creates the file.
    if (!FileManager::fileExists(state.path)) return;

    std::optional<Json> json;
    if (auto bytes = FileManager::readFile(state.path)) json = parseJson(*bytes);
    // An unreadable or non-object file is renamed aside and values start empty; if the rename
    // fails, writing is turned off.
    if (!json || !json->is_object()) {
        state.writable = moveAside(state.path);
        return;
    }
    // Entries that decode go to values and the rest to keptEntries, so a tag this code does not
    // know survives the next rewrite.
    for (auto& [key, entry] : json->items()) {
        if (auto value = decodeValue(entry)) {
            state.values.insert_or_assign(key, std::move(*value));
        } else {
            state.keptEntries.insert_or_assign(key, std::move(entry));
        }
    }
}

namespace {

// The file's text for these values.
std::string fileText(const std::map<std::string, Json>& keptEntries,
                     const std::map<std::string, UserDefaults::Value>& values) {
    // Kept entries are written first and values second. A key is in at most one map, since loading
    // sorts each key into one of them and setObject erases the kept entry.
    Json json = Json::object();
    for (const auto& [key, entry] : keptEntries) json[key] = entry;
    for (const auto& [key, value] : values) json[key] = encodeValue(value);
    // Keys that are not UTF-8 (never made by this program's own code) are written with their
    // bad sequences replaced rather than failing the whole file.
    std::string text = json.dump(1, '\t', false, Json::error_handler_t::replace);
    text += '\n';
    return text;
}

bool writeFile(const std::string& path, const std::string& text) {
    // Missing parent folders are made first; only the result of the write itself is returned.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) FileManager::createDirectories(folder.string());
    return FileManager::writeFileAtomically(path, text);
}

}  // namespace

// Callers hold writeMutex_ and mutex_. Returns true when nothing needs writing (never loaded, or
// clean) and false when writing is off or fails. dirty stays set on failure, so the next write
// tries again.
bool UserDefaults::writeIfDirty() {
    State& state = *state_;
    if (!state.loaded) return true;
    if (!state.writable) return false;
    if (!state.dirty) return true;
    if (!writeFile(state.path, fileText(state.keptEntries, state.values))) return false;
    state.dirty = false;
    return true;
}

namespace {

// Open write batches of the shared instance.
std::atomic<int> openBatches{0};

}  // namespace

UserDefaults::WriteBatch::WriteBatch() {
    openBatches.fetch_add(1, std::memory_order_acq_rel);
}

UserDefaults::WriteBatch::~WriteBatch() {
    // fetch_sub returns the count before the decrement, so only the batch that takes it from 1 to
    // 0 writes. With two nested batches, the inner one sees 2 and returns, and the outer one
    // writes.
    if (openBatches.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The last one: what the burst changed, in one write, during which the values stay
    // readable (the update's last step reads the settings while its defaults are written).
    standard().writeOutsideLock(/*scheduled=*/false);
}

// Called with mutex_ held.
void UserDefaults::scheduleWrite() {
    State& state = *state_;
    // Only the shared instance, which is never destroyed, so the thread may outlive its caller.
    if (state.fixedPath || state.writeScheduled) return;
    // A batch writes its changes when it closes.
    if (openBatches.load(std::memory_order_acquire) > 0) return;
    // std::thread throws system_error when no thread can be started; the flag then stays false, so
    // the next change tries again.
    try {
        std::thread([this] { writeOutsideLock(/*scheduled=*/true); }).detach();
        // The thread cannot clear writeScheduled before it is set here, since it must first take
        // mutex_, which the caller holds. Many changes made before the thread runs therefore share
        // one write.
        state.writeScheduled = true;
    } catch (const std::system_error&) {
        // No thread to be had: the values are written by synchronize() or at exit.
    }
}

void UserDefaults::writeOutsideLock(bool scheduled) {
    // Writes happen one at a time and in the order their texts were taken, so an older text
    // never replaces a newer one. The values stay readable and writable meanwhile.
    std::lock_guard writing(writeMutex_);
    // The text is taken under mutex_ and written after that lock is released, while writeMutex_
    // stays held throughout.
    std::string path;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        State& state = *state_;
        // Cleared first, so any change after this snapshot schedules a new thread instead of being
        // lost.
        if (scheduled) state.writeScheduled = false;
        if (!state.loaded || !state.writable || !state.dirty) return;
        // A batch opened since this write was scheduled takes the changes into its own write.
        if (openBatches.load(std::memory_order_acquire) > 0) return;
        path = state.path;
        text = fileText(state.keptEntries, state.values);
        // dirty is cleared at the snapshot; a change made during the file write sets it again and
        // schedules its own write.
        state.dirty = false;
    }
    if (writeFile(path, text)) return;
    std::lock_guard lock(mutex_);
    // Not written: left for the next write (synchronize(), a later change, the exit), unless
    // the instance has moved to another container since.
    if (state_->loaded && state_->path == path) state_->dirty = true;
}

std::string UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return state_->path;
}

// Returns a copy, so the result stays valid after the lock is released.
std::optional<UserDefaults::Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return std::nullopt;
    return it->second;
}

void UserDefaults::setObject(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // The value it already holds changes nothing, and leaves nothing to write.
    if (!state_->keptEntries.count(key)) {
        auto held = state_->values.find(key);
        if (held != state_->values.end() && held->second == value) return;
    }
    state_->keptEntries.erase(key);
    state_->values.insert_or_assign(key, std::move(value));
    state_->dirty = true;
    scheduleWrite();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // The key may be in either map. Only an actual removal marks the state dirty, so removing an
    // absent key writes nothing.
    bool removed = state_->values.erase(key) + state_->keptEntries.erase(key) > 0;
    if (removed) {
        state_->dirty = true;
        scheduleWrite();
    }
}

// Only bool, integer and double values convert; 0.5 reads true, and a string, date or any other
// kind reads false.
bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (auto* b = std::get_if<bool>(&*value)) return *b;
    if (auto* n = std::get_if<std::int64_t>(&*value)) return *n != 0;
    if (auto* d = std::get_if<double>(&*value)) return *d != 0;  // NaN reads true, as != 0
    return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (auto* n = std::get_if<std::int64_t>(&*value)) return *n;
    if (auto* b = std::get_if<bool>(&*value)) return *b ? 1 : 0;
    // A double is truncated and clamped: 2.9 gives 2, and 1e300 gives the int64 maximum.
    if (auto* d = std::get_if<double>(&*value)) return clampToInteger(*d);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (auto* d = std::get_if<double>(&*value)) return *d;
    // Integers beyond 2^53 may round to the nearest representable double.
    if (auto* n = std::get_if<std::int64_t>(&*value)) return static_cast<double>(*n);
    if (auto* b = std::get_if<bool>(&*value)) return *b ? 1.0 : 0.0;
    return 0;
}

namespace {
template <typename T>
std::optional<T> getAs(std::optional<UserDefaults::Value> value) {
    if (!value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*value)) return std::move(*v);
    return std::nullopt;
}
}  // namespace

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    return getAs<std::string>(objectForKey(key));
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    return getAs<Date>(objectForKey(key));
}

// Returns only values stored as Bytes; text stored with setString is not returned here.
std::optional<std::string> UserDefaults::dataForKey(const std::string& key) const {
    auto bytes = getAs<Bytes>(objectForKey(key));
    if (!bytes) return std::nullopt;
    return std::move(bytes->bytes);
}

std::optional<UserDefaults::NumberArray> UserDefaults::arrayForKey(const std::string& key) const {
    return getAs<NumberArray>(objectForKey(key));
}

std::optional<UserDefaults::DateTable> UserDefaults::dateTableForKey(const std::string& key) const {
    return getAs<DateTable>(objectForKey(key));
}

void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, value);
}
void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    setObject(key, value);
}
void UserDefaults::setDouble(const std::string& key, double value) {
    setObject(key, value);
}
void UserDefaults::setString(const std::string& key, std::string value) {
    // Names the std::string alternative explicitly; the same bytes passed to setData are wrapped
    // in Bytes and stored under the "data" tag instead.
    setObject(key, Value(std::in_place_type<std::string>, std::move(value)));
}
void UserDefaults::setDate(const std::string& key, Date value) {
    setObject(key, value);
}
void UserDefaults::setData(const std::string& key, std::string bytes) {
    setObject(key, Bytes{std::move(bytes)});
}
void UserDefaults::setArray(const std::string& key, NumberArray value) {
    setObject(key, std::move(value));
}
void UserDefaults::setDateTable(const std::string& key, DateTable value) {
    setObject(key, std::move(value));
}

bool UserDefaults::synchronize() {
    // Waits for any background write in progress, then writes whatever is still dirty. Loading
    // first resolves the path, so a never-touched instance returns true without writing.
    std::lock_guard writing(writeMutex_);
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return writeIfDirty();
}

}  // namespace platform
