/*
 * Implements the Live broadcast's data side by keeping all mutable data in an inner State, which
 * background tasks and the timer capture; the manager itself only forwards to it. A refresh runs
 * off the main thread. It turns the activity indicator on, asks the main thread for the repeating
 * timer, finds the post's address if needed, fetches the text under fetchMutex, and compares
 * hashes with the last text under mutex. Destroying the manager calls end, setting the ended flag
 * that refresh checks before its requests and that every completion checks before it runs. content
 * turns the last text into a styled page and strips its images when the settings defer loading
 * them.
 */
#include "community/live/live_translation_manager.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/post_image_extractor.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "core/util/utils.h"
#include "platform/foundation/device.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/network_activity.h"
#include "platform/foundation/regex.h"

namespace kalvani {

namespace {

// The page's style sheet, filled by device: font size, the four paddings (top, right, bottom,
// left), the widest image.
constexpr const char* kStyleFormat =
    "html {-webkit-text-size-adjust: none; }body { font-size:%dpx; font-family:Georgia; "
    "padding:%dpx %dpx %dpx %dpx; word-wrap:break-word; overflow:hidden;} img "
    "{max-width:%dpx;}.time {font-size:13px;color:gray;}.close{ float:right; }";
constexpr const char* kPageHead = "<html><head><style type=\"text/css\">";
constexpr const char* kPageBody = "</style></head><body>";
constexpr const char* kPageEnd = "</body></html>";

// The six values fed, in this order, to the %d fields of kStyleFormat.
struct PageStyle {
    int fontSize, paddingTop, paddingRight, paddingBottom, paddingLeft, imageMaxWidth;
};
constexpr PageStyle kTabletStyle{17, 20, 110, 20, 110, 500};
constexpr PageStyle kPhoneStyle{15, 5, 5, 5, 5, 280};

// Every image tag up to the next "/>" of its line, centred, without a width/height pair that
// stands right after "<img ".
constexpr const char* kImagePattern = "<img (width=\".+?\" height=\".+?\")?(.+?)/>";
// $2 keeps the tag's remaining attributes, while the optional width/height group $1 is dropped.
// For example, <img width="10" height="20" src="a"/> becomes <center><img  src="a"/></center>,
// with the space before src kept.
constexpr const char* kImageTemplate = "<center><img $2/></center>";
// An entry's information line keeps what follows its first " - ": the time.
constexpr const char* kInfoPattern =
    "<div class=\"livebloginfo\"><strong>.+? - (.+?)</strong></div>";
// Example: <div class="livebloginfo"><strong>A - B</strong></div> becomes <center><div
// class="time">B</div></center>; the lazy first group stops at the first " - ".
constexpr const char* kInfoTemplate = "<center><div class=\"time\">$1</div></center>";
// A separator in front of every script element; the screen measures the header above the
// first.
constexpr const char* kScriptTag = "<script type=";
constexpr const char* kSeparatedScriptTag = "<hr id=\"separator\" /><script type=";

// Compiled at first use, shared by every manager.
const platform::Regex& imageExpression() {
    // A function-local static is initialised once even when several threads call first, so
    // refreshes on different queues share one compiled expression.
    static const platform::Regex expression(kImagePattern);
    return expression;
}
const platform::Regex& infoExpression() {
    static const platform::Regex expression(kInfoPattern);
    return expression;
}

std::string styleSheet(const PageStyle& s) {
    // The filled sheet is well under 512 bytes; snprintf would cut the text rather than write past
    // the buffer.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, kStyleFormat, s.fontSize, s.paddingTop, s.paddingRight,
                  s.paddingBottom, s.paddingLeft, s.imageMaxWidth);
    return buffer;
}

// The string hash the change check compares; nothing and the empty text hash as 0.
size_t contentHash(const std::optional<std::string>& text) {
    // Since both hash to 0, going from no text to an empty text, or back, does not count as a
    // change.
    if (!text || text->empty()) return 0;
    return std::hash<std::string>{}(*text);
}

// The site's broadcast status: "1" exactly while a broadcast runs.
bool broadcastRuns(std::string& message) {
    // A Server of its own per call, so this check neither shares nor cancels the manager's
    // request; end() cannot cancel it, and only its completion is dropped.
    Server server;
    const std::optional<std::string> status = server.loadLiveMessage();
    if (status && *status == "1") return true;
    // Example: a body of "0" becomes the message "0"; an empty body, or none at all, gives
    // kNoConnectionMessage.
    message = status && !status->empty() ? *status : LiveTranslationManager::kNoConnectionMessage;
    return false;
}

void setActivityIndicator(bool visible) {
    // Posted to the main queue, so callers on any thread can switch the indicator while it is only
    // ever changed on the main thread.
    platform::dispatchMainAsync(
        [visible] { platform::NetworkActivityIndicator::setVisible(visible); });
}

}  // namespace

