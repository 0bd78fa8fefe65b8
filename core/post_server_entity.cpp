/*
 * Holds one post's text fields, filled key by key, and renders a comment into HTML and styled
 * text; SmileManager replaces smiley codes with image elements. setValueForKey routes known keys
 * to their fields, and the text is decoded on the way in. commentHtml cleans the text, formats the
 * date and the escaped author, wraps them in divs sized for the idiom, fills the quote-padding
 * placeholder and finally inserts smileys. generateCommentString stores the result as StyledText.
 * The grey-block regex is built once, and the smiley elements are cached under a mutex, keyed by
 * the idiom and the resource folder.
 */
#include "core/post_server_entity.h"

#include <cctype>
#include <mutex>

#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/regex.h"
#include "platform/text/html_utils.h"

namespace kalvani {

namespace {

using Text = PostServerEntity::Text;

// The signature our own replies end with, before its link to the store page.
constexpr const char* kReplySignatureStart =
    "<br/><br/>Сообщение отправлено из мобильного приложения ";

// The grey block that other mobile clients append: three runs of ten hyphens.
constexpr const char* kGreyBlockPattern =
    "<color color=\"#bebebe\"><br/><br/>\\-\\-\\-\\-\\-\\-\\-\\-\\-\\-.*?"
    "\\-\\-\\-\\-\\-\\-\\-\\-\\-\\-.*?\\-\\-\\-\\-\\-\\-\\-\\-\\-\\-<br/><br/></color>";

// cleanCommentText returns this instead of a body when the text is absent.
constexpr const char* kEmptyMessage = "<i>пустое сообщение, скорее всего удалено</i>";

std::string storePageUrl() {
    // Empty when the bundle lacks the key, in which case the signature searched for contains
    // href="".
    return platform::Bundle::main().infoValue("storePageUrl").value_or("");
}

}  // namespace

void PostServerEntity::setValueForKey(const std::string& name, Text value) {
    // Unknown names are ignored. An absent value clears its field, and "text" goes through
    // setText, so it is decoded.
    if (name == "threadId")
        threadId_ = std::move(value);
    else if (name == "username")
        username_ = std::move(value);
    else if (name == "title")
        title_ = std::move(value);
    else if (name == "dateline")
        dateline_ = std::move(value);
    else if (name == "text")
        setText(std::move(value));
    else if (name == "showOnIndex")
        showOnIndex_ = std::move(value);
    else if (name == "prefix")
        prefix_ = std::move(value);
    else if (name == "forumId")
        forumId_ = std::move(value);
    else if (name == "preview")
        preview_ = std::move(value);
    else if (name == "previewImage")
        previewImage_ = std::move(value);
    else if (name == "postId")
        postId_ = std::move(value);
}

void PostServerEntity::setText(Text v) {
    // An absent text stays absent; only present text is decoded.
    if (v) v = platform::text::decodeHtmlEntities(*v);
    text_ = std::move(v);
}

Text PostServerEntity::prefix() const {
    // A forum id whose number reads as 42 overrides whatever prefix was stored; storedPrefix()
    // still gives the raw field.
    if (forumId_ && platform::longLongValue(*forumId_) == 42) return std::string("Cydia");
    return prefix_;
}

platform::Date PostServerEntity::dateFromString(const Text& text) {
    // Absent gives time 0, the same as text with no digits.
    if (!text) return platform::Date{0};
    return platform::Date{static_cast<double>(platform::longLongValue(*text))};
}

platform::Date PostServerEntity::creationDate() const {
    return dateFromString(dateline_);
}

std::string PostServerEntity::cleanCommentText(const Text& html) {
    if (!html) return kEmptyMessage;
    std::string text = *html;
    // Only an exact match is removed, including this store link; a signature with any other link
    // stays in the text.
    const std::string signature =
        std::string(kReplySignatureStart) + "<a href=\"" + storePageUrl() + "\">Kalvani</a>";
    utils::replaceOccurrencesOfString(text, signature, "");
    // Built once, on the first call, by a function-local static; the signature is removed first,
    // then each grey block becomes two breaks.
    static const platform::Regex greyBlock(kGreyBlockPattern);
    return greyBlock.replaceAll(text, "<br/><br/>");
}

std::string PostServerEntity::commentHtml() const {
    const bool tablet = platform::Device::isTabletIdiom();
    // Tablet: font 18px and side padding 40px. Phone: 13px and 0px.
    const int fontSize = tablet ? 18 : 13;
    const int padding = tablet ? 40 : 0;
    const std::string cleaned = cleanCommentText(text_);
    const std::string date = platform::formatDisplayDate(creationDate());
    // The author is escaped, but the cleaned text is inserted as HTML and left unescaped.
    const std::string author = platform::text::escapeHtmlToAscii(username_.value_or(""));

    std::string html;
    html += "        <div style=\"font-family:Georgia;font-size:" + std::to_string(fontSize) +
            "px;padding:0px " + std::to_string(padding) + "px 0px " + std::to_string(padding) +
            "px;\">";
    html += "        <div><b>" + author +
            "</b>&nbsp;&nbsp;<font style=\"font-size:" + std::to_string(fontSize) +
            "px;color:DarkGray;\">-&nbsp;&nbsp;" + date + "</font></div>";
    html += "        <div>" + cleaned + "</div>";
    html += "        </div>";
    // Replaces every placeholder anywhere in the built HTML, which in practice comes from the
    // comment text: 60 on a tablet, 20 on a phone.
    utils::replaceOccurrencesOfString(html, "$QUOTE_PADDING$", tablet ? "60" : "20");
    // Smileys run last over the whole HTML, so a code inside the author name or the text becomes
    // an image too.
    return SmileManager::htmlWithSmiles(html);
}

void PostServerEntity::generateCommentString() {
    commentString_ = platform::text::StyledText::fromHtml(commentHtml());
}

std::string PostServerEntity::description() const {
    // Absent fields print as "(null)".
    return "PostServerEntity " + threadId_.value_or("(null)") + " - " + title_.value_or("(null)");
}

const std::vector<std::pair<std::string, std::string>>& SmileManager::smiles() {
    // The order here is the replacement order in htmlWithSmiles; each code is replaced in the
    // output of the ones before it.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {":)", "icon_smile.gif"},
        {":(", "icon_sad.gif"},
        {";)", "icon_wink.gif"},
        {":ne:", "ne.gif"},
        {":ges_no:", "ges_no.gif"},
        {":amazement:", "amazement.gif"},
        {":icon_confused:", "icon_confused.gif"},
        {":icon_neutral:", "icon_neutral.gif"},
        {":be-e-e:", "be-e-e.gif"},
        {":icon_surprised:", "icon_surprised.gif"},
        {":crazy0to:", "crazy0to.gif"},
        {":ges_yes:", "ges_yes.gif"},
        {":icon_eek:", "icon_eek.gif"},
        {":icon_cry:", "icon_cry.gif"},
        {":icon_lol:", "icon_lol.gif"},
        {":icon_cool:", "icon_cool.gif"},
        {":icon_mad:", "icon_mad.gif"},
        {":icon_arrow:", "icon_arrow.gif"},
        {":icon_arrow2:", "icon_arrow2.gif"},
        {":icon_question:", "icon_question.gif"},
        {":icon_exclaim:", "icon_exclaim.gif"},
        {":icon_mrgreen:", "icon_mrgreen.gif"},
        {":icon_furious:", "icon_furious.gif"},
        {":icon_evil:", "icon_evil.gif"},
        {":modesty:", "modesty.gif"},
    };
    return table;
}

