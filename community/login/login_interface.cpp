/*
 * Builds the "LoginView" popup in code and registers it under that interface file name. Inside a
 * content view it stacks, from top to bottom, the prompt, the login and password fields, the Login
 * button with a spinner at its right end, and the error label. A running y adds each row's height
 * plus kLoginGap. The final y becomes the content view's height, and the view sits just below the
 * popup bar. The popup's fields are assigned directly, and the text fields and the button reach
 * the popup back through weak pointers.
 */
#include "community/login/login_interface.h"

#include "community/login/login_view.h"
#include "community/popups/popup_chrome.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::ControlState;

constexpr float kLoginMargin = 20;
// Every row spans the popup's width less one margin on each side.
constexpr float kLoginWidth = kPopupWidth - 2 * kLoginMargin;
constexpr float kPromptHeight = 36;
constexpr float kFieldHeight = 31;
constexpr float kLoginButtonHeight = 37;
constexpr float kLoginGap = 10;
constexpr float kErrorHeight = 36;
constexpr float kSpinnerSide = 20;

const Color kErrorColor = Color::fromBytes(190, 30, 30);

// Shared setup of both fields: a rounded, white, ASCII-keyboard field of kFieldHeight at the given
// y that stretches with the popup's width.
std::shared_ptr<platform::ui::TextField> makeField(platform::ui::InterfaceLoadContext& context,
                                                   float y, const char* placeholder) {
    auto field =
        context.make<platform::ui::TextField>(Rect(kLoginMargin, y, kLoginWidth, kFieldHeight));
    field->setPlaceholder(placeholder);
    field->setBorderStyle(platform::ui::TextBorderStyle::RoundedRect);
    field->setBackgroundColor(Color::white());
    field->setFont(Font::systemFont(16));
    field->setKeyboardType(platform::ui::KeyboardType::ASCIICapable);
    field->setAutoresizingMask(Autoresizing::FlexibleWidth);
    return field;
}

}  // namespace

void registerLoginInterfaceFiles() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "LoginView", [](platform::ui::InterfaceLoadContext& context) {
            auto [popup, bar] = makePopup<LoginView>(context, "Вход на форум");
            // The bar's height later serves layoutSubviews as the form's least distance from the
            // popup's top.
            popup->panelView = bar;
            std::weak_ptr<LoginView> weak = popup;

            float y = 0;
            // The height starts at zero and is set once every row is stacked.
            auto content = context.make<platform::ui::View>(Rect(0, 0, kPopupWidth, 0));
            content->setAutoresizingMask(Autoresizing::FlexibleWidth);
            content->addSubview(makePopupText(context,
                                              Rect(kLoginMargin, y, kLoginWidth, kPromptHeight),
                                              "Войдите с логином и паролем форума, чтобы "
                                              "писать комментарии.",
                                              14));
            // Rows so far: the prompt covers 0 to 36, so the login field starts at 46. It then
            // covers 46 to 77, the password 87 to 118, the button 128 to 165 and the error label
            // 175 to 211.
            y += kPromptHeight + kLoginGap;

            popup->loginField = makeField(context, y, "Логин");
            popup->loginField->setReturnKeyType(platform::ui::ReturnKeyType::Next);
            content->addSubview(popup->loginField);
            y += kFieldHeight + kLoginGap;

            popup->passwordField = makeField(context, y, "Пароль");
            popup->passwordField->setSecureTextEntry(true);
            popup->passwordField->setReturnKeyType(platform::ui::ReturnKeyType::Done);
            content->addSubview(popup->passwordField);
            y += kFieldHeight + kLoginGap;
            // Both fields report to the popup, which keeps the button in step with their text and
            // lowers the keyboard on return.
            for (const auto& field : {popup->loginField, popup->passwordField})
                field->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(popup));

            auto button =
                platform::ui::Button::buttonWithType(platform::ui::ButtonType::RoundedRect);
            // buttonWithType makes the button outside context.make, so it is added to the load
            // context by hand.
            context.add(platform::ui::InterfaceObject(button));
            button->setFrame(Rect(kLoginMargin, y, kLoginWidth, kLoginButtonHeight));
            button->setTitle(std::string("Войти"), ControlState::Normal);
            // The gray title marks the state that updateButton and login set while a field is
            // empty or a login runs.
            button->setTitleColor(Color::lightGray(), ControlState::Disabled);
            button->setAutoresizingMask(Autoresizing::FlexibleWidth);
            // The action holds the popup weakly and does nothing once the popup is gone.
            button->addAction(
                [weak](platform::ui::Control&) {
                    if (auto self = weak.lock()) self->login();
                },
                platform::ui::ControlEvent::TouchUpInside);
            popup->loginButton = button;
            content->addSubview(button);

            popup->activityIndicator = context.make<platform::ui::ActivityIndicatorView>(
                platform::ui::ActivityIndicatorViewStyle::Gray);
            // The spinner is inset 9 points from the button's right edge and centred on its
            // height. With the button at y 128, its top is 128 + (37 - 20) / 2 = 136.5.
            popup->activityIndicator->setFrame(Rect(kLoginMargin + kLoginWidth - kSpinnerSide - 9,
                                                    y + (kLoginButtonHeight - kSpinnerSide) / 2,
                                                    kSpinnerSide, kSpinnerSide));
            // A flexible left margin keeps the spinner at the button's right end as the popup
            // widens.
            popup->activityIndicator->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
            content->addSubview(popup->activityIndicator);
            y += kLoginButtonHeight + kLoginGap;

            // The label starts empty; awakeFromNib also hides it until a login fails.
            popup->errorLabel = makePopupText(
                context, Rect(kLoginMargin, y, kLoginWidth, kErrorHeight), std::string(), 14);
            popup->errorLabel->setTextColor(kErrorColor);
            popup->errorLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
            content->addSubview(popup->errorLabel);
            y += kErrorHeight;

            // With the rows above, y ends at 211, which becomes the form's height.
            content->setFrame(Rect(0, kPopupBarHeight, kPopupWidth, y));
            popup->contentView = content;
            popup->addSubview(content);
        });
}

}  // namespace kalvani