// What background work holds of a manager. The manager owns it and ends it when it is let go.
struct LiveTranslationManager::State : std::enable_shared_from_this<State> {
    // Guards lastContent, translationUrl, timer and delegate.
    mutable std::mutex mutex;
    std::optional<std::string> lastContent;
    std::optional<std::string> translationUrl;
    std::shared_ptr<platform::Timer> timer;
    // Weak, so the manager never keeps its screen alive.
    std::weak_ptr<LiveTranslationManagerDelegate> delegate;
    // Set once, when the owner lets the manager go.
    std::atomic<bool> ended{false};
    // One fetch at a time: the Server records one request in flight, and a second would make
    // the first read as cancelled.
    std::mutex fetchMutex;
    // The one Server whose in-flight request end() cancels.
    Server server;
    Settings settings;

    // The indicator goes on before and off after, whatever happens. The timer is asked for first,
    // so even a refresh that brings nothing keeps the polling going.
    bool refresh() {
        setActivityIndicator(true);
        prepareTimer();
        bool changed = false;
        {
            std::lock_guard fetch(fetchMutex);
            // After end, both requests are skipped and lastContent stays as it was; the call
            // returns false.
            if (!ended) prepareUrl();
            const std::optional<std::string> url = currentUrl();
            if (url && !ended) {
                // The request runs with fetchMutex held but mutex free, so content(), setDelegate
                // and currentDelegate never wait on the network.
                std::optional<std::string> text = server.readLiveTranslationText(*url);
                std::lock_guard lock(mutex);
                // Checked again because end() may have run during the fetch; the fetched text is
                // then dropped.
                if (!ended) {
                    // Example: a stored "abc" and a fetched "abc" give false. A fetch bringing
                    // nothing after "abc" gives true, and lastContent becomes empty, so content()
                    // then returns nothing.
                    changed = contentHash(text) != contentHash(lastContent);
                    lastContent = std::move(text);
                }
            }
        }
        setActivityIndicator(false);
        return changed;
    }

    // The check and the store are separate locked steps around an unlocked request. Two direct
    // callers may both fetch; the first to store wins.
    void prepareUrl() {
        if (currentUrl()) return;
        std::optional<std::string> url = server.readLiveTranslationUrl();
        std::lock_guard lock(mutex);
        // A failed fetch stores nothing, so the address stays unknown and the next refresh asks
        // again.
        if (!translationUrl) translationUrl = std::move(url);
    }

    std::optional<std::string> currentUrl() const {
        std::lock_guard lock(mutex);
        return translationUrl;
    }

    void prepareTimer() {
        // Runs on the main thread and checks timer under mutex, so however many refreshes ask, one
        // timer is made; a State already ended makes none.
        auto make = [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->ended) return;
            std::lock_guard lock(self->mutex);
            if (self->timer) return;
            // The timer's action holds State weakly, so the timer never keeps State alive.
            self->timer =
                platform::MainExecutor::shared().scheduleRepeating(kRefreshInterval, [weak] {
                    if (auto state = weak.lock()) state->refreshByTimer();
                });
        };
        if (platform::MainExecutor::shared().isMainThread()) {
            make();
        } else {
            platform::dispatchMainAsync(std::move(make));
        }
    }

    void refreshByTimer() {
        // Holds State weakly, and drops the result when State is gone or the text did not change.
        refreshInBackground([weak = weak_from_this()](bool changed) {
            auto self = weak.lock();
            if (!changed || !self) return;
            if (auto listener = self->currentDelegate())
                listener->liveTranslationManagerDidUpdateContent();
        });
    }

    void refreshInBackground(std::function<void(bool)> completion) {
        // The task holds State strongly until refresh returns, so State may outlive its manager;
        // ended is what stops its work then.
        platform::GlobalQueue::async([self = shared_from_this(), completion] {
            const bool changed = self->refresh();
            platform::dispatchMainAsync([self, completion, changed] {
                // Read on the main thread, where the manager is destroyed, so no completion runs
                // after the destructor's end().
                if (!self->ended) completion(changed);
            });
        });
    }

    std::shared_ptr<LiveTranslationManagerDelegate> currentDelegate() const {
        std::lock_guard lock(mutex);
        return delegate.lock();
    }

    // The timer is taken out under the lock but invalidated after the lock is released. Clearing
    // the delegate means a refresh finishing later tells nobody.
    void end() {
        ended = true;
        std::shared_ptr<platform::Timer> stopped;
        {
            std::lock_guard lock(mutex);
            stopped = std::move(timer);
            delegate.reset();
        }
        if (stopped) stopped->invalidate();
        server.cancel();
    }
};

