#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An impossible case or an abstract method reached: carries a name and a reason, as the
// application's own exceptions do ("error" / "abstract method", ...).
class Exception : public std::runtime_error {
  public:
    Exception(std::string name, std::string reason);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string name_;
    std::string reason_;
};

}  // namespace platform
