#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/application_host.h"

namespace kalvani::app {

// The command line of `kalvani`.
struct Options {
    std::optional<std::string> home;   // --home DIR
    std::optional<std::string> cloud;  // --cloud DIR
    DeviceKind device = DeviceKind::Phone;
    std::optional<std::string> site;    // --site URL
    std::optional<std::string> script;  // --script FILE
    bool keepGoing = false;             // --keep-going
    std::optional<std::string> pngDir;  // --png DIR
    bool help = false;
    bool version = false;

    // The device's name as the screen's first line and the default folders say it.
    std::string deviceName() const { return device == DeviceKind::Tablet ? "tablet" : "phone"; }
};

struct ParsedOptions {
    Options options;
    std::string error;  // one line; empty when the command line is good
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The folder of the user's data: $XDG_DATA_HOME/kalvani, else ~/.local/share/kalvani (else
// /tmp/kalvani without a home).
std::string dataFolder();
// The defaults of --home and --cloud.
std::string defaultHome(const Options& options);
std::string defaultCloud();

// The text of --help.
std::string usageText();
std::string versionText();

}  // namespace kalvani::app
