#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace platform::services {

// The device's general pasteboard: the one text that "copy" puts there for any application to
// paste. It lives as long as the process (the simulator prints it with `paste`); a fresh
// process starts with an empty pasteboard. Any thread.
class Pasteboard {
  public:
    static Pasteboard& general();

    // The text on the pasteboard; nothing when none was copied.
    std::optional<std::string> string() const;
    void setString(std::string text);
    // Empties the pasteboard.
    void clear();

    Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
};

}  // namespace platform::services
