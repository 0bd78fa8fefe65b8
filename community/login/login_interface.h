#pragma once

namespace kalvani {

// Registers the interface file "LoginView".
void registerLoginInterfaceFiles();

}  // namespace kalvani
