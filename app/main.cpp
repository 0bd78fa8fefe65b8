// kalvani: the Kalvani news reader on a simulated phone (docs/simulator.md).
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/application_host.h"
#include "app/options.h"
#include "app/simulator.h"

int main(int argc, char** argv) {
    using namespace kalvani::app;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "kalvani: " << parsed.error << "\n";
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << versionText();
        return 0;
    }

    std::ifstream scriptFile;
    if (options.script) {
        scriptFile.open(*options.script);
        if (!scriptFile) {
            std::cerr << "kalvani: cannot read the script " << *options.script << "\n";
            return 2;
        }
    }
    const bool interactive = !options.script && ::isatty(STDIN_FILENO);

    auto host = makeKalvaniHost();
    Simulator simulator(*host, options,
                        interactive ? Simulator::Mode::Interactive : Simulator::Mode::Scripted,
                        std::cout, std::cerr);
    if (auto status = simulator.launch()) return *status;
    if (interactive) return simulator.runInteractive();
    if (options.script) return simulator.runScript(scriptFile, *options.script);
    return simulator.runScript(std::cin, "stdin");
}
