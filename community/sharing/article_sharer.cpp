/*
 * Maps a sharing service number to a sharing-kit class and an analytics action, and builds what
 * each service receives for a news item. Services 5, 4 and 6 are always offered. The other
 * services appear in the main list only when a fresh sharer of their class reports itself
 * authorised; the rest go to the additional list. shareNews logs the share and then sends text to
 * Evernote and Mail, the thread URL with a modified title to Twitter, and the URL with the plain
 * title to the others.
 */
#include "community/sharing/article_sharer.h"

#include <algorithm>
#include <cstdint>

#include "community/deployment_settings.h"
#include "core/news.h"
#include "core/post_image_extractor.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/foundation/regex.h"
#include "platform/text/html_utils.h"
#include "widgets/sharer_utils.h"

namespace kalvani {

namespace {

using platform::services::Sharer;

// One entry per service. The analytics action is also returned by sharingNameForType.
struct ServiceEntry {
    Sharer::Class sharerClass;
    const char* analyticsAction;
};

// By service number.
const ServiceEntry kServices[] = {
    {Sharer::classOf<platform::services::VkontakteSharer>(), "Vkontakte"},
    {Sharer::classOf<platform::services::FacebookSharer>(), "Facebook"},
    {Sharer::classOf<platform::services::TwitterSharer>(), "Twitter"},
    {Sharer::classOf<platform::services::EvernoteSharer>(), "Evernote"},
    {Sharer::classOf<platform::services::MailSharer>(), "Mail"},
    {Sharer::classOf<platform::services::SafariSharer>(), "OpenSafari"},
    {Sharer::classOf<platform::services::CopyLinkSharer>(), "CopyLink"},
};

// A news item's link is this path followed by its thread id, after the site's base URL.
constexpr const char* kThreadPath = "/forum/showthread.php?t=";
constexpr const char* kTwitterTitleFormat = "%@ (via @Kalvani_ru)";
// The lazy ".*?" stops at the first closing div after the date. The capture group takes everything
// after it, across lines, since dot also matches line breaks.
constexpr const char* kDateBlockPattern = "<div class=\"date\">.*?</div>(.*)";
constexpr const char* kNoteLinkFormat = "\n\n<a href=\"%@\">%@</a>";
constexpr const char* kMailSignatureFormat =
    "<br/><a href=\"%@\">%@</a><br/><font size=\"-2\">Отправлено из мобильного приложения "
    "<a href=\"%@\">Kalvani</a></font>";

// Numbers outside 0 to 6 get null, which callers treat as "no sharer".
const ServiceEntry* entry(int service) {
    if (service < 0 || service >= static_cast<int>(std::size(kServices))) return nullptr;
    return &kServices[service];
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Fills each "%@" in turn.
std::string format(std::string text, std::initializer_list<std::string> values) {
    // The search resumes after each inserted value, so a "%@" inside a value stays as it is. Extra
    // values are dropped and leftover placeholders stay. For example, format("%@ and %@", {"a%@",
    // "b"}) gives "a%@ and b".
    std::size_t from = 0;
    for (const auto& value : values) {
        const auto at = text.find("%@", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

}  // namespace

Sharer::Class ArticleSharer::sharerForType(int service) {
    const auto* found = entry(service);
    return found ? found->sharerClass : nullptr;
}

std::optional<std::string> ArticleSharer::sharingNameForType(int service) {
    const auto* found = entry(service);
    if (!found) return std::nullopt;
    return std::string(found->analyticsAction);
}

void ArticleSharer::logSharing(int service) {
    // An unknown service is still reported, with an empty action.
    Analytics::trackEvent("Share", sharingNameForType(service).value_or(""));
}

std::vector<int> ArticleSharer::allServices() {
    return {SharingServiceSafari,    SharingServiceMail,     SharingServiceCopyLink,
            SharingServiceVkontakte, SharingServiceFacebook, SharingServiceTwitter,
            SharingServiceEvernote};
}

std::vector<int> ArticleSharer::mainServicesEvenIfNotConnected() {
    return {SharingServiceSafari, SharingServiceMail, SharingServiceCopyLink};
}

bool ArticleSharer::isServiceConnected(int service) const {
    const auto sharerClass = sharerForType(service);
    // An unknown number counts as not connected.
    return sharerClass && sharerClass()->isAuthorized();
}

// For example, if only Twitter is connected, connected is [2] and offered is [5, 4, 6], so the
// result is [2, 5, 4, 6] and additionalServices returns [0, 1, 3].
std::vector<int> ArticleSharer::mainServices() const {
    const auto all = allServices();
    const auto always = mainServicesEvenIfNotConnected();
    std::vector<int> connected, offered;
    for (int service : all) {
        if (isServiceConnected(service)) {
            connected.push_back(service);
        } else if (contains(always, service)) {
            offered.push_back(service);
        }
    }
    connected.insert(connected.end(), offered.begin(), offered.end());
    return connected;
}

std::vector<int> ArticleSharer::additionalServices() const {
    const auto main = mainServices();
    std::vector<int> others;
    for (int service : allServices())
        if (!contains(main, service)) others.push_back(service);
    return others;
}

std::string ArticleSharer::urlForNews(const News& news) {
    // A missing thread id produces "...t=0".
    const auto threadId = static_cast<std::uint64_t>(news.threadId().value_or(0));
    return DeploymentSettings::siteBaseUrl() + kThreadPath + std::to_string(threadId);
}

std::string ArticleSharer::twitterTitle(const News& news) {
    return format(kTwitterTitleFormat, {news.title().value_or("")});
}

std::optional<std::string> ArticleSharer::evernoteFullText(const News& news) {
    const auto body = news.bodyHtml();
    if (!body) return std::nullopt;
    const platform::Regex dateBlock(kDateBlockPattern, platform::Regex::DotMatchesLineSeparators);
    const auto match = dateBlock.firstMatch(*body);
    // If there is no date block or the group is empty, there is no note text, and shareNews sends
    // an empty string.
    if (!match || match->groups.size() < 2 || !match->groups[1]) return std::nullopt;

    std::string text = *match->groups[1];
    // Breaks become newlines, and a newline is placed before each closing div, so line and block
    // ends survive the conversion to plain text.
    utils::replaceOccurrencesOfString(text, "<br/>", "\n");
    utils::replaceOccurrencesOfString(text, "<br />", "\n");
    utils::replaceOccurrencesOfString(text, "</div>", "\n</div>");
    // The plain text becomes part of the note's HTML: what it says must not turn into markup.
    text = platform::text::escapeHtml(platform::text::htmlToPlainText(text));
    const std::string url = urlForNews(news);
    text += format(kNoteLinkFormat, {url, url});
    return platform::text::newLinesToBr(text);
}

std::string ArticleSharer::mailFullText(const News& news) {
    // A missing page becomes an empty string, and only the signature is sent.
    const std::string page = PostImageExtractor().htmlWithoutImages(news.html().value_or(""));
    const std::string url = urlForNews(news);
    return page + format(kMailSignatureFormat, {url, url, DeploymentSettings::storePageUrl()});
}

void ArticleSharer::shareNews(const News& news, int service) {
    // The share is logged before the sharer is checked, so an unknown number is reported but
    // nothing is shared.
    logSharing(service);
    const auto sharerClass = sharerForType(service);
    if (!sharerClass) return;
    const std::string url = urlForNews(news);
    const std::string title = news.title().value_or("");
    // Evernote and Mail get full text with the news title as the subject. Twitter gets the URL
    // with the suffixed title. Every other service gets the URL with the plain title.
    switch (service) {
        case SharingServiceEvernote:
            utils::shareText(sharerClass, evernoteFullText(news).value_or(""), title);
            break;
        case SharingServiceMail:
            utils::shareText(sharerClass, mailFullText(news), title);
            break;
        case SharingServiceTwitter:
            Sharer::shareURL(sharerClass, url, twitterTitle(news));
            break;
        default:
            Sharer::shareURL(sharerClass, url, title);
            break;
    }
}

}  // namespace kalvani
