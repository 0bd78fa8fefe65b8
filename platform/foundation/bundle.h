#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The application's bundle: its resources folder and its information table.
//
// The resources folder is the source tree's "resources" folder unless setResourcePath() names
// another. The information table is the flat JSON object in "info.json" of that folder: texts
// as they stand, numbers and booleans as their JSON text; other values are left out. Values set
// with setInfoValue() win over the file's (the simulator and tests configure the application
// this way). A missing or damaged info.json gives an empty table.
//
// All member functions may be called from any thread.
class Bundle {
  public:
    static Bundle& main();
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    std::string resourcePath() const;
    // Points the bundle at another resources folder (empty: back to the default).
    void setResourcePath(const std::string& path);

    // The absolute path of the first file named "<name>.<type>" (or "<name>" when type is
    // empty) in the resources folder or below it: the shallowest match wins, folders of one
    // level in name order. Nothing when there is no such file. Names containing "/" never match.
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& type) const;

    std::optional<std::string> infoValue(const std::string& key) const;
    std::map<std::string, std::string> infoValues() const;
    void setInfoValue(const std::string& key, const std::string& value);
    void clearInfoOverrides();

    // The resources folder used when none was set.
    static std::string defaultResourcePath();

  private:
    struct State;

    Bundle();
    void loadInfoIfNeeded() const;        // mutex_ held
    void indexResourcesIfNeeded() const;  // mutex_ held

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

}  // namespace platform
