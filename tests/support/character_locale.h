#pragma once

#include <clocale>
#include <string>

namespace kalvani::testing {

// The C library's character locale (LC_CTYPE) set to `name` while the object lives, when the
// system has that locale (active()); the one before comes back after. A Turkish locale is the
// one whose case mapping differs from "C" for ASCII letters: "I" does not become "i".
class ScopedCharacterLocale {
  public:
    explicit ScopedCharacterLocale(const char* name)
        : previous_(std::setlocale(LC_CTYPE, nullptr)),
          active_(std::setlocale(LC_CTYPE, name) != nullptr) {}
    ~ScopedCharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    ScopedCharacterLocale(const ScopedCharacterLocale&) = delete;
    ScopedCharacterLocale& operator=(const ScopedCharacterLocale&) = delete;

    bool active() const { return active_; }

  private:
    std::string previous_;
    bool active_;
};

}  // namespace kalvani::testing
