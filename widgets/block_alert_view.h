#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/alert_view.h"

namespace kalvani {

// An alert that runs closures for its buttons: the cancel button (index 0) runs the cancel
// action, any later button the submit action; an alert taken down without a tap runs the cancel
// action too. A missing action is simply not run. The alert is its own delegate, and a shown
// alert stays alive, with its closures, until it is dismissed. Main thread only.
class BlockAlertView : public platform::ui::AlertView, public platform::ui::AlertViewDelegate {
    struct Passkey {};

  public:
    using Action = std::function<void()>;

    // An alert with the title, the message, the cancel button (index 0) and, when a submit
    // title is given, one more button (index 1). Not shown yet.
    static std::shared_ptr<BlockAlertView> withTitle(std::optional<std::string> title,
                                                     std::optional<std::string> message,
                                                     std::optional<std::string> cancelButtonTitle,
                                                     std::optional<std::string> submitButtonTitle);

    // Make and show an alert: one button and no action; one button whose tap runs `action`;
    // two buttons where only the second runs `action`; two buttons with both actions.
    static void showTitle(std::optional<std::string> title, std::optional<std::string> text,
                          std::optional<std::string> cancelButton);
    static void showTitle(std::optional<std::string> title, std::optional<std::string> text,
                          std::optional<std::string> cancelButton, Action action);
    static void showTitle(std::optional<std::string> title, std::optional<std::string> text,
                          std::optional<std::string> cancelButton,
                          std::optional<std::string> submitButton, Action action);
    static void showTitle(std::optional<std::string> title, std::optional<std::string> text,
                          std::optional<std::string> cancelButton,
                          std::optional<std::string> submitButton, Action action,
                          Action cancelAction);

    BlockAlertView(Passkey, std::optional<std::string> title, std::optional<std::string> message,
                   std::optional<std::string> cancelButtonTitle,
                   std::optional<std::string> submitButtonTitle);

    const Action& cancelAction() const { return cancelAction_; }
    void setCancelAction(Action action) { cancelAction_ = std::move(action); }
    const Action& submitAction() const { return submitAction_; }
    void setSubmitAction(Action action) { submitAction_ = std::move(action); }

    // Index 1 or more runs the submit action, index 0 the cancel action, a negative index
    // nothing.
    void alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView,
                                       int buttonIndex) override;
    // Dismissed without a tap: runs the cancel action.
    void alertViewCancel(platform::ui::AlertView& alertView) override;

    std::string className() const override { return "BlockAlertView"; }

  private:
    static void run(const Action& action);

    Action cancelAction_;
    Action submitAction_;
};

}  // namespace kalvani
