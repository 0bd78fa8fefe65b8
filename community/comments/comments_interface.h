#pragma once

namespace kalvani {

// The interface file of the comments panel, "CommentsViewController". Its loading row is the
// news lists' "NewsLoadingCell".
void registerCommentsInterfaceFiles();

}  // namespace kalvani
