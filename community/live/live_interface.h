#pragma once

namespace kalvani {

// Registers the Live screen's interface files: "LiveViewController" (the splash, the begin
// button, the message label, the spinner and the page) and "LiveRefreshButton" (the bar's
// refresh button, whose owner is the screen).
void registerLiveInterfaceFiles();

}  // namespace kalvani
