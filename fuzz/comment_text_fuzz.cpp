// A comment's text from the site, rendered as the comment list shows it: cleaned, put into the
// comment template with its smileys, and turned into styled text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/post_server_entity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalvani::PostServerEntity comment;
    comment.setUsername(std::string("Маша"));
    comment.setDateline(std::string("1791588288"));
    comment.setText(std::string(reinterpret_cast<const char*>(data), size));
    comment.generateCommentString();
    (void)comment.commentString().plainText();
    return 0;
}
