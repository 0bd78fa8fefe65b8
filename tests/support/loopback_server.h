#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

namespace kalvani::testing {

// A cpp-httplib server on a free loopback port, served from a thread of its own for the life of
// the object. `routes` sets the server up (handlers, keep-alive) before it listens; handlers may
// also be added later through -> . Connections are kept alive for at most a second, so that
// stopping does not wait on an idle client.
class LoopbackServer {
  public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Stops listening and waits for the server's thread; the destructor does it too. An owner
    // whose handlers use its own members stops the server before those members go.
    void stop();

    httplib::Server& operator*() { return server_; }
    httplib::Server* operator->() { return &server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path` ("/page").
    std::string url(std::string_view path) const;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace kalvani::testing
