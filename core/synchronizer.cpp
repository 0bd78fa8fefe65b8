#include "core/synchronizer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/answer_limits.h"
#include "core/app.h"
#include "core/article_fields.h"
#include "core/favorite_manager.h"
#include "core/image.h"
#include "core/local_model.h"
#include "core/post.h"
#include "core/post_image_extractor.h"
#include "core/post_poll_extractor.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/activity.h"
#include "platform/foundation/date.h"
#include "platform/foundation/device.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/curl_library.h"
#include "platform/text/html_document.h"

namespace kalvani {

namespace {

constexpr const char* kLastUpdateKey = "LAST_UPDATE_KEY";
constexpr const char* kPushIdentifierKey = "PUSH_IDENTIFIER_KEY";
// A source loads the pages 0 to kLastPage per refresh.
constexpr std::int64_t kLastPage = 5;
// The preview edge in points, before the screen scale.
constexpr float kTabletPreviewSize = 340;
constexpr float kPhonePreviewSize = 70;
// Token bytes that make a push key.
constexpr std::size_t kPushTokenBytes = 32;
// Downloads of the prefetch that run at once.
constexpr int kPrefetchWidth = 2;
// A stored text that is only the article's title block; it is fetched again when opened.
constexpr const char* kTitleOnlyMarker = "<div class=\"title\"";

bool isHexKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Posts a notification (no object) on the calling thread, which is always the main thread here.
void postNotification(const char* name) {
    platform::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

// ---- the instance ---------------------------------------------------------------------------

std::shared_ptr<Synchronizer> Synchronizer::shared() {
    return App::current()->synchronizer();
}

void Synchronizer::setShared(std::shared_ptr<Synchronizer> synchronizer) {
    App::current()->setSynchronizer(std::move(synchronizer));
}

Synchronizer::Synchronizer()
    : extractor_(std::make_shared<PostImageExtractor>()),
      pollExtractor_(std::make_shared<PostPollExtractor>()),
      settings_(std::make_shared<Settings>()) {}

Synchronizer::~Synchronizer() = default;

std::shared_ptr<PostImageExtractor> Synchronizer::extractor() const {
    std::lock_guard lock(collaboratorsMutex_);
    return extractor_;
}
std::shared_ptr<PostPollExtractor> Synchronizer::pollExtractor() const {
    std::lock_guard lock(collaboratorsMutex_);
    return pollExtractor_;
}
std::shared_ptr<Settings> Synchronizer::settings() const {
    std::lock_guard lock(collaboratorsMutex_);
    return settings_;
}
void Synchronizer::setSettings(std::shared_ptr<Settings> settings) {
    std::lock_guard lock(collaboratorsMutex_);
    settings_ = std::move(settings);
}

// ---- starting and finishing -----------------------------------------------------------------

void Synchronizer::update() {
    Analytics::trackEvent("Update");
    if (updating_.load()) return;
    // The job keeps the synchronizer (and so the extractor it downloads through) alive.
    std::shared_ptr<Synchronizer> self = shared_from_this();
    updateStarted();
    updating_.store(true);
    // The first request waits for the network library: it starts loading now, before the job.
    platform::net::curl::loadInBackground();
    platform::Thread::detach([self] { self->updateCore(); });
}

void Synchronizer::loadMore(const std::optional<ThreadSource>& source) {
    Analytics::trackEvent("LoadMore");
    if (updating_.load() || !canLoadMore(source)) return;
    std::shared_ptr<Synchronizer> self = shared_from_this();
    updateStarted();
    updating_.store(true);
    const ThreadSource job = *source;
    platform::Thread::detach([self, job] { self->loadMoreCore(job); });
}

bool Synchronizer::canLoadMore(const std::optional<ThreadSource>& source) const {
    if (!source) return false;
    if (source->forum() == 0) return canLoadMore(ThreadSource::newsSource());
    return loadedNewsPage(*source) < kLastPage;
}

std::optional<platform::Date> Synchronizer::lastUpdate() const {
    return platform::UserDefaults::standard().dateForKey(kLastUpdateKey);
}

void Synchronizer::forgetStoredNews() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(kLastUpdateKey);
    for (const ThreadSource& source :
         {ThreadSource::topSource(), ThreadSource::newsSource(), ThreadSource::cydiaSource()})
        defaults.removeObjectForKey(source.loadedPageKey());
}

void Synchronizer::updateStarted() {
    updateStartedNotification();
    platform::NetworkActivityIndicator::setVisible(true);
}

void Synchronizer::updateFinished() {
    updateFinishedNotification();
    const auto currentSettings = settings();
    if (currentSettings && currentSettings->loadImagesNow()) {
        std::shared_ptr<Synchronizer> self = shared_from_this();
        platform::Thread::detach([self] { self->loadImages(); });
    } else {
        platform::NetworkActivityIndicator::setVisible(false);
    }
}

void Synchronizer::updateStartedNotification() {
    postNotification(kNotificationUpdateStarted);
}

void Synchronizer::updateFinishedNotification() {
    postNotification(kNotificationUpdateFinished);
}

void Synchronizer::refreshFavorites() {
    // Copies of favourites fetched here are written by this synchronizer, like every page.
    FavoriteManager(shared_from_this()).refreshFromIcloud();
}

// ---- the jobs -------------------------------------------------------------------------------

void Synchronizer::updateCore() {
    // The page indexes, the update's date and the favourites' note: one write of the user
    // defaults when the job ends, not one per change.
    platform::UserDefaults::WriteBatch defaultsWrite;
    // The store (when nothing has opened it yet) opens while the network library loads, instead
    // of after the first answer.
    (void)LocalModel::persistentStoreCoordinator();
    // A poll host that stalls holds the whole update up no longer than the limit.
    const Deadline pollDeadline = AnswerLimits::pollScriptsDeadline();
    auto top = requestPage(/*refresh=*/true, ThreadSource::topSource());
    // The other two pages are asked for while the top page is stored, and stored after it in
    // turn: their answers arrive meanwhile instead of one after another.
    const auto requestLater = [this](ThreadSource source) {
        return std::async(std::launch::async,
                          [this, source] { return requestPage(/*refresh=*/true, source); });
    };
    auto news = requestLater(ThreadSource::newsSource());
    auto cydia = requestLater(ThreadSource::cydiaSource());
    storePage(/*refresh=*/true, ThreadSource::topSource(), std::move(top), pollDeadline);
    if (!platform::Device::isTabletIdiom()) {
        // The phone's top list shows at once, before the other sources are stored.
        platform::MainExecutor::shared().post([] { updateFinishedNotification(); });
    }
    storePage(/*refresh=*/true, ThreadSource::newsSource(), news.get(), pollDeadline);
    storePage(/*refresh=*/true, ThreadSource::cydiaSource(), cydia.get(), pollDeadline);
    refreshFavorites();

    updating_.store(false);
    std::weak_ptr<Synchronizer> weak = weak_from_this();
    platform::MainExecutor::shared().post([weak] {
        if (auto self = weak.lock()) self->updateFinished();
    });
}

void Synchronizer::loadMoreCore(const ThreadSource& source) {
    platform::UserDefaults::WriteBatch defaultsWrite;  // one write when the job ends
    const Deadline pollDeadline = AnswerLimits::pollScriptsDeadline();
    if (source.forum() != 0) {
        loadThreadsWithRefresh(/*refresh=*/false, source, pollDeadline);
    } else {
        loadThreadsWithRefresh(/*refresh=*/false, ThreadSource::cydiaSource(), pollDeadline);
        loadThreadsWithRefresh(/*refresh=*/false, ThreadSource::newsSource(), pollDeadline);
    }

    updating_.store(false);
    std::weak_ptr<Synchronizer> weak = weak_from_this();
    platform::MainExecutor::shared().post([weak] {
        if (auto self = weak.lock()) self->updateFinished();
    });
}

std::int64_t Synchronizer::loadedNewsPage(const ThreadSource& source) {
    return platform::UserDefaults::standard().integerForKey(source.loadedPageKey());
}

void Synchronizer::setLoadedNewsPage(std::int64_t page, const ThreadSource& source) {
    platform::UserDefaults::standard().setInteger(source.loadedPageKey(), page);
}

bool Synchronizer::isUsableRecord(const std::shared_ptr<PostServerEntity>& record) {
    return record && platform::longLongValue(record->threadId()) > 0;
}

void Synchronizer::loadThreadsWithRefresh(bool refresh, const ThreadSource& source,
                                          Deadline pollDeadline) {
    storePage(refresh, source, requestPage(refresh, source), pollDeadline);
}

std::vector<std::shared_ptr<PostServerEntity>> Synchronizer::requestPage(
    bool refresh, const ThreadSource& source) {
    // The index moves before the request, so a failed page is skipped by the next load-more.
    std::int64_t page = 0;
    if (!refresh) {
        // The request takes a 32-bit page number; a damaged stored index cannot overflow it.
        page = std::clamp<std::int64_t>(loadedNewsPage(source), INT_MIN, INT_MAX - 1) + 1;
    }
    setLoadedNewsPage(page, source);

    const float edge = platform::Device::isTabletIdiom() ? kTabletPreviewSize : kPhonePreviewSize;
    const int previewSize = static_cast<int>(edge * platform::Device::screenScale());

    const auto currentSettings = settings();
    const bool fullText = currentSettings && currentSettings->loadFullTextNow();
    std::vector<std::shared_ptr<PostServerEntity>> posts;
    {
        Server server;
        const auto forum = static_cast<std::int64_t>(source.forum());
        posts = server.loadPosts(static_cast<std::uint64_t>(forum), source.perpage(),
                                 static_cast<int>(page), source.top(), fullText, previewSize);
    }

    // Records without a usable thread id would all be stored under id 0 and would prune every
    // stored post of the source: a page of only such records is as good as no answer.
    std::erase_if(posts, [](const auto& record) { return !isUsableRecord(record); });
    return posts;
}

void Synchronizer::storePage(bool refresh, const ThreadSource& source,
                             std::vector<std::shared_ptr<PostServerEntity>> posts,
                             Deadline pollDeadline) {
    if (refresh && !posts.empty()) {
        clearLocalModel(source, posts);
        platform::UserDefaults::standard().setDate(kLastUpdateKey, platform::Date::now());
    }

    LocalModel model;
    for (const auto& record : posts) writePost(record, model, /*favorite=*/false, pollDeadline);
    model.saveContext();
}

void Synchronizer::clearLocalModel(const ThreadSource& source,
                                   const std::vector<std::shared_ptr<PostServerEntity>>& posts) {
    std::vector<std::int64_t> received;
    for (const auto& record : posts)
        if (record) received.push_back(platform::longLongValue(record->threadId()));

    // The complete non-favourite posts that pass the source's predicate (its forum, and for a
    // top source the top flag) and have the source's top flag, unless they came again: pruned
    // in the store by one query, saved at once.
    LocalModel model;
    model.deletePosts(source.forum(), source.top(), received);

    if (!platform::Device::isTabletIdiom()) {
        // The lists re-read the pruned store before the new page is written.
        platform::MainExecutor::shared().postAndWait([] { updateFinishedNotification(); });
    }
}

// ---- writing records ------------------------------------------------------------------------

void Synchronizer::savePost(const std::shared_ptr<PostServerEntity>& record, LocalModel& model,
                            bool favorite) {
    writePost(record, model, favorite, AnswerLimits::pollScriptsDeadline());
}

void Synchronizer::writePost(const std::shared_ptr<PostServerEntity>& record, LocalModel& model,
                             bool favorite, Deadline pollDeadline) {
    if (!record) return;
    auto context = model.managedObjectContext();
    if (!context) return;

    const std::int64_t threadId = platform::longLongValue(record->threadId());
    std::shared_ptr<Post> post =
        favorite ? model.favoritePostByThreadId(threadId) : model.postByThreadId(threadId);
    if (!post) post = context->insertNewObject<Post>("Post");

    ArticleFields fields = ArticleFields::fromRecord(*record);
    // The store reads the top flag and the forum as 32-bit integers (any non-zero flag is top).
    fields.top = platform::intValue(record->showOnIndex()) != 0;
    fields.forum = platform::intValue(record->forumId());
    fields.writeListFields(*post);
    post->setFavorite(favorite);

    if (record->text()) {
        // One parse of the text serves its poll scripts and its images. The image addresses are
        // those of the text after the poll sources were pointed at their file names.
        const std::string& html = *record->text();
        const auto polls = pollExtractor();
        const auto document = polls ? platform::text::HtmlDocument::parse(html) : std::nullopt;
        if (!document) {
            post->setText(std::nullopt);  // cannot be parsed: fetched again when opened
        } else {
            std::vector<std::pair<std::string, std::string>> replaced;
            std::string fixed = polls->htmlWithFixedPoll(html, *document, post->threadId(),
                                                         &replaced, pollDeadline);
            const auto imageExtractor = extractor();
            if (!imageExtractor) {
                post->setText(std::move(fixed));
            } else {
                auto addresses = imageExtractor->extractImagesFromDocument(*document);
                for (auto& address : addresses)
                    for (const auto& [source, name] : replaced)
                        utils::replaceOccurrencesOfString(address, source, name);
                pointTextAtImages(post, std::move(fixed), addresses, *imageExtractor);
            }
        }
    } else if (auto stored = post->text();
               stored && utils::containsString(*stored, kTitleOnlyMarker)) {
        post->setText(std::nullopt);
    }

    if (record->previewImage()) extractPreview(post);
}

void Synchronizer::extractImagesFromText(const std::shared_ptr<Post>& post) {
    if (!post) return;
    auto text = post->text();
    if (!text) return;
    auto imageExtractor = extractor();
    if (!imageExtractor) return;
    const auto addresses = imageExtractor->extractImagesFromHtml(*text);
    if (!addresses) return;
    pointTextAtImages(post, std::move(*text), *addresses, *imageExtractor);
}

void Synchronizer::pointTextAtImages(const std::shared_ptr<Post>& post, std::string text,
                                     const std::vector<std::string>& addresses,
                                     const PostImageExtractor& imageExtractor) {
    // Each address once (its first replacement points every occurrence at the file), and at
    // most the bound of different ones: a text of thousands of pictures keeps the first ones
    // offline and the page's own addresses for the rest, so that one article cannot hold up
    // an update with its rows, files and replacements.
    const std::size_t bound = AnswerLimits::articleImages();
    std::unordered_set<std::string_view> pointed;
    for (const std::string& address : addresses) {
        if (pointed.size() >= bound) break;
        if (!pointed.insert(address).second) continue;
        auto image = imageExtractor.saveImage(address, post);
        if (!image) continue;
        utils::replaceOccurrencesOfString(text, image->url().value_or(""),
                                          image->name().value_or(""));
    }
    post->setText(std::move(text));
}

void Synchronizer::extractPreview(const std::shared_ptr<Post>& post) {
    if (!post) return;
    const auto address = post->previewImage();
    if (!address) return;
    auto imageExtractor = extractor();
    if (!imageExtractor) return;
    auto image = imageExtractor->saveImage(*address, post);
    if (image) post->setPreviewImage(image->path());
}

// ---- the prefetch ---------------------------------------------------------------------------

void Synchronizer::loadImages() {
    struct Download {
        std::string url;
        std::string path;
    };
    std::vector<Download> previews;
    std::vector<Download> others;
    {
        LocalModel model;
        std::vector<std::shared_ptr<Post>> posts;
        if (platform::Device::isTabletIdiom()) {
            posts = model.posts();
        } else {
            posts = model.topPosts();
            auto notTop = model.notTopPosts();
            posts.insert(posts.end(), notTop.begin(), notTop.end());
        }
        for (const auto& post : posts) {
            const auto previewPath = post->previewImage();
            for (const auto& image : post->images()) {
                auto url = image->url();
                auto path = image->path();
                if (!url || !path) continue;  // names no file to fetch
                const bool preview = previewPath && *path == *previewPath;
                (preview ? previews : others).push_back({std::move(*url), std::move(*path)});
            }
        }
    }

    std::shared_ptr<PostImageExtractor> imageExtractor = extractor();
    if (!imageExtractor) {
        previews.clear();
        others.clear();
    }
    platform::OperationQueue queue;
    queue.setMaxConcurrentOperationCount(kPrefetchWidth);
    auto enqueue = [&](const std::vector<Download>& downloads) {
        for (const Download& download : downloads) {
            queue.addOperation([imageExtractor, download] {
                imageExtractor->loadImageFromUrl(download.url, download.path);
            });
        }
    };

    enqueue(previews);
    platform::MainExecutor::shared().postAndWait(
        [] { postNotification(kNotificationImagePreviewGenerated); });
    enqueue(others);
    queue.waitUntilAllOperationsAreFinished();

    platform::MainExecutor::shared().post([] { imagesLoaded(); });
}

void Synchronizer::imagesLoaded() {
    postNotification(kNotificationImagePreviewGenerated);
    platform::NetworkActivityIndicator::setVisible(false);
}

// ---- push registration ----------------------------------------------------------------------

void Synchronizer::sendPushKey(const std::optional<std::string>& deviceToken) {
    // The registration changes no screen: the simulator's screen does not wait for it.
    platform::Activity::Unseen unseen;
    platform::Thread::detach([deviceToken] { sendPushKeyCore(deviceToken); });
}

std::string Synchronizer::pushKeyToString(const std::string& token) {
    // Eight big-endian 32-bit words, each as eight hex digits: the bytes in order.
    std::string key;
    key.reserve(kPushTokenBytes * 2);
    for (std::size_t word = 0; word < kPushTokenBytes / 4; ++word) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(token[word * 4 + i]);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", value);
        key += digits;
    }
    return key;
}

void Synchronizer::sendPushKeyCore(const std::optional<std::string>& deviceToken) {
    std::optional<std::string> key;
    if (deviceToken && deviceToken->size() >= kPushTokenBytes) {
        key = pushKeyToString(*deviceToken);
        platform::UserDefaults::standard().setString(kPushIdentifierKey, *key);
    } else {
        // The key goes into the request address: only a stored text of hex digits is sent.
        key = platform::UserDefaults::standard().stringForKey(kPushIdentifierKey);
        if (key && !isHexKey(*key)) key.reset();
    }

    Settings settings;
    const bool enabled = settings.pushEnabled();
    const bool silentNight = settings.silentNightPushModeEnabled();
    Server server;
    server.sendPushEnabled(enabled, silentNight, platform::currentTimeZoneName(), key);
}

}  // namespace kalvani
