#pragma once

namespace platform::net {

// Whether the machine has a network connection at all. While it is offline, every transfer
// that starts (HttpClient, the URL loading of http and https addresses, RequestQueue) fails at
// once, as on a machine without a connection: libcurl is refused a socket and reports that it
// could not connect. Transfers already running go on. Answers from the shared URL cache and
// file:// loads do not need the network and are unaffected.
//
// Online by default. Thread-safe. platform::services::NetworkStatus sets it.
class NetworkLink {
  public:
    static bool isOffline();
    static void setOffline(bool offline);
};

}  // namespace platform::net
