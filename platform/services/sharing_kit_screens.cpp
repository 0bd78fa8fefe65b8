/*
 * Builds the sharing kit's three modal screens in code and finds a controller to show them on.
 * Each loadView goes through makeScreen, which installs a full-screen view with a bar whose left
 * and right buttons call the controller's cancel and action methods. The controls below the bar
 * are stacked downward by a running y offset. The action methods copy what the user typed back
 * into the shared Sharer or MailSharer, dismiss the screen and then start the send. The
 * authorisation screen instead records the account name and reports through a notification and a
 * one-shot completion.
 */
#include "platform/services/sharing_kit_screens.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/foundation/ascii_text.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/sharing_kit.h"
#include "platform/text/html_utils.h"
#include "platform/text/styled_text.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"

namespace platform::services {

namespace {

using graphics::Color;
using graphics::Font;
using graphics::Rect;
using ui::Autoresizing;

constexpr float kBarHeight = ui::kNavigationBarHeight;
constexpr float kMargin = 20;
constexpr float kFieldHeight = 31;
constexpr float kGap = 10;
constexpr float kPromptHeight = 40;
constexpr float kAccountHeight = 20;
constexpr float kAddressHeight = 36;
// Bound on how many modal levels presentSharingScreen descends, so a cycle in the modal chain
// cannot keep it walking forever.
constexpr int kPresenterDepth = 16;
// A text view insets its text by this much on every side.
constexpr float kTextViewInset = 8;
constexpr float kTitleFontSize = 15;
constexpr float kTextFontSize = 14;
// A title longer than this scrolls within its view.
constexpr float kTitleMaximumHeight = 120;
// Height limit passed to the text measurer, large enough that wrapping, not the limit, decides the
// measured height.
constexpr float kUnlimited = 1e9f;
// The mail composer's captions ("Кому:", "Тема:") stand left of their fields.
constexpr float kCaptionWidth = 50;

const Color kBackground = Color::fromBytes(226, 229, 234);
const Color kBarColor = Color::fromBytes(74, 92, 122);

// A tablet's screens take every orientation, a phone's all but upside down.
bool turnsTo(ui::InterfaceOrientation orientation) {
    return Device::isTabletIdiom() || orientation != ui::InterfaceOrientation::PortraitUpsideDown;
}

// A full-screen view with the kit's bar: the service's name, "Отмена" and the action.
std::shared_ptr<ui::NavigationBar> makeScreen(ui::ViewController& controller,
                                              const std::string& title,
                                              std::shared_ptr<ui::BarButtonItem> cancel,
                                              std::shared_ptr<ui::BarButtonItem> action) {
    auto view = std::make_shared<ui::View>(ui::ViewController::defaultViewFrame());
    view->setBackgroundColor(kBackground);
    // The view stretches in both directions and the bar only in width, so after rotation the bar
    // stays kBarHeight tall at the top.
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    auto bar = std::make_shared<ui::NavigationBar>(Rect(0, 0, view->bounds().width(), kBarHeight));
    bar->setAutoresizingMask(Autoresizing::FlexibleWidth);
    bar->setBackgroundColor(kBarColor);
    auto item = std::make_shared<ui::NavigationItem>(title);
    item->setLeftBarButtonItem(std::move(cancel));
    item->setRightBarButtonItem(std::move(action));
    // The item's left and right buttons become the bar's; the push is not animated because the
    // screen is still being built.
    bar->pushNavigationItem(item, /*animated=*/false);
    view->addSubview(bar);
    // The view is handed to the controller before returning, so callers read it back through
    // view() and add their controls under the bar.
    controller.setView(view);
    return bar;
}

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, const std::string& text, float fontSize,
                                     Color color, int lines) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    // No background colour, so the screen's grey shows through behind the label's text.
    label->setBackgroundColor(std::nullopt);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return label;
}

std::shared_ptr<ui::TextField> makeField(const Rect& frame, const std::string& placeholder) {
    auto field = std::make_shared<ui::TextField>(frame);
    field->setPlaceholder(placeholder);
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setBackgroundColor(Color::white());
    field->setFont(Font::systemFont(15));
    field->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return field;
}

