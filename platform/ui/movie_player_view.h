#pragma once

#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class Button;
class Label;

// Posted on the default notification centre (the object is the player view) when a movie
// enters and leaves full screen.
inline constexpr const char* kMoviePlayerDidEnterFullscreenNotification =
    "UIMoviePlayerControllerDidEnterFullscreenNotification";
inline constexpr const char* kMoviePlayerDidExitFullscreenNotification =
    "UIMoviePlayerControllerDidExitFullscreenNotification";

// The system's movie player in full screen, as a video embedded in a web page plays it: a black
// view over the whole key window with the movie's name and a "Готово" button that ends the
// playback. Headless, no picture moves; what counts is the pair of notifications around it.
//
// One movie plays at a time: starting another ends the one playing first. Main thread only.
class MoviePlayerView : public View {
  public:
    static constexpr const char* kDoneTitle = "Готово";

    // Shows the player over the key window and posts the enter notification. Answers the
    // player (also when there is no key window: the notifications still come).
    static std::shared_ptr<MoviePlayerView> playFullscreen(const std::string& url);
    // The player on screen, or nullptr.
    static std::shared_ptr<MoviePlayerView> current();

    explicit MoviePlayerView(std::string url);
    ~MoviePlayerView() override;

    const std::string& url() const { return url_; }
    const std::shared_ptr<Button>& doneButton() const { return doneButton_; }
    // The "Готово" button: takes the player down and posts the exit notification (nothing when
    // it is not playing).
    void done();
    bool isPlaying() const { return playing_; }

    void layoutSubviews() override;
    std::string className() const override { return "MoviePlayerView"; }

  private:
    void start();

    std::string url_;
    bool playing_ = false;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> doneButton_;
};

}  // namespace platform::ui
