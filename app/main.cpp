// kalvani: the Kalvani news reader on a simulated phone (docs/simulator.md).
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/application_host.h"
#include "app/options.h"
#include "app/simulator.h"

namespace {

bool characterLocaleIsUtf8() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
}

// The line editor decodes the keys typed at a terminal by the character locale, and in "C" it
// drops every byte beyond ASCII. The character locale comes from the environment when that names
// a UTF-8 one, else it is "C.UTF-8": every text of the program is UTF-8. Only the character
// category: numbers are written and read in the "C" locale throughout.
void useUtf8CharacterLocale() {
    if (std::setlocale(LC_CTYPE, "") && characterLocaleIsUtf8()) return;
    for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) && characterLocaleIsUtf8()) return;
    }
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kalvani::app;
    useUtf8CharacterLocale();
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
