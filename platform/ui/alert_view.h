#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class AlertView;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    // The user tapped the button at `buttonIndex` (the alert is gone by then).
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
    // The alert was taken down without a tap (cancel()).
    virtual void alertViewCancel(AlertView&) {}
};

// The platform's alert: a title, a message and buttons over the whole key window. Buttons are
// numbered in order: the cancel button first (index 0) when there is one, then the others.
//
// show() puts the alert up; it stays up, and alive, until one of its buttons is tapped (or it
// is cancelled). The alerts up are listed by visibleAlerts(), where tests and the simulator
// find them. A tap runs the delegate's alertViewClickedButtonAtIndex and the click handler,
// exactly once, after taking the alert down; later taps do nothing. Main thread only.
class AlertView : public View {
  public:
    using ClickHandler = std::function<void(AlertView& alert, int buttonIndex)>;

    AlertView(std::optional<std::string> title, std::optional<std::string> message,
              std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }

    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Runs after the delegate for each tap.
    void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }

    // Appends a button; answers its index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    // The title of the button at `index`; nothing for an index outside the buttons.
    std::optional<std::string> buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    // The first button that is not the cancel button (-1 when none).
    int firstOtherButtonIndex() const;

    // Puts the alert up over the key window (once; showing a visible alert again does nothing).
    virtual void show();
    bool isVisible() const { return visible_; }

    // What a tap on the button at `index` does. Answers false (running nothing) when the alert
    // is not up or there is no such button.
    bool tapButtonAtIndex(int index);
    // A tap on the first button with this title; false when there is none.
    bool tapButtonWithTitle(const std::string& title);
    // Takes the alert down without a tap and tells the delegate alertViewCancel.
    void cancel();

    void layoutSubviews() override;
    std::string className() const override { return "UIAlertView"; }

    // The alerts up now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // Takes every alert down without any call (between tests).
    static void resetForTesting();

  private:
    void buildContents();
    void takeDown();

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    ClickHandler clickHandler_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
    ViewPtr box_;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace platform::ui
