/*
 * Makes a sharer of the given class, gives it one text item with the title and shares it. An empty
 * class value does nothing.
 */
#include "widgets/sharer_utils.h"

namespace kalvani::utils {

void shareText(platform::services::Sharer::Class sharerClass, const std::string& text,
               const std::string& title) {
    if (!sharerClass) return;
    auto sharer = sharerClass();
    sharer->setItem({platform::services::ShareType::Text, {}, text, title});
    sharer->share();
}

}  // namespace kalvani::utils
