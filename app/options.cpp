/*
 * Turns the command-line arguments into Options in one left-to-right pass, stopping at the first
 * bad argument with a one-line error. It also derives the data, device and cloud folders from the
 * environment, and gives the usage and version texts. A repeated option overwrites the earlier
 * one, so the last --home, --site or --device wins.
 */
#include "app/options.h"

#include <cstdlib>

#include "app/commands.h"

namespace kalvani::app {

namespace {

constexpr const char* kVersion = "0.1";

// Exact match only, so "--home=DIR" is an unknown option.
bool isFlag(const std::string& argument, const char* name) {
    return argument == name;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as the value and moves i past it. A missing or empty next
        // argument sets the error and answers nullopt, and the caller then returns. A next
        // argument such as "--site" is taken as the value all the same.
        const auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
        // --help and --version do not stop the pass, so a later bad argument is still reported as
        // an error.
        if (isFlag(argument, "--help") || isFlag(argument, "-h")) {
            options.help = true;
        } else if (isFlag(argument, "--version")) {
            options.version = true;
        } else if (isFlag(argument, "--keep-going")) {
            options.keepGoing = true;
        } else if (isFlag(argument, "--home")) {
            // The assignment stores the optional and tests it at once; on nullopt parsed already
            // carries the error.
            if (!(options.home = value("--home"))) return parsed;
        } else if (isFlag(argument, "--cloud")) {
            if (!(options.cloud = value("--cloud"))) return parsed;
        } else if (isFlag(argument, "--site")) {
            if (!(options.site = value("--site"))) return parsed;
            if (options.site->rfind("http://", 0) != 0 && options.site->rfind("https://", 0) != 0) {
                parsed.error =
                    "--site needs an http:// or https:// address, not \"" + *options.site + "\"";
                return parsed;
            }
        } else if (isFlag(argument, "--script")) {
            if (!(options.script = value("--script"))) return parsed;
        } else if (isFlag(argument, "--png")) {
            if (!(options.pngDir = value("--png"))) return parsed;
        } else if (isFlag(argument, "--device")) {
            auto device = value("--device");
            if (!device) return parsed;
            if (*device == "phone") {
                options.device = DeviceKind::Phone;
            } else if (*device == "tablet") {
                options.device = DeviceKind::Tablet;
            } else {
                parsed.error = "--device is phone or tablet, not \"" + *device + "\"";
                return parsed;
            }
        } else {
            parsed.error = "unknown option \"" + argument + "\" (kalvani --help lists them)";
            return parsed;
        }
    }
    return parsed;
}

// XDG_DATA_HOME counts only when it is an absolute path; otherwise a non-empty HOME is used, else
// /tmp. Example: HOME=/home/u and no XDG_DATA_HOME give /home/u/.local/share/kalvani.
std::string dataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/kalvani";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kalvani";
    return "/tmp/kalvani";
}

// A separate folder under devices/, named by options.deviceName().
std::string defaultHome(const Options& options) {
    return dataFolder() + "/devices/" + options.deviceName();
}

std::string defaultCloud() {
    return dataFolder() + "/cloud";
}

// The default folders shown are worked out from the environment each time this is called, so the
// text matches what the defaults would be.
std::string usageText() {
    return "usage: kalvani [options]\n"
           "The Kalvani news reader on a simulated phone. After every command the screen is\n"
           "printed as text; elements that take a touch carry numbers [N].\n"
           "\n"
           "options:\n"
           "  --home DIR       the device's container (default " +
           dataFolder() +
           "/devices/<device>)\n"
           "  --cloud DIR      the cloud folder the user's devices share (default " +
           dataFolder() +
           "/cloud)\n"
           "  --device phone|tablet\n"
           "  --site URL       the site to read (default: the bundled demo site, on the loopback\n"
           "                   port the device folder keeps)\n"
           "  --script FILE    run the commands of FILE (time moves only by wait)\n"
           "  --keep-going     in a script, go on after a bad line (the exit status is still 1)\n"
           "  --png DIR        draw a picture of the screen after every command into DIR\n"
           "  --help, --version\n"
           "\n" +
           commandHelp();
}

std::string versionText() {
    return std::string("kalvani ") + kVersion + "\n";
}

}  // namespace kalvani::app
