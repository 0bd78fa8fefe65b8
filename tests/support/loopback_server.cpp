/*
 * Binds a cpp-httplib server to a port chosen by bind_to_any_port and listens on its own thread
 * until stop() ends and joins it.
 */
#include "tests/support/loopback_server.h"

#include <chrono>

namespace kalvani::testing {

LoopbackServer::LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
    server_.set_keep_alive_timeout(1);
    if (routes) routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor returns only once is_running() holds, polling each millisecond.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::stop() {
    // A second call, such as the destructor's after an explicit stop(), returns here.
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace kalvani::testing
