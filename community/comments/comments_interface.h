#pragma once

namespace kalvani {

// The interface files of the comments panel: "CommentsViewController" and its loading row
// "CommentsLoadingCell".
void registerCommentsInterfaceFiles();

}  // namespace kalvani
