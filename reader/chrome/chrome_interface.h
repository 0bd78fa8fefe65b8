#pragma once

namespace kalvani {

// Registers the interface file of the navigation chrome ("CustomNavigationController").
void registerChromeInterfaceFiles();

}  // namespace kalvani
