#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/graphics/bitmap.h"

namespace kalvani {

// The process-wide disk cache of response bodies. Each value is one file in
// "Documents/PelmCache", named by the MD5 of its key; the expiry date of every key is kept in
// the user-defaults record "PelmCache". An entry is present while its date is later than now
// and its file exists. Expired files are removed when the cache is first opened in a process;
// their keys stay listed in the record.
//
// Every operation runs under the cache's lock, so any thread may use the shared instance.
class PelmCache {
  public:
    static constexpr double kDefaultTimeout = 86400;  // one day

    // The application's instance (App::responseCache()), opened on first use.
    static std::shared_ptr<PelmCache> currentCache();

    bool hasCacheForKey(const std::string& key);
    std::optional<std::string> dataForKey(const std::string& key);
    void setData(const std::string& bytes, const std::string& key,
                 double timeoutInterval = kDefaultTimeout);

    std::optional<std::string> stringForKey(const std::string& key);
    void setString(const std::string& text, const std::string& key,
                   double timeoutInterval = kDefaultTimeout);

    // An image decoded from the stored bytes; stored as its PNG encoding.
    platform::graphics::BitmapPtr imageForKey(const std::string& key);
    void setImage(const platform::graphics::Bitmap& image, const std::string& key,
                  double timeoutInterval = kDefaultTimeout);

    // The file a key's value lives in.
    std::string pathForKey(const std::string& key) const;

    PelmCache();

  private:
    bool presentLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    std::string folder_;
    std::map<std::string, platform::Date> cacheDictionary_;
};

}  // namespace kalvani
