#pragma once

namespace kalvani {

// Registers the interface files of the tablet's screen: "MainViewController",
// "SectionsViewController", "IpadSliderViewController" and "NewsPageView".
void registerTabletInterfaceFiles();

}  // namespace kalvani
