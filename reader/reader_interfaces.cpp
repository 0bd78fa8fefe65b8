#include "reader/reader_interfaces.h"

#include "reader/article/article_interface.h"
#include "reader/chrome/chrome_interface.h"
#include "reader/font_panel/font_panel_interface.h"
#include "reader/news_list/news_list_interface.h"
#include "reader/tab_shell/tab_shell_interface.h"
#include "reader/tablet/tablet_interface.h"

namespace kalvani {

void registerReaderInterfaceFiles() {
    registerChromeInterfaceFiles();
    registerTabShellInterfaceFiles();
    registerArticleInterfaceFiles();
    registerFontPanelInterfaceFiles();
    // Also the loading page the phone's slider and the tablet's pager share.
    registerTabletInterfaceFiles();
    registerNewsListInterfaceFiles();
}

}  // namespace kalvani
