#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Label;
class NavigationBar;
class TextView;
}  // namespace platform::ui

namespace platform::services {

class Sharer;

// The sharing kit's screens, presented modally over its root view controller. Each has its own
// bar at the top: "Отмена" on the left, the screen's action on the right. Main thread only.

// Connects the user's account of a service: asks for the user name on the service (no
// password: the kit keeps no secrets). "Войти" with a name keeps it as the service's account,
// closes the screen, posts the authorisation-finished notification (success) and runs the
// completion; "Отмена" closes it and posts the notification (no success).
class SharingAuthorizationViewController : public ui::ViewController, public ui::TextFieldDelegate {
  public:
    using Completion = std::function<void()>;

    SharingAuthorizationViewController(std::shared_ptr<Sharer> sharer, Completion completion);
    ~SharingAuthorizationViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    // "Войти": nothing while the name is empty (spaces only).
    void login();
    void cancel();

    // The return key logs in.
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::shared_ptr<ui::TextField>& nameField() const { return nameField_; }

  private:
    void finish(bool success);

    std::shared_ptr<Sharer> sharer_;
    Completion completion_;
    std::shared_ptr<ui::NavigationBar> bar_;
    std::shared_ptr<ui::TextField> nameField_;
};

// The share form: the account, the title (editable), and the text (editable) or the address to
// share. "Отправить" closes the form and sends the item with the edited title and text.
class SharingFormViewController : public ui::ViewController {
  public:
    explicit SharingFormViewController(std::shared_ptr<Sharer> sharer);
    ~SharingFormViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void send();
    void cancel();

    const std::shared_ptr<ui::TextField>& titleField() const { return titleField_; }
    // The text of a text share; nullptr for a URL share.
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

  private:
    std::shared_ptr<Sharer> sharer_;
    std::shared_ptr<ui::NavigationBar> bar_;
    std::shared_ptr<ui::TextField> titleField_;
    std::shared_ptr<ui::TextView> textView_;
};

// Presents a kit screen over the kit's root view controller (the front one of what it
// presents). False when there is no controller to present on.
bool presentSharingScreen(const std::shared_ptr<ui::ViewController>& screen);

}  // namespace platform::services
