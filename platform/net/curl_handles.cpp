/*
 * Creates libcurl handles through the loaded function table and wraps string lists so that appends
 * and cookie reads keep single ownership.
 */
#include "platform/net/curl_handles.h"

namespace platform::net {

CurlEasy::CurlEasy() {
    handle_.reset(curl::easy_init());
}

CurlMulti::CurlMulti() {
    handle_.reset(curl::multi_init());
}

CurlShare::CurlShare() {
    handle_.reset(curl::share_init());
}

CurlSlist CurlSlist::adopt(curl_slist* list) {
    CurlSlist result;
    result.list_.reset(list);
    return result;
}

bool CurlSlist::append(const std::string& text) {
    // On failure curl_slist_append returns nullptr and leaves the old list alone.
    curl_slist* head = curl::slist_append(list_.get(), text.c_str());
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

std::optional<std::vector<std::string>> cookieLines(CURL* easy) {
    curl_slist* list = nullptr;
    if (curl::easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return std::nullopt;
    // The cookie list belongs to the caller; adopting it frees it after copying, and a null list
    // gives no lines.
    return CurlSlist::adopt(list).strings();
}

}  // namespace platform::net
