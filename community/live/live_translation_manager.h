#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Timer;
}

namespace kalvani {

class Synchronizer;

// Told on the main thread that a timer refresh found the live post's text changed.
class LiveTranslationManagerDelegate {
  public:
    virtual ~LiveTranslationManagerDelegate() = default;
    virtual void liveTranslationManagerDidUpdateContent() = 0;
};

// The data side of the Live broadcast: whether a broadcast runs, the current live post (found
// once), its text and whether it changed since the last fetch, a refresh every 10 seconds, and
// the page HTML the Live screen shows. It talks to the site only through Server and never
// touches the store.
//
// Life: the first refresh starts one repeating 10-second timer on the main run loop. Letting
// the manager go (destroying it, on the main thread) ends it: the timer is invalidated at
// once, the request in flight is cancelled, a refresh still running makes no further request
// and tells nobody. Background work holds only the manager's inner state, never the manager,
// so the owner's last reference really is the last.
//
// Threads: hasTranslation and refresh make synchronous network calls and run only on
// background threads; content, refreshByTimer and the delegate run on the main thread. A timer
// refresh and one started by the screen may overlap; the fetches of one manager are made one
// after the other.
class LiveTranslationManager {
  public:
    // The text shown when the site gave no status (or an empty one).
    static constexpr const char* kNoConnectionMessage =
        "Нет соединения с сервером. Попробуйте позже.";
    // The refresh timer's interval.
    static constexpr double kRefreshInterval = 10.0;

    // The update cycle's image extractor hides the images while they are not to load now.
    explicit LiveTranslationManager(std::weak_ptr<Synchronizer> synchronizer);
    ~LiveTranslationManager();
    LiveTranslationManager(const LiveTranslationManager&) = delete;
    LiveTranslationManager& operator=(const LiveTranslationManager&) = delete;

    std::shared_ptr<LiveTranslationManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<LiveTranslationManagerDelegate> delegate);

    // ---- background: synchronous network calls ----

    // Whether a broadcast runs now: the status body is exactly "1". Otherwise `message` is the
    // body itself, or the no-connection message when it is empty or nothing came; while a
    // broadcast runs `message` is left as it was. Changes no state of the manager.
    bool hasTranslation(std::string& message) const;
    // Fetches the live post's text once and answers whether it changed (by hash) since the last
    // fetch. Starts the timer the first time; finds the post's address when it is not known
    // yet (asked again on every refresh until found).
    bool refresh();
    // When the address of the live post is not known yet, asks the live blog for it.
    void prepareUrl();

    // ---- main thread ----

    // The timer's action: a refresh on the global queue; a change is told to the delegate on
    // the main queue (the delegate read then; nobody when it is gone).
    void refreshByTimer();
    // The page HTML from the last fetched text: the style sheet for the device, centred
    // images without their leading width/height pair, the entries' time lines, a separator
    // before every script element, and every image hidden while images may not load now.
    // Nothing before the first fetch or after one that brought nothing.
    std::optional<std::string> content() const;

    // ---- any thread ----

    // Schedules the repeating timer on the main run loop when there is none yet (the check
    // and the making both happen on the main thread).
    void prepareTimer();
    // The network-activity indicator on or off, by an asynchronous step on the main queue.
    void showActivity() const;
    void hideActivity() const;

    // Runs refresh on the global queue and hands whether it changed to `completion` on the
    // main queue; nothing is handed over once the manager was let go.
    void refreshInBackground(std::function<void(bool changed)> completion);
    // Runs hasTranslation on the global queue and hands its answer and message to
    // `completion` on the main queue; nothing is handed over once the manager was let go.
    void checkTranslationInBackground(
        std::function<void(bool running, const std::string& message)> completion);

    // State, for the screen and tests.
    std::optional<std::string> lastContent() const;
    std::optional<std::string> translationUrl() const;
    std::shared_ptr<platform::Timer> timer() const;

    // The page HTML for a fetched text, without the image setting: what content() builds
    // before it hides images.
    static std::string pageHtml(const std::string& text, bool tablet);

  private:
    struct State;
    std::shared_ptr<State> state_;
    std::weak_ptr<Synchronizer> synchronizer_;
};

}  // namespace kalvani
