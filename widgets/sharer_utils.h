#pragma once

#include <string>

#include "platform/services/sharing_kit.h"

namespace kalvani::utils {

// What the application adds to every sharer class of the sharing kit: a new sharer of the class
// shares a text with a title (a text share item), through the kit's screens where the service
// has them.
void shareText(platform::services::Sharer::Class sharerClass, const std::string& text,
               const std::string& title);

}  // namespace kalvani::utils
