/*
 * Checks parseOptions on a full valid command line and on bad ones with their exact messages, then
 * the default home and cloud folders derived from XDG_DATA_HOME. The last test changes that
 * environment variable and puts back its earlier value or absence at the end, so the tests after
 * it see the original environment.
 */
#include "app/options.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kalvani::app {
namespace {

TEST(OptionsTest, ReadsTheCommandLine) {
    const auto parsed = parseOptions({"--home", "/tmp/h", "--cloud", "/tmp/c", "--device", "phone",
                                      "--site", "http://127.0.0.1:8080", "--script", "s.txt",
                                      "--keep-going", "--png", "out"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.home, "/tmp/h");
    EXPECT_EQ(parsed.options.cloud, "/tmp/c");
    EXPECT_EQ(parsed.options.site, "http://127.0.0.1:8080");
    EXPECT_EQ(parsed.options.script, "s.txt");
    EXPECT_TRUE(parsed.options.keepGoing);
    EXPECT_EQ(parsed.options.pngDir, "out");
    // The tablet value is checked apart; the default Options gives the phone folder below.
    EXPECT_EQ(parseOptions({"--device", "tablet"}).options.device, DeviceKind::Tablet);
    EXPECT_TRUE(parseOptions({"--help"}).options.help);
    EXPECT_TRUE(parseOptions({"--version"}).options.version);
}

TEST(OptionsTest, BadCommandLinesSayWhatIsWrong) {
    EXPECT_EQ(parseOptions({"--device", "watch"}).error,
              "--device is phone or tablet, not \"watch\"");
    EXPECT_EQ(parseOptions({"--home"}).error, "--home needs a value");
    EXPECT_EQ(parseOptions({"--site", "ftp://x"}).error,
              "--site needs an http:// or https:// address, not \"ftp://x\"");
    EXPECT_EQ(parseOptions({"--fast"}).error,
              "unknown option \"--fast\" (kalvani --help lists them)");
}

TEST(OptionsTest, DefaultFoldersFollowTheUsersDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The getenv pointer may not stay valid after setenv, so its text is copied first.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data", 1);
    Options options;
    EXPECT_EQ(defaultHome(options), "/data/kalvani/devices/phone");
    options.device = DeviceKind::Tablet;
    EXPECT_EQ(defaultHome(options), "/data/kalvani/devices/tablet");
    EXPECT_EQ(defaultCloud(), "/data/kalvani/cloud");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // a relative path is ignored, as XDG asks
    // Only the rejection is asserted, not which folder is used instead.
    EXPECT_NE(dataFolder(), "relative/kalvani");
    if (saved)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kalvani::app