// The text a reader of an HTML mail or note sees. A body may go on after its page's end tags (a
// signature appended to a whole page); mail programs show that part too, so those end tags are
// left out before the body is read.
std::string readerText(const std::string& html) {
    // Works on a copy, and each tag is removed wherever it occurs, matching the body's letters in
    // either case (only the body's character is lowered, and the tags are written lowercase). For
    // example "<p>Hi</p></BODY></html><p>--Sig</p>" becomes "<p>Hi</p><p>--Sig</p>" before it is
    // parsed.
    std::string body = html;
    for (const std::string_view tag : {"</body>", "</html>"}) {
        for (std::size_t at = 0; at + tag.size() <= body.size();) {
            const bool match = std::equal(
                tag.begin(), tag.end(), body.begin() + at,
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
            // After an erase the same position is checked again without advancing, so back-to-back
            // copies such as "</body></body>" are all removed.
            if (match) {
                body.erase(at, tag.size());
            } else {
                ++at;
            }
        }
    }
    return text::StyledText::fromHtml(body).plainText();
}

// A multi-line text in the kit's look.
std::shared_ptr<ui::TextView> makeTextView(const Rect& frame, const std::string& text,
                                           float fontSize) {
    auto view = std::make_shared<ui::TextView>(frame);
    view->setText(text);
    view->setFont(Font::systemFont(fontSize));
    view->setBackgroundColor(Color::white());
    view->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return view;
}

// The height a text view needs to show the whole text at a width.
float textHeight(const std::string& text, float fontSize, float width) {
    // The text is measured inside the insets, and the insets are added back; the height is rounded
    // up so the last line is not clipped. For a width of 280 the text gets 264 points, and a
    // measured 35.2 gives 36 + 16 = 52.
    const float inner = width - 2 * kTextViewInset;
    const auto size = text::sizeWithFont(text, Font::systemFont(fontSize), {inner, kUnlimited},
                                         graphics::LineBreakMode::WordWrap);
    return std::ceil(size.height) + 2 * kTextViewInset;
}

}  // namespace

bool presentSharingScreen(const std::shared_ptr<ui::ViewController>& screen) {
    // The kit's own root controller is preferred; the key window's front controller is used only
    // when the kit has none.
    auto presenter = SharingKit::rootViewController();
    if (!presenter) {
        if (auto window = ui::Application::shared().keyWindow())
            presenter = ui::ViewController::frontController(*window);
    }
    // Descends to the frontmost controller, since the new screen is presented over whatever is
    // already presented. A controller reported as presenting itself ends the walk.
    for (int depth = 0; presenter && depth < kPresenterDepth; ++depth) {
        auto presented = presenter->modalViewController();
        if (!presented || presented == presenter) break;
        presenter = presented;
    }
    // Happens when the kit has no root controller and there is no key window to fall back on.
    if (!presenter) return false;
    presenter->presentModalViewController(screen, /*animated=*/true);
    return true;
}

// ---- authorisation ----------------------------------------------------------------------------

SharingAuthorizationViewController::SharingAuthorizationViewController(
    std::shared_ptr<Sharer> sharer, Completion completion)
    : sharer_(std::move(sharer)), completion_(std::move(completion)) {
    setTitle(sharer_->sharerTitle());
}

SharingAuthorizationViewController::~SharingAuthorizationViewController() = default;

void SharingAuthorizationViewController::loadView() {
    // The buttons and the field's delegate hold this controller through a shared pointer;
    // shared_from_this requires that the controller is already owned by a shared_ptr when loadView
    // runs.
    auto self = std::static_pointer_cast<SharingAuthorizationViewController>(shared_from_this());
    const std::string service = sharer_->sharerTitle();
    bar_ = makeScreen(
        *this, service,
        ui::BarButtonItem::withTitle(std::string("Отмена"), ui::BarButtonItemStyle::Bordered, self,
                                     &SharingAuthorizationViewController::cancel),
        ui::BarButtonItem::withTitle(std::string("Войти"), ui::BarButtonItemStyle::Done, self,
                                     &SharingAuthorizationViewController::login));
    const auto& root = view();
    const float width = root->bounds().width() - 2 * kMargin;
    // Controls stack downward from just below the bar; y advances by each control's height plus
    // kGap.
    float y = kBarHeight + kMargin;
    // Zero lines lets the prompt wrap within its height instead of being cut to one line.
    root->addSubview(makeLabel(Rect(kMargin, y, width, kPromptHeight),
                               "Войдите в " + service + ", чтобы делиться статьями.", 15,
                               Color::darkGray(), 0));
    y += kPromptHeight + kGap;
    nameField_ = makeField(Rect(kMargin, y, width, kFieldHeight), "Имя пользователя");
    // The delegate receives the return key, which textFieldShouldReturn turns into a login.
    nameField_->setReturnKeyType(ui::ReturnKeyType::Done);
    nameField_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    root->addSubview(nameField_);
}

bool SharingAuthorizationViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
    return turnsTo(orientation);
}

void SharingAuthorizationViewController::login() {
    // Called for its effect of loading the screen if it is not loaded yet, so nameField_ exists
    // even when login comes before the screen was shown.
    view();
    // Surrounding spaces are dropped, so a name of only spaces counts as empty and the screen
    // stays open with nothing recorded.
    const std::string name = std::string(ascii::trim(nameField_->text()));
    if (name.empty()) return;
    sharer_->setAccountName(name);
    nameField_->resignFirstResponder();
    // Closed at once, so that the share form can take its place.
    dismissModalViewControllerAnimated(/*animated=*/false);
    finish(/*success=*/true);
}

