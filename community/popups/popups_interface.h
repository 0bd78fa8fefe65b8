#pragma once

namespace kalvani {

// Registers the interface files of the information popups: "AboutView", "ContactsView" and
// "AgreementView".
void registerPopupsInterfaceFiles();

}  // namespace kalvani
