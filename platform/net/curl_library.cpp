/*
 * Loads libcurl at run time on first use and fills a table of its entry points. load() runs the
 * attempt once through std::call_once, which also publishes loaded and ready to every caller. A
 * failed attempt is not repeated, leaving functions() with null pointers.
 */
#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <thread>

namespace platform::net::curl {

namespace {

// The library's name with its ABI version: the one the program was built against.
constexpr const char* kLibraryName = "libcurl.so.4";

// Zero-initialized at namespace scope, so every pointer is null until a complete load copies f in.
Functions loaded;
bool ready = false;

template <class Pointer>
bool find(void* library, const char* name, Pointer& pointer) {
    // Cast to the exact pointer type the table declares.
    pointer = reinterpret_cast<Pointer>(::dlsym(library, name));
    return pointer != nullptr;
}

void loadOnce() {
    // Never closed: transfers on background threads may run until the process exits.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    Functions f;
    CURLcode (*globalInit)(long) = nullptr;
    // The && chain stops at the first missing symbol, and the partly filled f is then dropped.
    const bool complete = find(library, "curl_global_init", globalInit) &&
                          find(library, "curl_easy_init", f.easy_init) &&
                          find(library, "curl_easy_cleanup", f.easy_cleanup) &&
                          find(library, "curl_easy_setopt", f.easy_setopt) &&
                          find(library, "curl_easy_getinfo", f.easy_getinfo) &&
                          find(library, "curl_easy_strerror", f.easy_strerror) &&
                          find(library, "curl_multi_init", f.multi_init) &&
                          find(library, "curl_multi_cleanup", f.multi_cleanup) &&
                          find(library, "curl_multi_add_handle", f.multi_add_handle) &&
                          find(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
                          find(library, "curl_multi_perform", f.multi_perform) &&
                          find(library, "curl_multi_poll", f.multi_poll) &&
                          find(library, "curl_multi_wakeup", f.multi_wakeup) &&
                          find(library, "curl_multi_info_read", f.multi_info_read) &&
                          find(library, "curl_share_init", f.share_init) &&
                          find(library, "curl_share_cleanup", f.share_cleanup) &&
                          find(library, "curl_share_setopt", f.share_setopt) &&
                          find(library, "curl_slist_append", f.slist_append) &&
                          find(library, "curl_slist_free_all", f.slist_free_all);
    // The process never calls curl_global_cleanup, for the same reason.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    // Reached only with every symbol found and global setup done, so the table is complete or all
    // null.
    loaded = f;
    ready = true;
}

}  // namespace

bool load() {
    static std::once_flag once;
    std::call_once(once, loadOnce);
    return ready;
}

const Functions& functions() {
    load();
    return loaded;
}

const char* easy_strerror(CURLcode code) {
    // A null entry means no complete load; the fixed text stands in for libcurl's message.
    if (!functions().easy_strerror) return "the network library (libcurl) could not be loaded";
    return functions().easy_strerror(code);
}

}  // namespace platform::net::curl
