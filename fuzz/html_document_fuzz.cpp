// Article and comment HTML from the site through the HTML layer: the document tree and the
// walks the data side makes over it (images, scripts, text), and the HTML text utilities.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/html_document.h"
#include "platform/text/html_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    if (auto document = platform::text::HtmlDocument::parse(html)) {
        for (const auto& image : document->bodyElementsByTagName("img"))
            (void)image.attribute("src");
        for (const auto& script : document->bodyElementsByTagName("script"))
            (void)script.attributes();
        (void)document->root().textContent();
    }
    (void)platform::text::htmlToPlainText(html);
    (void)platform::text::decodeHtmlEntities(html);
    (void)platform::text::escapeHtmlToAscii(html);
    return 0;
}
