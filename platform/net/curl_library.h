#pragma once

// libcurl, loaded when the process makes its first transfer handle rather than when the program
// starts: libcurl brings some thirty shared libraries (TLS, Kerberos, LDAP, SSH, ...) whose
// loading would otherwise sit in front of the first screen. The first handle is made on the
// thread that first needs the network, usually a background queue, so the loading runs beside
// the start-up work of the main thread.
//
// The functions below are libcurl's, with the same contracts; platform/net calls libcurl only
// through them. When the library cannot be loaded, load() answers false, the makers answer
// nullptr, every other call fails with CURLE_FAILED_INIT (CURLM_INTERNAL_ERROR,
// CURLSHE_NOT_BUILT_IN) and easy_strerror() says that libcurl is missing: every transfer then
// fails to start, with that message, and nothing crashes.
#include <curl/curl.h>

namespace platform::net::curl {

// Loads libcurl and runs its process-wide initialisation, exactly once; safe from any thread.
// True when libcurl is ready. Every maker below calls it (libcurl is loaded before the first
// handle or list is made); calling it again is free.
bool load();

struct Functions {
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLSH* (*share_init)() = nullptr;
    CURLSHcode (*share_cleanup)(CURLSH*) = nullptr;
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

// The loaded functions (load() first); all null when libcurl could not be loaded.
const Functions& functions();

inline CURL* easy_init() {
    return load() ? functions().easy_init() : nullptr;
}
inline void easy_cleanup(CURL* handle) {
    if (handle && functions().easy_cleanup) functions().easy_cleanup(handle);
}
template <class Value>
CURLcode easy_setopt(CURL* handle, CURLoption option, Value value) {
    return functions().easy_setopt ? functions().easy_setopt(handle, option, value)
                                   : CURLE_FAILED_INIT;
}
template <class Out>
CURLcode easy_getinfo(CURL* handle, CURLINFO info, Out out) {
    return functions().easy_getinfo ? functions().easy_getinfo(handle, info, out)
                                    : CURLE_FAILED_INIT;
}
const char* easy_strerror(CURLcode code);

inline CURLM* multi_init() {
    return load() ? functions().multi_init() : nullptr;
}
inline CURLMcode multi_cleanup(CURLM* handle) {
    return functions().multi_cleanup ? functions().multi_cleanup(handle) : CURLM_INTERNAL_ERROR;
}
inline CURLMcode multi_add_handle(CURLM* multi, CURL* easy) {
    return functions().multi_add_handle ? functions().multi_add_handle(multi, easy)
                                        : CURLM_INTERNAL_ERROR;
}
inline CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) {
    return functions().multi_remove_handle ? functions().multi_remove_handle(multi, easy)
                                           : CURLM_INTERNAL_ERROR;
}
inline CURLMcode multi_perform(CURLM* multi, int* running) {
    return functions().multi_perform ? functions().multi_perform(multi, running)
                                     : CURLM_INTERNAL_ERROR;
}
inline CURLMcode multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount,
                            int timeoutMilliseconds, int* ready) {
    return functions().multi_poll
               ? functions().multi_poll(multi, extra, extraCount, timeoutMilliseconds, ready)
               : CURLM_INTERNAL_ERROR;
}
inline CURLMcode multi_wakeup(CURLM* multi) {
    return functions().multi_wakeup ? functions().multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}
inline CURLMsg* multi_info_read(CURLM* multi, int* queued) {
    if (!functions().multi_info_read) {
        if (queued) *queued = 0;
        return nullptr;
    }
    return functions().multi_info_read(multi, queued);
}

inline CURLSH* share_init() {
    return load() ? functions().share_init() : nullptr;
}
inline CURLSHcode share_cleanup(CURLSH* share) {
    return functions().share_cleanup ? functions().share_cleanup(share) : CURLSHE_NOT_BUILT_IN;
}
template <class Value>
CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, Value value) {
    return functions().share_setopt ? functions().share_setopt(share, option, value)
                                    : CURLSHE_NOT_BUILT_IN;
}

inline curl_slist* slist_append(curl_slist* list, const char* text) {
    return load() ? functions().slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
    if (list && functions().slist_free_all) functions().slist_free_all(list);
}

}  // namespace platform::net::curl
