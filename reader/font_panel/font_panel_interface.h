#pragma once

namespace kalvani {

// Registers the interface file of the font panel ("ChangeFontView").
void registerFontPanelInterfaceFiles();

}  // namespace kalvani