std::optional<std::string> SmileManager::pathForSmile(const std::string& fileName) {
    // "icon_smile.gif" is looked up as "icon_smile" of type "gif"; a name with no dot is looked up
    // with an empty type.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return platform::Bundle::main().pathForResource(fileName, "");
    return platform::Bundle::main().pathForResource(fileName.substr(0, dot),
                                                    fileName.substr(dot + 1));
}

std::string SmileManager::htmlWithSmiles(const std::string& html) {
    const bool tablet = platform::Device::isTabletIdiom();
    // The image elements depend only on the idiom and the resource folder: made once for each.
    struct Elements {
        bool tablet = false;
        std::string resourcePath;
        std::vector<std::string> elements;
    };
    // These statics are shared by every thread, and all access to cached happens under the mutex.
    static std::mutex mutex;
    static Elements cached;
    std::vector<std::string> elements;
    {
        // Read before taking the lock, so the bundle call is made outside it.
        const std::string resourcePath = platform::Bundle::main().resourcePath();
        std::lock_guard lock(mutex);
        // The elements are rebuilt when none are cached yet or when the idiom or the resource
        // folder has changed since they were built.
        if (cached.elements.empty() || cached.tablet != tablet ||
            cached.resourcePath != resourcePath) {
            cached.elements.clear();
            for (const auto& [code, file] : smiles()) {
                // A smiley whose image is missing still becomes an element, with an empty path.
                const std::string path = pathForSmile(file).value_or("");
                // The phone form fixes the width at 13px, the same as the phone font size; the
                // tablet form sets no width.
                cached.elements.push_back(tablet ? "<img src=\"file://" + path + "\"></img>"
                                                 : "<img width='13px' src=\"file://" + path +
                                                       "\"></img>");
            }
            cached.tablet = tablet;
            cached.resourcePath = resourcePath;
        }
        // Copied under the lock so that the replacements below run without holding it.
        elements = cached.elements;
    }
    std::string result = html;
    // elements was built from the whole table in the same order, so index i pairs each code with
    // its element.
    for (size_t i = 0; i < smiles().size(); ++i) {
        utils::replaceOccurrencesOfString(result, smiles()[i].first, elements[i]);
    }
    return result;
}

}  // namespace kalvani
