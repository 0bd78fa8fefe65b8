#include "platform/net/network_link.h"

#include <atomic>

#include "platform/net/curl_handles.h"

namespace platform::net {

namespace {

std::atomic<bool> offline{false};

curl_socket_t refuseSocket(void*, curlsocktype, curl_sockaddr*) {
    return CURL_SOCKET_BAD;  // libcurl: CURLE_COULDNT_CONNECT
}

}  // namespace

bool NetworkLink::isOffline() {
    return offline.load(std::memory_order_acquire);
}

void NetworkLink::setOffline(bool value) {
    offline.store(value, std::memory_order_release);
}

bool applyNetworkLink(CURL* easy) {
    if (!NetworkLink::isOffline()) return true;
    // A fresh connection, so that a connection kept alive from earlier cannot carry the
    // transfer; opening its socket is then refused.
    return curl::easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
           curl::easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &refuseSocket) == CURLE_OK;
}

}  // namespace platform::net
