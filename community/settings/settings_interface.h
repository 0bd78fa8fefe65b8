#pragma once

namespace kalvani {

// Registers the interface file "SettingsViewController".
void registerSettingsInterfaceFiles();

}  // namespace kalvani
