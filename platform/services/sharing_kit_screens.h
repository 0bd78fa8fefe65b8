#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class BarButtonItem;
class Label;
class NavigationBar;
class TextView;
}  // namespace platform::ui

namespace platform::services {

class MailSharer;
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

// The share form: the account, the title (editable, on as many lines as it takes), and the text
// (editable) or the address to share. "Отправить" closes the form and sends the item with the
// edited title and text. A service that takes HTML text (a note) has its text shown as a reader
// sees it, not its markup; sending leaves that HTML as it came unless the user changed the
// shown text, whose edited version then goes as HTML of the same kind (escaped, line breaks as
// "<br />").
class SharingFormViewController : public ui::ViewController {
  public:
    explicit SharingFormViewController(std::shared_ptr<Sharer> sharer);
    ~SharingFormViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void send();
    void cancel();

    const std::shared_ptr<ui::TextView>& titleView() const { return titleView_; }
    // The text of a text share; nullptr for a URL share.
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

  private:
    std::shared_ptr<Sharer> sharer_;
    std::shared_ptr<ui::NavigationBar> bar_;
    std::shared_ptr<ui::TextView> titleView_;
    std::shared_ptr<ui::TextView> textView_;
    // What the text view showed when the form opened.
    std::string shownText_;
};

// The mail composer: the recipients ("Кому": addresses separated by commas, semicolons or
// spaces), the subject (editable) and the body, shown as the text a reader of the mail sees (an
// HTML body as its text, not its markup; it is not edited here). "Отправить" is disabled while
// the recipients hold no address and enabled as soon as the user types one; it closes the
// composer and sends the mail (send() without a recipient leaves the composer as it is).
class SharingMailComposeViewController : public ui::ViewController {
  public:
    explicit SharingMailComposeViewController(std::shared_ptr<MailSharer> sharer);
    ~SharingMailComposeViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void send();
    void cancel();

    const std::shared_ptr<ui::TextField>& recipientsField() const { return recipientsField_; }
    const std::shared_ptr<ui::TextField>& subjectField() const { return subjectField_; }
    const std::shared_ptr<ui::TextView>& bodyView() const { return bodyView_; }

    // The addresses of a recipients line, in order.
    static std::vector<std::string> recipientsIn(const std::string& line);

  private:
    // Follows the typed recipients: "Отправить" is enabled while they hold an address.
    void recipientsDidChange();

    std::shared_ptr<MailSharer> sharer_;
    std::shared_ptr<ui::NavigationBar> bar_;
    std::shared_ptr<ui::BarButtonItem> sendItem_;
    std::shared_ptr<ui::TextField> recipientsField_;
    std::shared_ptr<ui::TextField> subjectField_;
    std::shared_ptr<ui::TextView> bodyView_;
};

// Presents a kit screen over the kit's root view controller (the front one of what it
// presents). False when there is no controller to present on.
bool presentSharingScreen(const std::shared_ptr<ui::ViewController>& screen);

}  // namespace platform::services
