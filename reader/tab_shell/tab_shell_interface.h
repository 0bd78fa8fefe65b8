#pragma once

namespace kalvani {

// Registers the interface file "CustomTabBar".
void registerTabShellInterfaceFiles();

}  // namespace kalvani
