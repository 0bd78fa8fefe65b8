/*
 * Keeps the network kind in one process-wide atomic that current() and WifiCheck read and set()
 * writes; a process reset returns it to Wi-Fi.
 */
#include "platform/services/network_status.h"
#include "platform/foundation/process_reset.h"

#include <atomic>

#include "platform/net/network_link.h"

namespace platform::services {

namespace {

std::atomic<NetworkKind>& state() {
    static std::atomic<NetworkKind> kind{NetworkKind::Wifi};
    return kind;
}

}  // namespace

NetworkKind NetworkStatus::current() {
    return state().load(std::memory_order_acquire);
}

void NetworkStatus::set(NetworkKind kind) {
    state().store(kind, std::memory_order_release);
    // Runs for every kind, so leaving Offline puts the link back online.
    net::NetworkLink::setOffline(kind == NetworkKind::Offline);
}

bool WifiCheck::isReachableViaWifi() const {
    return NetworkStatus::current() == NetworkKind::Wifi;
}

namespace {
const platform::ProcessResetRegistrar networkStatusReset([] {
    NetworkStatus::set(NetworkKind::Wifi);
});
}  // namespace

}  // namespace platform::services
