#pragma once

namespace kalvani {

// Registers the interface files of every reading screen (idempotent).
void registerReaderInterfaceFiles();

}  // namespace kalvani
