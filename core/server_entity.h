#pragma once

#include <optional>
#include <string>

namespace kalvani {

// The base of every record filled from the site's JSON. A record exposes its text fields by
// name; setting a name the record does not have is ignored, so unknown members cost nothing.
class ServerEntity {
  public:
    virtual ~ServerEntity() = default;

    // Sets the field called `name` (nothing clears it). Unknown names are ignored.
    virtual void setValueForKey(const std::string& name, std::optional<std::string> value);
};

}  // namespace kalvani
