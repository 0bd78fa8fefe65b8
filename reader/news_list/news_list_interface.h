#pragma once

namespace kalvani {

// Registers the interface files of the phone's news lists: "TopNewsViewController",
// "AllNewsViewController", "FavoriteNewsViewController", "NewsCell", "NewsLoadingCell",
// "NewsFilterView" and "SettingsButton".
void registerNewsListInterfaceFiles();

}  // namespace kalvani
