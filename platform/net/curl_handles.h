#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/curl_library.h"

namespace platform::net {

// Ends a transfer that moves no byte, in either direction, for a given time: a peer that stops
// answering in the middle of a transfer, or never answers after the request went out. libcurl's
// own low-speed check averages the speed over several seconds and so ends such a transfer
// several seconds late; this one measures the time since the last byte. One guard watches one
// transfer and lives as long as its easy handle.
class StallGuard {
  public:
    StallGuard() = default;
    StallGuard(const StallGuard&) = delete;
    StallGuard& operator=(const StallGuard&) = delete;

    // Watches `easy` (through its progress callback), ending it after `limit` without a byte.
    // The time starts now. False when libcurl refuses the callback.
    bool watch(CURL* easy, std::chrono::milliseconds limit);
    // Whether the guard ended the transfer (which then fails with CURLE_ABORTED_BY_CALLBACK).
    bool stalled() const { return stalled_; }

  private:
    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);

    std::chrono::milliseconds limit_{0};
    curl_off_t lastBytes_ = -1;
    std::chrono::steady_clock::time_point lastChange_{};
    bool stalled_ = false;
};

// Puts the HTTP client's transfer defaults (docs/http-client.md: time-outs, redirects, protocols,
// compression, no signals, shared name lookups, the cookie engine switched on with no cookies)
// on an easy handle, so that every transfer of the process behaves alike; `stall` watches the
// transfer for the default stall time. Defined beside the defaults in http_client.cpp. False when
// libcurl refuses one of them.
bool applyTransferDefaults(CURL* easy, StallGuard& stall);

// While the machine is offline (NetworkLink), makes the transfer fail to connect at once.
// Called by applyTransferDefaults; defined in network_link.cpp. False when libcurl refuses.
bool applyNetworkLink(CURL* easy);

// Owns one easy handle (one transfer's settings and state). Move-only. A handle that libcurl
// could not make reads as false.
class CurlEasy {
  public:
    CurlEasy();

    CURL* get() const { return handle_.get(); }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    struct Cleanup {
        void operator()(CURL* handle) const { curl::easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, Cleanup> handle_;
};

// Owns one multi handle, which drives transfers without blocking and can be woken from another
// thread. Move-only; reads as false when libcurl could not make it.
class CurlMulti {
  public:
    CurlMulti();

    CURLM* get() const { return handle_.get(); }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    struct Cleanup {
        void operator()(CURLM* handle) const { curl::multi_cleanup(handle); }
    };
    std::unique_ptr<CURLM, Cleanup> handle_;
};

// Owns one share handle (data shared between easy handles). Move-only; reads as false when
// libcurl could not make it. Every easy handle using it must be gone before it is destroyed.
class CurlShare {
  public:
    CurlShare();

    CURLSH* get() const { return handle_.get(); }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    struct Cleanup {
        void operator()(CURLSH* handle) const { curl::share_cleanup(handle); }
    };
    std::unique_ptr<CURLSH, Cleanup> handle_;
};

// Owns a libcurl string list (header lines, cookie lines). Starts empty. Move-only.
class CurlSlist {
  public:
    CurlSlist() = default;
    // Takes ownership of a list that libcurl handed out.
    static CurlSlist adopt(curl_slist* list);

    // Appends a copy of the text; false when libcurl is out of memory (the list is unchanged).
    bool append(const std::string& text);

    curl_slist* get() const { return list_.get(); }
    bool empty() const { return list_ == nullptr; }
    // The entries, in order.
    std::vector<std::string> strings() const;

  private:
    struct Cleanup {
        void operator()(curl_slist* list) const { curl::slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, Cleanup> list_;
};

// The cookies libcurl holds for a transfer (its cookie engine's lines); nothing when they cannot
// be read.
std::optional<std::vector<std::string>> cookieLines(CURL* easy);

// A C file that closes itself, for the bodies that transfers write.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace platform::net
