#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class Label;

// The sharing kit's status overlay: a small box in the middle of the key window that confirms a
// finished action with a short text ("Сохранено!", "Удалено!", "Отправлено!"), or tells that it
// failed ("Не отправлено!"), and goes away by itself.
//
// There is one overlay per process (currentOverlay()). showCompleted() and showFailed() put it on
// top of the key window's subviews (or keeps it up with the new text); kHideDelay seconds later, on
// the main executor, it takes itself down. A new show restarts the delay. Without a key window the
// overlay still counts as showing (and records its text), so headless callers behave the same.
//
// Every text shown is recorded in order (shownTexts()) for tests and the simulator. Main thread
// only.
class StatusOverlay : public View {
  public:
    // How long the completed state stays up.
    static constexpr double kHideDelay = 1.0;
    // The box's side, in points.
    static constexpr float kSide = 160;

    // The process's overlay, made on first use.
    static std::shared_ptr<StatusOverlay> currentOverlay();
    // A fresh overlay for the next test: the current one is taken down and forgotten.
    static void resetForTesting();

    StatusOverlay();
    ~StatusOverlay() override;

    // Shows the completed state with `text` (see the class comment).
    void showCompleted(std::string text);
    // Shows the failed state with `text`: the same box, a cross in place of the check.
    void showFailed(std::string text);
    // Takes the overlay down if it shows; nothing otherwise.
    void hide();

    bool isShowing() const { return showing_; }
    // Whether the state showing (or shown last) is the failed one.
    bool isFailed() const { return failed_; }
    // The text shown last (empty before the first show).
    const std::string& text() const { return text_; }
    // Every text shown, oldest first.
    const std::vector<std::string>& shownTexts() const { return shownTexts_; }

    std::string className() const override { return "StatusOverlay"; }
    void drawRect(const Rect& rect) override;
    // Adds "completed: <text>" (or "failed: <text>") while showing.
    std::string description() const override;

  private:
    void show(std::string text, bool failed);

    std::shared_ptr<Label> label_;
    bool showing_ = false;
    bool failed_ = false;
    std::string text_;
    std::vector<std::string> shownTexts_;
    // Counts shows and hides; a scheduled hide runs only while its count is current.
    std::uint64_t generation_ = 0;
};

using StatusOverlayPtr = std::shared_ptr<StatusOverlay>;

}  // namespace platform::ui
