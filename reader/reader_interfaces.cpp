#include "reader/reader_interfaces.h"

#include "reader/chrome/chrome_interface.h"
#include "reader/news_list/news_list_interface.h"
#include "reader/tab_shell/tab_shell_interface.h"
#include "reader/tablet/tablet_interface.h"

namespace kalvani {

void registerReaderInterfaceFiles() {
    registerChromeInterfaceFiles();
    registerTabShellInterfaceFiles();
    registerTabletInterfaceFiles();
    registerNewsListInterfaceFiles();
}

}  // namespace kalvani