void SharingAuthorizationViewController::cancel() {
    // The field is null when cancel comes before the view was loaded.
    if (nameField_) nameField_->resignFirstResponder();
    dismissModalViewControllerAnimated(/*animated=*/true);
    finish(/*success=*/false);
}

bool SharingAuthorizationViewController::textFieldShouldReturn(ui::TextField&) {
    login();
    // False: the field does nothing more with the return key once login has run.
    return false;
}

void SharingAuthorizationViewController::finish(bool success) {
    // Posted on every finish, successful or not, with the outcome under "success".
    Notification notification;
    notification.name = SharingKit::kAuthorizationDidFinishNotification;
    notification.userInfo["success"] = success;
    NotificationCenter::defaultCenter().post(notification);
    // The completion is taken out and the member cleared before it may run. It therefore runs at
    // most once even if finish is reached again, and only on success.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (success && completion) completion();
}

// ---- share form ---------------------------------------------------------------------------------

SharingFormViewController::SharingFormViewController(std::shared_ptr<Sharer> sharer)
    : sharer_(std::move(sharer)) {
    setTitle(sharer_->sharerTitle());
}

SharingFormViewController::~SharingFormViewController() = default;

void SharingFormViewController::loadView() {
    auto self = std::static_pointer_cast<SharingFormViewController>(shared_from_this());
    bar_ = makeScreen(
        *this, sharer_->sharerTitle(),
        ui::BarButtonItem::withTitle(std::string("Отмена"), ui::BarButtonItemStyle::Bordered, self,
                                     &SharingFormViewController::cancel),
        ui::BarButtonItem::withTitle(std::string("Отправить"), ui::BarButtonItemStyle::Done, self,
                                     &SharingFormViewController::send));
    const auto& root = view();
    const float width = root->bounds().width() - 2 * kMargin;
    // Starts just below the bar; the account line appears only when the sharer has an account
    // name.
    float y = kBarHeight + kGap;
    if (auto account = sharer_->accountName()) {
        root->addSubview(makeLabel(Rect(kMargin, y, width, kAccountHeight), "Аккаунт: " + *account,
                                   13, Color::darkGray(), 1));
        y += kAccountHeight + kGap;
    }
    const ShareItem& item = sharer_->item();
    // The whole title shows, however long: a tweet's ends in the application's signature.
    const float titleHeight = std::clamp(textHeight(item.title, kTitleFontSize, width),
                                         kFieldHeight, kTitleMaximumHeight);
    // The title view is at least one field high and at most kTitleMaximumHeight, beyond which it
    // scrolls. A measured 52 stays 52, 200 becomes 120 and 20 becomes 31.
    titleView_ = makeTextView(Rect(kMargin, y, width, titleHeight), item.title, kTitleFontSize);
    root->addSubview(titleView_);
    y += titleHeight + kGap;
    // A URL share shows the address in a label of up to two lines and adds no text view, leaving
    // textView_ null.
    if (item.shareType == ShareType::URL) {
        root->addSubview(
            makeLabel(Rect(kMargin, y, width, kAddressHeight), item.url, 13, Color::gray(), 2));
        return;
    }
    // The shown text is kept so send can tell whether the user changed it; for an HTML sharer it
    // is the reader's text, not the markup.
    shownText_ = sharer_->takesHtmlText() ? readerText(item.text) : item.text;
    // The text view fills the rest of the screen down to the bottom margin and grows with it, but
    // it is never shorter than one field.
    textView_ = makeTextView(
        Rect(kMargin, y, width, std::max(kFieldHeight, root->bounds().height() - y - kMargin)),
        shownText_, kTextFontSize);
    textView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(textView_);
}

bool SharingFormViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
    return turnsTo(orientation);
}

void SharingFormViewController::send() {
    view();
    // A copy of the item is edited and then stored back through setItem.
    ShareItem item = sharer_->item();
    item.title = titleView_->text();
    // The text is replaced only when it differs from what was shown, so an unedited HTML text goes
    // out with its markup as it came. An edited text becomes HTML by escaping it and turning its
    // line breaks into "<br />".
    if (textView_ && textView_->text() != shownText_) {
        const std::string& edited = textView_->text();
        item.text =
            sharer_->takesHtmlText() ? text::newLinesToBr(text::escapeHtml(edited)) : edited;
    }
    sharer_->setItem(std::move(item));
    // Editing ends before the dismissal, so the keyboard goes away with the form.
    view()->endEditing(/*force=*/true);
    // The sharer is held in a local before dismissing, so it stays alive for send() even if the
    // dismissal releases this controller and its sharer_.
    auto sharer = sharer_;
    dismissModalViewControllerAnimated(/*animated=*/true);
    sharer->send();
}

