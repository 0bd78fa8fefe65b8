#include "core/news.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <string_view>

#include "core/favorite_manager.h"
#include "core/image.h"
#include "core/local_model.h"
#include "core/news_delegate.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "core/update_notifications.h"
#include "core/util/utils.h"
#include "platform/foundation/device.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/notification_center.h"

namespace kalvani {

namespace {

// Seconds between a preview notification and the file check it causes.
constexpr double kPreviewCheckDelay = 1.0;

// The article page and its body-only form. "%@" takes, in order: the style sheet, the title,
// the author, the date token and the article text.
constexpr const char* kPageTemplate =
    "<html><head><style type=\"text/css\">%@</style></head><body><div class=\"title\">%@</div>"
    "<div class=\"author\">%@</div><div class=\"date\">%@</div>%@</body></html>";
constexpr const char* kBodyTemplate =
    "<style type=\"text/css\">%@</style><div class=\"title\">%@</div><div class=\"author\">%@"
    "</div><div class=\"date\">%@</div>%@";

// The style sheet, one rule after another. "$SIDE_PADDING$" is settled when the sheet is made
// (40 on a tablet, 0 on a phone); the other tokens stay until prepareHtml().
constexpr const char* kStyleSheet =
    "html {-webkit-text-size-adjust: none;}"
    "body {font-size:$TEXT_SIZE$px; font-family:Georgia; text-align:$TEXT_ALIGN$; "
    "padding:0px $SIDE_PADDING$px 0px $SIDE_PADDING$px; word-wrap:break-word; overflow:hidden;}"
    "code {text-align:left;}"
    "img {max-width:$MAX_WIDTH$; display:block; margin-left:auto; margin-right:auto; "
    "margin-top:5px;}"
    "iframe {max-width:$MAX_WIDTH$; display:block; margin-left:auto; margin-right:auto;}"
    "object {max-width:$MAX_WIDTH$; display:block; margin-left:auto; margin-right:auto;}"
    ".title {font-size:$TITLE_SIZE$px; font-weight:bold; text-align:left;}"
    // The box of an embedded poll.
    ".pds-box {max-width:$MAX_WIDTH$; display:block; margin-left:auto; margin-right:auto;}"
    ".author {font-size:$AUTHOR_SIZE$px; font-family:Helvetica; color:#626262; "
    "padding:4px 0px 0px 0px;}"
    ".date {font-size:$DATE_SIZE$px; font-family:Helvetica; color:#626262; "
    "padding:0px 0px 4px 0px;}";

constexpr const char* kDateToken = "$DATE$";

// What a tapped image navigates to: its own address, "#" and this marker, which the article
// page catches to open the gallery.
constexpr const char* kImageClickMarker = "image_click";

// How the platform's formatting writes a missing object.
constexpr const char* kNullText = "(null)";

// Fills each "%@" of `format`, in order, with the next argument; the arguments are inserted as
// they are and never scanned again.
std::string fillTemplate(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string result;
    auto arg = args.begin();
    size_t copied = 0;
    for (size_t found = format.find("%@"); found != std::string_view::npos && arg != args.end();
         found = format.find("%@", copied)) {
        result.append(format, copied, found - copied);
        result.append(*arg++);
        copied = found + 2;
    }
    result.append(format, copied, std::string_view::npos);
    return result;
}

std::string_view orNull(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view(kNullText);
}

// The update cycle's extractor, through which every image download goes. Before the update
// cycle exists (tools, tests) a fresh extractor stands in.
std::shared_ptr<PostImageExtractor> sharedExtractor() {
    auto synchronizer = Synchronizer::shared();
    auto extractor = synchronizer ? synchronizer->extractor() : nullptr;
    return extractor ? extractor : std::make_shared<PostImageExtractor>();
}

}  // namespace

// ---- making ---------------------------------------------------------------------------------

News::News(std::shared_ptr<Settings> settings, std::shared_ptr<FavoriteManager> favoriteManager)
    : settings_(std::move(settings)), favoriteManager_(std::move(favoriteManager)) {}

News::~News() {
    removeObserver();
}

std::shared_ptr<News> News::create() {
    return std::shared_ptr<News>(
        new News(std::make_shared<Settings>(), std::make_shared<FavoriteManager>()));
}

std::shared_ptr<News> News::createWithPost(const Post& post) {
    auto news = create();
    news->fields_ = ArticleFields::fromPost(post);
    if (!news->previewImageLoaded()) news->observePreviewGenerated();
    return news;
}

std::shared_ptr<News> News::createWithThreadId(std::int64_t threadId) {
    std::shared_ptr<Post> post;
    if (auto model = LocalModel::shared()) post = model->postByThreadId(threadId);
    if (post) return createWithPost(*post);
    auto news = create();
    news->fields_.threadId = threadId;
    return news;
}

std::shared_ptr<News> News::copy() const {
    auto news = std::shared_ptr<News>(new News(settings_, std::make_shared<FavoriteManager>()));
    news->fields_ = fields_;
    return news;
}

void News::fillFromServerPost(const std::shared_ptr<PostServerEntity>& post) {
    if (!post) return;
    ArticleFields fields = ArticleFields::fromRecord(*post);
    fields.postId = fields_.postId;
    fields.lastedit = fields_.lastedit;
    if (fields.text && !currentSettings().loadImagesNow())
        fields.text = sharedExtractor()->htmlWithoutImages(*fields.text);
    fields_ = std::move(fields);
}

// ---- the article page -----------------------------------------------------------------------

std::optional<std::string> News::html() const {
    if (!fields_.text) return std::nullopt;
    return prepareHtml(fillTemplate(
        kPageTemplate,
        {css(), orNull(fields_.title), orNull(fields_.username), kDateToken, *fields_.text}));
}

std::optional<std::string> News::bodyHtml() const {
    if (!fields_.text) return std::nullopt;
    return prepareHtml(fillTemplate(
        kBodyTemplate,
        {css(), orNull(fields_.title), orNull(fields_.username), kDateToken, *fields_.text}));
}

std::string News::css() const {
    std::string css = kStyleSheet;
    utils::replaceOccurrencesOfString(css, "$SIDE_PADDING$",
                                      platform::Device::isTabletIdiom() ? "40" : "0");
    return css;
}

std::string News::prepareHtml(std::string html) const {
    const bool tablet = platform::Device::isTabletIdiom();
    const bool landscape = platform::Device::isLandscape();
    const int maxWidth = tablet ? (landscape ? 930 : 680) : (landscape ? 460 : 300);

    utils::replaceOccurrencesOfString(html, kDateToken, date().value_or(""));
    utils::replaceOccurrencesOfString(html, "$MAX_WIDTH$", std::to_string(maxWidth) + "px");
    utils::replaceOccurrencesOfString(html, "$TEXT_ALIGN$",
                                      currentSettings().justifyAlignment() ? "justify" : "left");
    utils::replaceOccurrencesOfString(html, "$TITLE_SIZE$", std::to_string(titleFontSize()));
    utils::replaceOccurrencesOfString(html, "$TEXT_SIZE$", std::to_string(textFontSize()));
    utils::replaceOccurrencesOfString(html, "$DATE_SIZE$", std::to_string(dateFontSize()));
    utils::replaceOccurrencesOfString(html, "$AUTHOR_SIZE$", std::to_string(authorFontSize()));
    insertImageOnClick(html);
    return html;
}

void News::insertImageOnClick(std::string& html) {
    const std::string handler =
        fillTemplate("<img onclick=\"window.location = this.src + '#%@';\" ", {kImageClickMarker});
    utils::replaceOccurrencesOfString(html, "<img ", handler);
}

std::string News::stringFromDate(const platform::Date& date) {
    return platform::formatDisplayDate(date);
}

std::optional<std::string> News::date() const {
    if (!fields_.timestamp) return std::nullopt;
    return stringFromDate(*fields_.timestamp);
}

int News::titleFontSize() const {
    return platform::Device::isTabletIdiom() ? 24 : 16;
}

int News::authorFontSize() const {
    return platform::Device::isTabletIdiom() ? 13 : 10;
}

int News::dateFontSize() const {
    return platform::Device::isTabletIdiom() ? 13 : 10;
}

int News::textFontSize() const {
    const int base = platform::Device::isTabletIdiom() ? 16 : 12;
    // The step is 0 to 3; a wild stored value is held in range so that the sum stays defined.
    const auto step =
        std::clamp<std::int64_t>(currentSettings().fontSize(), INT_MIN / 4, INT_MAX / 4);
    return static_cast<int>(base + 2 * step);
}

std::vector<std::string> News::images() const {
    const auto page = html();
    if (!page) return {};
    return PostImageExtractor().extractImagesFromHtml(*page).value_or(std::vector<std::string>{});
}

std::optional<std::string> News::absolutePreviewImage() const {
    if (!fields_.previewImage) return std::nullopt;
    return PostImageExtractor::absolutePath(*fields_.previewImage);
}

bool News::previewImageLoaded() const {
    // An empty path names no picture (it would resolve to the caches folder itself).
    if (!fields_.previewImage || fields_.previewImage->empty()) return false;
    const auto path = absolutePreviewImage();
    return path && platform::FileManager::fileExists(*path);
}

// ---- loading --------------------------------------------------------------------------------

void News::loadFullText() {
    std::weak_ptr<News> weak = weak_from_this();
    const std::int64_t threadId = fields_.threadId.value_or(0);

    if (fields_.text) {
        tellDidLoadFullText();
        // The stored article's missing image files, through the update cycle's extractor.
        auto extractor = sharedExtractor();
        platform::Thread::detach([weak, threadId, extractor] {
            {
                LocalModel model;
                auto post = model.favoritePostByThreadId(threadId);
                if (!post) post = model.postByThreadId(threadId);
                if (post) {
                    for (const auto& image : post->images()) {
                        const auto url = image->url();
                        const auto path = image->path();
                        if (url && path) extractor->loadImageFromUrl(*url, *path);
                    }
                }
                model.saveContext();
            }
            platform::dispatchMainAsync([weak] {
                if (auto news = weak.lock()) news->tellDidLoadFullText();
            });
        });
        return;
    }

    // Not stored: the thread's head post. The answer is applied on the main thread, where the
    // item lives, right before the delegate is told.
    platform::Thread::detach([weak, threadId] {
        std::shared_ptr<PostServerEntity> record;
        {
            Server server;
            record = server.loadHeadPost(static_cast<std::uint64_t>(threadId));
        }
        platform::dispatchMainAsync([weak, record] {
            auto news = weak.lock();
            if (!news) return;
            news->fillFromServerPost(record);
            news->tellDidLoadFullText();
        });
    });
}

void News::tellDidLoadFullText() {
    if (auto delegate = delegate_.lock()) delegate->newsDidLoadFullText(shared_from_this());
}

// ---- preview picture ------------------------------------------------------------------------

void News::observePreviewGenerated() {
    std::weak_ptr<News> weak = weak_from_this();
    observing_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kNotificationImagePreviewGenerated, [weak](const platform::Notification&) {
            // Every notification schedules a check of its own on the main run loop.
            platform::MainExecutor::shared().performAfter(kPreviewCheckDelay, [weak] {
                if (auto news = weak.lock()) news->checkPreview();
            });
        });
}

