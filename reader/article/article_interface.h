#pragma once

namespace kalvani {

// Registers the interface files of the article page: "ArticleViewController" (the article view
// with its web view, button bar and spinner), "CommentButton", "ArticleMarkerView" and
// "CommentsMarkerView".
void registerArticleInterfaceFiles();

}  // namespace kalvani
