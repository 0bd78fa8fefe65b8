#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::net {

// The process's one cookie store. Cookies are kept as libcurl's cookie-file lines
// (domain, subdomains flag, path, secure flag, expiry, name, value, separated by tabs; an
// HttpOnly cookie's domain carries the "#HttpOnly_" prefix). Each transfer runs libcurl's cookie
// engine on a private copy: it is handed snapshot() before it starts and gives back, through
// merge(), what it was handed and what it ended with. Only the cookies that transfer set,
// changed or deleted are written back, so transfers running at the same time on other threads
// never undo each other's cookies. Thread-safe.
class CookieJar {
  public:
    // The jar shared by every HTTP client of the process.
    static CookieJar& shared();

    // The unexpired cookies, one line each.
    std::vector<std::string> snapshot() const;

    // Writes back one transfer's changes: a cookie present in `after` with a different line
    // than in `before` is stored; a cookie of `before` missing from `after` (deleted or expired
    // during the transfer) is removed, unless another transfer has replaced it meanwhile.
    void merge(const std::vector<std::string>& before, const std::vector<std::string>& after);

    // Forgets every cookie.
    void clear();

    // The names of the unexpired cookies (in domain, path, name order).
    std::vector<std::string> names() const;

  private:
    mutable std::mutex mutex_;
    // Cookie identity (domain, path, name) -> its line.
    std::map<std::string, std::string> cookies_;
};

}  // namespace platform::net
