#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform::services {

// What the application tells the sharing kit about itself and its service accounts. The kit
// asks for a value by key ("appName", "appURL", a service's application id or key ...);
// nothing means the application has no value for it.
class SharingConfiguration {
  public:
    virtual ~SharingConfiguration() = default;
    virtual std::optional<std::string> valueForKey(const std::string& key) const = 0;
};

// The social-sharing kit: one sharer per service. This is its configuration entry point, which
// keeps the application's configuration for the whole process.
class SharingKit {
  public:
    static void setConfiguration(std::shared_ptr<SharingConfiguration> configuration);
    static std::shared_ptr<SharingConfiguration> configuration();
};

}  // namespace platform::services
