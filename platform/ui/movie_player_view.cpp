/*
 * Shows a headless full-screen movie view and brackets it with enter and exit notifications. A
 * static slot holds the playing view. playFullscreen ends any current player, builds a new view
 * and runs start, which wires the done button, fills the slot, covers the key window if there is
 * one and posts enter. done empties the slot, removes the view and posts exit.
 */
#include "platform/ui/movie_player_view.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_reset.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

constexpr float kBarHeight = 44;
constexpr float kDoneWidth = 80;
constexpr float kMargin = 8;

// The player on screen is kept here until it is done (also without a window to hold it).
std::shared_ptr<MoviePlayerView>& currentSlot() {
    static std::shared_ptr<MoviePlayerView> slot;
    return slot;
}

// Registers a callback that empties the slot.
const ProcessResetRegistrar moviePlayerViewReset([] { currentSlot().reset(); });

// The last path component of the address, without query and fragment.
std::string movieName(const std::string& url) {
    std::string name = url;
    if (auto cut = name.find_first_of("?#"); cut != std::string::npos) name.erase(cut);
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() ? url : name;
}

}  // namespace

std::shared_ptr<MoviePlayerView> MoviePlayerView::playFullscreen(const std::string& url) {
    // The old player's exit notification is posted before the new player's enter notification.
    if (auto playing = current()) playing->done();
    auto player = std::make_shared<MoviePlayerView>(url);
    // start needs the shared_ptr that owns the view, which the constructor cannot use through
    // shared_from_this.
    player->start();
    return player;
}

std::shared_ptr<MoviePlayerView> MoviePlayerView::current() {
    const auto& player = currentSlot();
    return player && player->playing_ ? player : nullptr;
}

MoviePlayerView::MoviePlayerView(std::string url) : url_(std::move(url)) {
    setBackgroundColor(Color::black());
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    titleLabel_ = std::make_shared<Label>(Rect());
    titleLabel_->setText("Видео: " + movieName(url_));
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(graphics::Font::systemFont(15));
    doneButton_ = std::make_shared<Button>(Rect(0, 0, kDoneWidth, kBarHeight - 2 * kMargin));
    doneButton_->setTitle(std::string(kDoneTitle), ControlState::Normal);
    doneButton_->setTitleColor(Color::white(), ControlState::Normal);
    doneButton_->setFont(graphics::Font::boldSystemFont(14));
}

MoviePlayerView::~MoviePlayerView() = default;

void MoviePlayerView::start() {
    auto self = std::static_pointer_cast<MoviePlayerView>(shared_from_this());
    addSubview(titleLabel_);
    addSubview(doneButton_);
    std::weak_ptr<MoviePlayerView> weak = self;
    // The action holds the player weakly, so the button the player owns cannot keep the player
    // alive.
    doneButton_->addAction(
        [weak](Control&) {
            if (auto player = weak.lock()) player->done();
        },
        ControlEvent::TouchUpInside);
    playing_ = true;
    // The slot's strong reference keeps the player alive when no window holds it.
    currentSlot() = self;
    if (auto window = Application::shared().keyWindow()) {
        setFrame(window->bounds());
        window->addSubview(self);
        layoutIfNeeded();
    }
    NotificationCenter::defaultCenter().post(kMoviePlayerDidEnterFullscreenNotification, this);
}

void MoviePlayerView::done() {
    if (!playing_) return;
    // Emptying the slot and leaving the window may drop the last owners; this reference keeps the
    // view alive through the exit notification.
    auto keepAlive = shared_from_this();
    playing_ = false;
    if (currentSlot().get() == this) currentSlot().reset();
    removeFromSuperview();
    NotificationCenter::defaultCenter().post(kMoviePlayerDidExitFullscreenNotification, this);
}

void MoviePlayerView::layoutSubviews() {
    const Rect area = bounds();
    // Example: a height of 480 puts the 40-high title at y 220.
    doneButton_->setFrame(Rect(kMargin, kMargin, kDoneWidth, kBarHeight - 2 * kMargin));
    titleLabel_->setFrame(
        Rect(kMargin, area.size.height / 2 - 20, area.size.width - 2 * kMargin, 40));
}

}  // namespace platform::ui
