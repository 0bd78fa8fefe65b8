#include "platform/services/network_status.h"

#include <thread>

#include <gtest/gtest.h>
#include "tests/support/main_pump.h"

#include "platform/net/network_link.h"

namespace {

using platform::services::NetworkKind;
using platform::services::NetworkStatus;
using platform::services::WifiCheck;

class NetworkStatusTest : public kalvani::testing::ProcessFixture {};

// Runs first in this program: nothing has set the status yet.
TEST_F(NetworkStatusTest, StartsOnWifi) {
    EXPECT_EQ(NetworkStatus::current(), NetworkKind::Wifi);
    EXPECT_TRUE(WifiCheck().isReachableViaWifi());
}

TEST_F(NetworkStatusTest, WifiCheckFollowsEveryChange) {
    const struct {
        NetworkKind kind;
        bool viaWifi;
    } cases[] = {
        {NetworkKind::Cellular, false},
        {NetworkKind::Offline, false},
        {NetworkKind::Wifi, true},
        {NetworkKind::Offline, false},
    };
    const WifiCheck check;  // made once, as its users do
    for (const auto& c : cases) {
        NetworkStatus::set(c.kind);
        EXPECT_EQ(NetworkStatus::current(), c.kind);
        EXPECT_EQ(check.isReachableViaWifi(), c.viaWifi) << static_cast<int>(c.kind);
    }
}

TEST_F(NetworkStatusTest, AChangeMadeOnOneThreadIsSeenOnAnother) {
    std::thread([] { NetworkStatus::set(NetworkKind::Cellular); }).join();
    EXPECT_FALSE(WifiCheck().isReachableViaWifi());

    bool seen = true;
    NetworkStatus::set(NetworkKind::Wifi);
    std::thread([&seen] { seen = WifiCheck().isReachableViaWifi(); }).join();
    EXPECT_TRUE(seen);
}

// Offline takes the machine off the network: requests fail as without a connection
// (tests/platform/net/network_link_test.cpp); the other kinds keep it on.
TEST_F(NetworkStatusTest, OfflineTakesTheNetworkLinkDown) {
    for (auto kind :
         {NetworkKind::Offline, NetworkKind::Cellular, NetworkKind::Offline, NetworkKind::Wifi}) {
        NetworkStatus::set(kind);
        EXPECT_EQ(platform::net::NetworkLink::isOffline(), kind == NetworkKind::Offline);
    }
}

}  // namespace
