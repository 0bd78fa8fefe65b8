/*
 * Keys each libcurl cookie-file line by domain (HttpOnly prefix dropped), path and name, and keeps
 * the jar as a map from key to whole line. Reads filter out expired lines as they go. merge()
 * indexes a transfer's before and after lines by key, writes back only the difference and then
 * prunes expired entries. The map is touched only under the mutex.
 */
#include "platform/net/cookie_jar.h"

#include <charconv>
#include <ctime>
#include <string_view>

namespace platform::net {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Field positions of a cookie-file line.
constexpr size_t kDomainField = 0;
constexpr size_t kPathField = 2;
constexpr size_t kExpiryField = 4;
constexpr size_t kNameField = 5;

// Splits on each tab and keeps empty fields: n tabs give n+1 fields.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

struct ParsedCookie {
    std::string key;  // empty when the line is not a cookie
    std::string name;
    long long expiry = 0;  // seconds since 1970; 0 for a cookie that lasts the session
};

ParsedCookie parse(std::string_view line) {
    ParsedCookie cookie;
    const auto fields = splitFields(line);
    // Fewer than six fields leaves the key empty, which callers read as not a cookie.
    if (fields.size() <= kNameField) return cookie;
    std::string_view domain = fields[kDomainField];
    if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    // A '#' left after the prefix marks a comment line. HttpOnly and plain lines with the same
    // domain, path and name share one key.
    if (domain.empty() || domain.front() == '#') return cookie;
    const std::string_view expiry = fields[kExpiryField];
    // A non-numeric expiry leaves 0, so the cookie counts as lasting the session.
    std::from_chars(expiry.data(), expiry.data() + expiry.size(), cookie.expiry);
    cookie.name = std::string(fields[kNameField]);
    cookie.key.append(domain)
        .append("\t")
        .append(fields[kPathField])
        .append("\t")
        .append(cookie.name);
    return cookie;
}

bool expired(const ParsedCookie& cookie, long long now) {
    // Expiry 100 at now 100 is not yet expired.
    return cookie.expiry != 0 && cookie.expiry < now;
}

long long currentTime() {
    return static_cast<long long>(std::time(nullptr));
}

std::map<std::string, std::string> index(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> result;
    for (const auto& line : lines) {
        auto cookie = parse(line);
        // When lines share a key, the later one wins.
        if (!cookie.key.empty()) result[std::move(cookie.key)] = line;
    }
    return result;
}

}  // namespace

CookieJar& CookieJar::shared() {
    // Never destroyed: transfers on background threads may still use it while the process exits.
    static auto* jar = new CookieJar();
    return *jar;
}

std::vector<std::string> CookieJar::snapshot() const {
    const long long now = currentTime();
    std::vector<std::string> lines;
    std::lock_guard lock(mutex_);
    lines.reserve(cookies_.size());
    for (const auto& [key, line] : cookies_) {
        if (!expired(parse(line), now)) lines.push_back(line);
    }
    return lines;
}

void CookieJar::merge(const std::vector<std::string>& before,
                      const std::vector<std::string>& after) {
    const auto given = index(before);
    const auto kept = index(after);
    std::lock_guard lock(mutex_);
    for (const auto& [key, line] : kept) {
        const auto old = given.find(key);
        // Lines the transfer left unchanged are skipped, so they cannot overwrite what another
        // transfer stored meanwhile.
        if (old == given.end() || old->second != line) cookies_[key] = line;
    }
    for (const auto& [key, line] : given) {
        if (kept.count(key) != 0) continue;
        const auto stored = cookies_.find(key);
        // If before held A=1 and after has no A, A is erased only if the jar still holds A=1, so
        // an A=2 stored by another transfer stays.
        if (stored != cookies_.end() && stored->second == line) cookies_.erase(stored);
    }
    const long long now = currentTime();
    std::erase_if(cookies_, [now](const auto& entry) { return expired(parse(entry.second), now); });
}

void CookieJar::clear() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

std::vector<std::string> CookieJar::names() const {
    const long long now = currentTime();
    std::vector<std::string> result;
    std::lock_guard lock(mutex_);
    for (const auto& [key, line] : cookies_) {
        auto cookie = parse(line);
        if (!expired(cookie, now)) result.push_back(std::move(cookie.name));
    }
    return result;
}

}  // namespace platform::net
