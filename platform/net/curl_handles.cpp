#include "platform/net/curl_handles.h"

#include <mutex>

namespace platform::net {

void ensureCurlInitialized() {
    static std::once_flag once;
    // The process never calls curl_global_cleanup: background transfers may still be running
    // while the process exits.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasy::CurlEasy() {
    ensureCurlInitialized();
    handle_.reset(curl_easy_init());
}

CurlMulti::CurlMulti() {
    ensureCurlInitialized();
    handle_.reset(curl_multi_init());
}

CurlShare::CurlShare() {
    ensureCurlInitialized();
    handle_.reset(curl_share_init());
}

CurlSlist CurlSlist::adopt(curl_slist* list) {
    CurlSlist result;
    result.list_.reset(list);
    return result;
}

bool CurlSlist::append(const std::string& text) {
    // On failure curl_slist_append returns nullptr and leaves the old list alone.
    curl_slist* head = curl_slist_append(list_.get(), text.c_str());
    if (head == nullptr) return false;
    (void)list_.release();
    list_.reset(head);
    return true;
}

std::vector<std::string> CurlSlist::strings() const {
    std::vector<std::string> result;
    for (const curl_slist* item = list_.get(); item != nullptr; item = item->next) {
        if (item->data != nullptr) result.emplace_back(item->data);
    }
    return result;
}

}  // namespace platform::net
