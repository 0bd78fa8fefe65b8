#pragma once

#include <string>
#include <string_view>

namespace demo {

// Renders a message written in the forum's markup ([B], [I], [U], [URL], [IMG], [QUOTE=user;id],
// [SIZE], [COLOR]) as the HTML the feed sends for posts: text escaped, line breaks as "<br/>",
// quotes as the site's quote block with its "$QUOTE_PADDING$" marks, sizes and colours dropped.
// Links and images keep only http(s) and site-relative addresses; others stay plain text.
// Unmatched tags stay as they were typed.
std::string forumMarkupToHtml(std::string_view message);

// The site's quote block around already rendered HTML; an empty author gives the plain heading.
std::string quoteBlock(const std::string& author, const std::string& innerHtml);

// Escapes &, <, > and " for HTML text and attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace demo
