/*
 * Stores a name and a reason, and joins them as "name: reason" for what().
 */
#include "platform/foundation/exception.h"

namespace platform {

Exception::Exception(std::string name, std::string reason)
    : std::runtime_error(name + ": " + reason),
      name_(std::move(name)),
      reason_(std::move(reason)) {}

}  // namespace platform