void News::checkPreview() {
    std::weak_ptr<News> weak = weak_from_this();
    const auto path = fields_.previewImage && !fields_.previewImage->empty()
                          ? absolutePreviewImage()
                          : std::nullopt;
    platform::GlobalQueue::async([weak, path] {
        if (!path || !platform::FileManager::fileExists(*path)) return;
        platform::dispatchMainAsync([weak] {
            if (auto news = weak.lock()) news->previewGenerated();
        });
    });
}

void News::previewGenerated() {
    if (auto delegate = delegate_.lock()) delegate->newsDidGenerateImagePreview(shared_from_this());
    // An item with its text needs no further reports.
    if (fields_.text) delegate_.reset();
}

void News::removeObserver() {
    if (!observing_) return;
    observing_ = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- favourite state ------------------------------------------------------------------------

bool News::favorite() const {
    return favoriteManager_ && favoriteManager_->isFavorite(*this);
}

bool News::setFavorite(bool favorite) {
    if (!favoriteManager_) return false;
    return favorite ? favoriteManager_->addToFavorites(*this)
                    : favoriteManager_->removeFromFavorites(*this);
}

// ---- the rest -------------------------------------------------------------------------------

std::string News::description() const {
    const std::string id =
        fields_.threadId ? std::to_string(*fields_.threadId) : std::string(kNullText);
    return fillTemplate("News %@ - %@", {id, orNull(fields_.title)});
}

std::shared_ptr<Image> News::imageInPost(const Post& post, const std::string& path) const {
    for (const auto& image : post.images())
        if (image->path() == std::optional<std::string>(path)) return image;
    return nullptr;
}

std::shared_ptr<NewsDelegate> News::delegate() const {
    return delegate_.lock();
}

void News::setDelegate(std::weak_ptr<NewsDelegate> delegate) {
    delegate_ = std::move(delegate);
}

const Settings& News::currentSettings() const {
    static const Settings fallback;  // holds nothing: every read goes to the user defaults
    return settings_ ? *settings_ : fallback;
}

}  // namespace kalvani
