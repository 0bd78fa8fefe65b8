/*
 * The base record keeps no fields, so every name set on it is dropped.
 */
#include "core/server_entity.h"

namespace kalvani {

void ServerEntity::setValueForKey(const std::string&, std::optional<std::string>) {}

}  // namespace kalvani
