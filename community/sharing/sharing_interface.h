#pragma once

namespace kalvani {

// Registers the interface file "ArticleSharingView".
void registerSharingInterfaceFiles();

}  // namespace kalvani
