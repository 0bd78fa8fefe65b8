#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/sharing_kit.h"

namespace kalvani {

class News;

// The sharing services, by number (the order of the table, not of the popup).
enum SharingService : int {
    SharingServiceVkontakte = 0,
    SharingServiceFacebook = 1,
    SharingServiceTwitter = 2,
    SharingServiceEvernote = 3,
    SharingServiceMail = 4,
    SharingServiceSafari = 5,
    SharingServiceCopyLink = 6,
};

// The service table of the sharing popup and what each service receives of a news item: the
// thread's web address, the Twitter title, the note text and the mail text. A share goes to the
// sharing kit; any number outside 0 to 6 has no sharer and no analytics action and shares
// nothing. Main thread (the kit's screens appear on it).
class ArticleSharer {
  public:
    virtual ~ArticleSharer() = default;

    const std::shared_ptr<News>& news() const { return news_; }
    void setNews(std::shared_ptr<News> news) { news_ = std::move(news); }

    // The kit's sharer class of the service, or none.
    static platform::services::Sharer::Class sharerForType(int service);
    // The service's analytics action ("Vkontakte", ... "CopyLink"), or none.
    static std::optional<std::string> sharingNameForType(int service);
    // Reports the event "Share" with the service's action.
    static void logSharing(int service);

    // 5, 4, 6, 0, 1, 2, 3: the order the popup offers them in.
    static std::vector<int> allServices();
    // 5, 4, 6: offered first even without a connection.
    static std::vector<int> mainServicesEvenIfNotConnected();
    // Whether the user is connected to the service: a new sharer of its class is authorised.
    virtual bool isServiceConnected(int service) const;
    // The connected services in the order of allServices, then the services of
    // mainServicesEvenIfNotConnected that are not connected, in that order too.
    std::vector<int> mainServices() const;
    // allServices without mainServices.
    std::vector<int> additionalServices() const;

    // siteBaseUrl + "/forum/showthread.php?t=<thread id as an unsigned 64-bit number>".
    static std::string urlForNews(const News& news);
    // "<title> (via @Kalvani_ru)".
    static std::string twitterTitle(const News& news);
    // The note text: the article's text after its date block as one plain paragraph (escaped as
    // HTML text), two line breaks and the link to the thread, line breaks as "<br />". None
    // when the body has no date block.
    static std::optional<std::string> evernoteFullText(const News& news);
    // The mail text: the article page without its images, then a link to the thread and the
    // signature linking to the store page.
    static std::string mailFullText(const News& news);

    // Reports the share and hands the item to the service's sharer.
    void shareNews(const News& news, int service);

  private:
    std::shared_ptr<News> news_;
};

}  // namespace kalvani