void SharingFormViewController::cancel() {
    // The view is not loaded merely to end editing when the form was never shown.
    if (isViewLoaded()) view()->endEditing(/*force=*/true);
    dismissModalViewControllerAnimated(/*animated=*/true);
}

}  // namespace platform::services

namespace platform::services {

// ---- mail composer ------------------------------------------------------------------------------

SharingMailComposeViewController::SharingMailComposeViewController(
    std::shared_ptr<MailSharer> sharer)
    : sharer_(std::move(sharer)) {
    setTitle(sharer_->sharerTitle());
}

SharingMailComposeViewController::~SharingMailComposeViewController() = default;

void SharingMailComposeViewController::loadView() {
    auto self = std::static_pointer_cast<SharingMailComposeViewController>(shared_from_this());
    // Kept in a member so recipientsDidChange can enable or disable it.
    sendItem_ = ui::BarButtonItem::withTitle(std::string("Отправить"), ui::BarButtonItemStyle::Done,
                                             self, &SharingMailComposeViewController::send);
    bar_ = makeScreen(
        *this, sharer_->sharerTitle(),
        ui::BarButtonItem::withTitle(std::string("Отмена"), ui::BarButtonItemStyle::Bordered, self,
                                     &SharingMailComposeViewController::cancel),
        sendItem_);
    const auto& root = view();
    const float width = root->bounds().width() - 2 * kMargin;
    // Fields start right of a fixed-width caption column and take the rest of the width.
    const float fieldLeft = kMargin + kCaptionWidth;
    const float fieldWidth = width - kCaptionWidth;
    float y = kBarHeight + kGap;
    // Captures y by reference and moves it down one field height plus kGap for each
    // caption-and-field pair it adds.
    const auto addField = [&](const char* caption, const char* placeholder,
                              const std::string& text) {
        auto label = makeLabel(Rect(kMargin, y, kCaptionWidth, kFieldHeight), caption, 15,
                               Color::darkGray(), 1);
        // Captions keep their place and width on rotation; only the fields stretch.
        label->setAutoresizingMask(Autoresizing::None);
        root->addSubview(label);
        auto field = makeField(Rect(fieldLeft, y, fieldWidth, kFieldHeight), placeholder);
        field->setText(text);
        root->addSubview(field);
        y += kFieldHeight + kGap;
        return field;
    };
    recipientsField_ = addField("Кому:", "Адреса получателей", {});
    recipientsField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    recipientsField_->addTarget(self, &SharingMailComposeViewController::recipientsDidChange,
                                ui::ControlEvent::EditingChanged);
    // Called once by hand so the send button starts disabled for the empty recipients line; each
    // later edit calls it through the target.
    recipientsDidChange();
    subjectField_ = addField("Тема:", "Тема", sharer_->item().title);

    const std::string& body = sharer_->body();
    bodyView_ = makeTextView(
        Rect(kMargin, y, width, std::max(kFieldHeight, root->bounds().height() - y - kMargin)),
        sharer_->isHtml() ? readerText(body) : body, kTextFontSize);
    bodyView_->setEditable(false);
    bodyView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(bodyView_);
}

bool SharingMailComposeViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
    return turnsTo(orientation);
}

std::vector<std::string> SharingMailComposeViewController::recipientsIn(const std::string& line) {
    std::vector<std::string> addresses;
    std::string current;
    for (char c : line + ",") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) addresses.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return addresses;
}

void SharingMailComposeViewController::recipientsDidChange() {
    // Enabled exactly when the line holds at least one piece between separators.
    sendItem_->setEnabled(!recipientsIn(recipientsField_->text()).empty());
}

void SharingMailComposeViewController::send() {
    view();
    auto recipients = recipientsIn(recipientsField_->text());
    // send can be called directly while the button is disabled, so the recipients are checked
    // again; with none, nothing changes and the composer stays open.
    if (recipients.empty()) return;
    ShareItem item = sharer_->item();
    // The subject replaces the item's title, and the item is stored before the recipients are set.
    item.title = subjectField_->text();
    sharer_->setItem(std::move(item));
    sharer_->setRecipients(std::move(recipients));
    view()->endEditing(/*force=*/true);
    // Held locally so the sharer survives a dismissal that releases this controller.
    auto sharer = sharer_;
    dismissModalViewControllerAnimated(/*animated=*/true);
    sharer->send();
}

void SharingMailComposeViewController::cancel() {
    // The view is not loaded merely to end editing when the composer was never shown.
    if (isViewLoaded()) view()->endEditing(/*force=*/true);
    dismissModalViewControllerAnimated(/*animated=*/true);
}

}  // namespace platform::services
