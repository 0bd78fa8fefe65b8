#pragma once

namespace platform::services {

// How the device reaches the network at this moment.
enum class NetworkKind { Wifi, Cellular, Offline };

// The process-wide network state. The simulator's "network" command and tests set it; it is
// Wi-Fi until told otherwise. Offline also takes the machine off the network
// (platform::net::NetworkLink): every request that starts then fails as without a connection.
// Readable and settable from any thread.
class NetworkStatus {
  public:
    static NetworkKind current();
    static void set(NetworkKind kind);
};

// A Wi-Fi availability check: answers whether the device can reach the network over Wi-Fi now.
// It keeps no state of its own; every answer reads the current NetworkStatus.
class WifiCheck {
  public:
    bool isReachableViaWifi() const;
};

}  // namespace platform::services
