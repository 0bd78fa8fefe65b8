/*
 * Checks that the process-wide offline switch on NetworkLink makes network requests fail as if
 * there were no connection, whether they go through HttpClient, URLLoader, or a queued
 * DownloadRequest, while file URLs still load. Each test runs on the main-thread fixture with a
 * loopback server serving /hello. TearDown switches offline back off before the server goes, so
 * the global state never carries into later tests.
 */
#include "platform/net/network_link.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/net/http_client.h"
#include "platform/net/request_queue.h"
#include "platform/net/url_loader.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;

class NetworkLinkTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // The server lives in an optional so that TearDown can destroy it at a chosen point,
        // before the base fixture tears down.
        server_.emplace([](httplib::Server& server) {
            server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("hello", "text/plain");
            });
        });
    }
    void TearDown() override {
        NetworkLink::setOffline(false);
        server_.reset();
        MainThreadFixture::TearDown();
    }
    std::string url(const std::string& path) const { return server_->url(path); }

    std::optional<kalvani::testing::LoopbackServer> server_;
};

TEST_F(NetworkLinkTest, OfflineRequestsFailAsWithoutAConnectionAndComeBackOnline) {
    HttpClient client;
    ASSERT_EQ(client.get(url("/hello")), "hello");  // keeps a connection alive, maybe

    NetworkLink::setOffline(true);
    // Even a client that may still hold an open connection fails while offline.
    EXPECT_EQ(client.get(url("/hello")), std::nullopt);
    const auto loaded = URLLoader::load(URLRequest(url("/hello")));
    ASSERT_FALSE(loaded.succeeded());
    EXPECT_EQ(loaded.error->code, URLErrorCode::NetworkFailure);

    NetworkLink::setOffline(false);
    EXPECT_EQ(client.get(url("/hello")), "hello");
}

TEST_F(NetworkLinkTest, OfflineKeepsFilesLoading) {
    const auto path = std::filesystem::temp_directory_path() / "network_link_test.txt";
    std::ofstream(path) << "local";
    NetworkLink::setOffline(true);
    // A file URL bypasses the offline switch.
    const auto loaded = URLLoader::load(URLRequest("file://" + path.string()));
    // Removed before the assertions, so a failure still leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(loaded.succeeded());
    EXPECT_EQ(loaded.data, "local");
}

TEST_F(NetworkLinkTest, OfflineQueuedDownloadFailsToConnect) {
    const auto folder = std::filesystem::temp_directory_path() / "network_link_queue";
    std::filesystem::create_directories(folder);
    auto request = std::make_shared<DownloadRequest>(url("/hello"));
    request->setDownloadDestinationPath((folder / "hello.txt").string());
    RequestQueue queue;
    bool failed = false;
    queue.setRequestDidFail([&](const std::shared_ptr<DownloadRequest>&) { failed = true; });
    NetworkLink::setOffline(true);
    queue.addRequest(request);
    queue.start();
    // Runs the main-thread loop until the failure callback has set the flag. An expectation
    // failure here means it never ran.
    EXPECT_TRUE(kalvani::testing::pump([&] { return failed; }));
    ASSERT_TRUE(request->error().has_value());
    // A queued download that is stopped by offline reports a connection failure.
    EXPECT_EQ(request->error()->code, RequestErrorCode::ConnectionFailure);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform::net
