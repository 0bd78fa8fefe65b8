#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/url_cache.h"

namespace kalvani {

// The process's shared URL cache while the application runs. The article page is rendered
// locally and loaded from an address on the application host (the bundle's "appBaseUrl"); it
// names its images and poll scripts by bare file names. This cache answers, without any network
// traffic:
//   - an application-host address ending in "#" (the page address "<appBaseUrl><number>#") with
//     the page HTML it was handed last;
//   - every other application-host address with the file of that name in the folder it was
//     handed last (the name is the address with every occurrence of appBaseUrl removed; a query
//     or fragment stays part of it). A missing file gives an empty answer.
// Any other address gets no answer here, so it loads from the network.
//
// Only real files inside the folder are served: a name that would lead out of it (a ".."
// segment, also percent-encoded, an absolute name, an encoded "/") and a file reached through a
// symbolic link anywhere below the folder get the answer of a missing file.
//
// The page and the folder may be replaced from the main thread while the URL loading system
// asks from its own threads. Both live in one immutable snapshot that is swapped whole; an
// answer is built from one snapshot, and setPage() replaces the page and its folder together so
// that no reader ever sees one page with another page's folder.
class CustomURLCache : public platform::net::URLCache {
  public:
    // What the cache serves: the page HTML (absent: an empty page) and the folder of its files.
    struct Page {
        std::optional<std::string> html;
        std::string basePath;
    };

    CustomURLCache();

    // The installed shared URL cache when it is a CustomURLCache; nullptr otherwise.
    static std::shared_ptr<CustomURLCache> shared();

    std::optional<std::string> currentHtml() const;
    void setCurrentHtml(std::optional<std::string> html);
    std::string basePath() const;
    void setBasePath(std::string path);
    // Replaces the page and its folder in one step.
    void setPage(std::optional<std::string> html, std::string basePath);
    // The page and the folder as one consistent pair.
    Page page() const;

    std::optional<platform::net::CachedURLResponse> cachedResponseForRequest(
        const platform::net::URLRequest& request) override;

    // The page: "text/html", "utf-8", the HTML's bytes (none when no HTML is set).
    platform::net::CachedURLResponse currentHtmlResponseWithUrl(const std::string& url) const;
    // The file named by `address` (an application-host address) for the request URL `url`, with
    // the MIME type of the name's extension; never stored by a cache.
    platform::net::CachedURLResponse imageResponse(const std::string& address,
                                                   const std::string& url) const;
    // The MIME type of a file-name extension, compared exactly (case-sensitive); "text/plain"
    // for anything not in the table, the empty extension included.
    static std::string mimeTypeFromExtension(const std::string& extension);

  private:
    std::shared_ptr<const Page> snapshot() const;
    void replace(std::shared_ptr<const Page> page);

    mutable std::mutex mutex_;  // guards the swap of page_ only
    std::shared_ptr<const Page> page_;
};

}  // namespace kalvani