LiveTranslationManager::LiveTranslationManager(std::weak_ptr<Synchronizer> synchronizer)
    : state_(std::make_shared<State>()), synchronizer_(std::move(synchronizer)) {}

// Only flags, invalidates and cancels; State itself lives on until the last background task
// holding it finishes.
LiveTranslationManager::~LiveTranslationManager() {
    state_->end();
}

std::shared_ptr<LiveTranslationManagerDelegate> LiveTranslationManager::delegate() const {
    return state_->currentDelegate();
}

// Written under the mutex that currentDelegate reads under, so background reads never race with
// this write.
void LiveTranslationManager::setDelegate(std::weak_ptr<LiveTranslationManagerDelegate> delegate) {
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
}

bool LiveTranslationManager::hasTranslation(std::string& message) const {
    return broadcastRuns(message);
}

bool LiveTranslationManager::refresh() {
    return state_->refresh();
}

void LiveTranslationManager::prepareUrl() {
    state_->prepareUrl();
}

void LiveTranslationManager::refreshByTimer() {
    state_->refreshByTimer();
}

// Rebuilt from the stored text on every call; nothing is cached.
std::optional<std::string> LiveTranslationManager::content() const {
    const std::optional<std::string> text = lastContent();
    if (!text) return std::nullopt;
    std::string page = pageHtml(*text, platform::Device::isTabletIdiom());
    if (state_->settings.loadImagesNow()) return page;
    // Hidden the way the update cycle hides the images of offline articles.
    auto synchronizer = synchronizer_.lock();
    // The synchronizer's extractor is preferred. When the synchronizer is gone or gives none, a
    // default-made PostImageExtractor is used instead.
    auto extractor = synchronizer ? synchronizer->extractor() : nullptr;
    return extractor ? extractor->htmlWithoutImages(page)
                     : PostImageExtractor().htmlWithoutImages(page);
}

void LiveTranslationManager::prepareTimer() {
    state_->prepareTimer();
}

void LiveTranslationManager::showActivity() const {
    setActivityIndicator(true);
}

void LiveTranslationManager::hideActivity() const {
    setActivityIndicator(false);
}

void LiveTranslationManager::refreshInBackground(std::function<void(bool changed)> completion) {
    state_->refreshInBackground(std::move(completion));
}

void LiveTranslationManager::checkTranslationInBackground(
    std::function<void(bool running, const std::string& message)> completion) {
    // Captures State, not the manager, so the check never keeps the manager alive.
    platform::GlobalQueue::async([state = state_, completion] {
        std::string message;
        const bool running = broadcastRuns(message);
        platform::dispatchMainAsync([state, completion, running, message] {
            if (!state->ended) completion(running, message);
        });
    });
}

std::optional<std::string> LiveTranslationManager::lastContent() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastContent;
}

std::optional<std::string> LiveTranslationManager::translationUrl() const {
    return state_->currentUrl();
}

std::shared_ptr<platform::Timer> LiveTranslationManager::timer() const {
    std::lock_guard lock(state_->mutex);
    return state_->timer;
}

// Wraps the text in head, style and body first, then rewrites images, then information lines, then
// script tags. The tablet style gives a 17 px font, paddings of 20 110 20 110 and images up to 500
// px; the phone style gives 15 px, 5 px all round and 280 px.
std::string LiveTranslationManager::pageHtml(const std::string& text, bool tablet) {
    std::string page =
        kPageHead + styleSheet(tablet ? kTabletStyle : kPhoneStyle) + kPageBody + text + kPageEnd;
    page = imageExpression().replaceAll(page, kImageTemplate);
    page = infoExpression().replaceAll(page, kInfoTemplate);
    // A plain text replacement, so every script element, the first one included, gets a separator
    // in front of it.
    utils::replaceOccurrencesOfString(page, kScriptTag, kSeparatedScriptTag);
    return page;
}

}  // namespace kalvani
