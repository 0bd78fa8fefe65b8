/*
 * Registers builders for the About, Contacts and Agreement popups with the shared interface-file
 * registry. Each builder creates its popup through makePopup and then lays out views from top to
 * bottom by advancing a running y coordinate. The builders fill the popups' public label and view
 * fields, which the popups' awakeFromNib and layoutSubviews later read to attach taps and size
 * their scrolling areas. Contacts and Agreement put their content in a scrolling area under the
 * bar; Agreement leaves a strip at the bottom for its button.
 */
#include "community/popups/popups_interface.h"

#include "community/popups/about_view.h"
#include "community/popups/agreement_view.h"
#include "community/popups/contacts_view.h"
#include "community/popups/popup_chrome.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/button.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::InterfaceLoadContext;

constexpr float kPopupMargin = 15;
// On a 320-point popup this gives 290 points of text width between 15-point margins.
constexpr float kTextWidth = kPopupWidth - 2 * kPopupMargin;
constexpr float kLineHeight = 20;
constexpr float kHeadingGap = 14;
constexpr float kMoreHeight = 44;

constexpr const char* kAboutText =
    "Kalvani — новости технологий и форум сайта в одном приложении. Статьи с картинками "
    "сохраняются для чтения без сети, комментарии можно писать после входа на форум, а за "
    "событиями — следить в разделе Live.";

constexpr const char* kAgreementText =
    "Пользуясь приложением Kalvani, вы соглашаетесь с правилами сайта.\n\n"
    "1. Материалы сайта принадлежат их авторам. Делиться ссылками на статьи можно свободно, "
    "перепечатывать тексты целиком — только с разрешения редакции.\n\n"
    "2. Комментарии на форуме публикуются от вашего имени. Не оскорбляйте собеседников, не "
    "размещайте рекламу и чужие личные данные: такие сообщения модераторы удаляют.\n\n"
    "3. Приложение хранит статьи и картинки на устройстве, чтобы их можно было читать без "
    "сети. Пароль от форума хранится только в защищённом хранилище устройства.\n\n"
    "4. Приложение отправляет обезличенную статистику использования, чтобы мы понимали, какие "
    "разделы нужны читателям.\n\n"
    "5. Приложение предоставляется «как есть». Редакция может менять его и эти правила; "
    "действующая редакция соглашения всегда опубликована на сайте.";

// A scrolling area below the bar (`containerView` fades at its edges; the scroll view fills
// it), `bottomInset` points above the popup's bottom.
std::pair<std::shared_ptr<platform::ui::View>, std::shared_ptr<platform::ui::ScrollView>>
makeScrollingArea(InterfaceLoadContext& context, platform::ui::View& popup, float bottomInset) {
    // The container starts under the bar. For the agreement's 44-point bottom inset it is 460 - 44
    // - 44 = 372 points high.
    auto container = context.make<platform::ui::View>(
        Rect(0, kPopupBarHeight, kPopupWidth, kPopupHeight - kPopupBarHeight - bottomInset));
    container->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // The scroll view matches the container's bounds, so fading the container fades the scrolling
    // edges.
    auto scroll = context.make<platform::ui::ScrollView>(container->bounds());
    scroll->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    container->addSubview(scroll);
    popup.addSubview(container);
    return {container, scroll};
}

void registerAboutView() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "AboutView", [](InterfaceLoadContext& context) {
            // Only the popup is kept; the bar's picture that makePopup returns is not used here.
            auto popup = makePopup<AboutView>(context, "О программе").first;
            // The About content sits directly on the popup, with no scrolling area, starting 20
            // points under the bar.
            float y = kPopupBarHeight + 20;
            auto name =
                makePopupText(context, Rect(kPopupMargin, y, kTextWidth, 30), "Kalvani", 24);
            name->setFont(Font::boldSystemFont(24));
            popup->addSubview(name);
            y += 40;
            // The label is made with zero height and then fitted, so the next heading sits 14
            // points below however many lines the text takes.
            auto about = makePopupText(context, Rect(kPopupMargin, y, kTextWidth, 0), kAboutText);
            utils::heightToFit(*about);
            popup->addSubview(about);
            y += utils::height(*about) + kHeadingGap;
            popup->addSubview(makePopupHeading(
                context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), "Разработка"));
            y += kLineHeight;
            // The link labels are stored on the popup for its tap setup.
            popup->dornex7Label =
                makePopupLink(context, Rect(kPopupMargin, y, kTextWidth, kLineHeight),
                              "dornex7 — профиль разработчика");
            popup->addSubview(popup->dornex7Label);
            // A 6-point gap separates the two developer links, less than the 14 points between
            // sections.
            y += kLineHeight + 6;
            popup->quenlovLabel = makePopupLink(
                context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), "Написать разработчику");
            popup->addSubview(popup->quenlovLabel);
            y += kLineHeight + kHeadingGap;
            popup->addSubview(
                makePopupHeading(context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), "Сайт"));
            y += kLineHeight;
            popup->KalvaniLabel = makePopupLink(
                context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), "Сайт Kalvani");
            popup->addSubview(popup->KalvaniLabel);
        });
}

void registerContactsView() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "ContactsView", [](InterfaceLoadContext& context) {
            auto popup = makePopup<ContactsView>(context, "Контакты").first;
            const auto area = makeScrollingArea(context, *popup, 0);
            const auto container = area.first;
            const auto scroll = area.second;
            popup->containerView = container;
            popup->scrollView = scroll;

            // Starting at the fading width keeps the first heading clear of the top fade.
            float y = ContactsView::kFadingSize;
            // The view must already be placed at the current y when it is passed in; add then
            // advances y by the view's height plus the gap.
            const auto add = [&](const std::shared_ptr<platform::ui::View>& view, float gap) {
                scroll->addSubview(view);
                y += utils::height(*view) + gap;
            };
            // A heading adds no gap, so its link sits directly below it.
            const auto heading = [&](const char* text) {
                add(makePopupHeading(context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), text),
                    0);
            };
            // The label is returned so the caller can store it in the popup's field.
            const auto link = [&](const char* text) {
                auto label =
                    makePopupLink(context, Rect(kPopupMargin, y, kTextWidth, kLineHeight), text);
                add(label, kHeadingGap);
                return label;
            };
            heading("Реклама на сайте");
            popup->advLabel = link("adv@kalvani.example");
            heading("Поддержка приложения");
            popup->supportLabel = link("support@kalvani.example");
            heading("Главный редактор — Орваст");
            popup->orvastLabel = link("orvast@kalvani.example");
            heading("Технический директор — Люмбрекс");
            popup->lumbrexLabel = link("lumbrex@kalvani.example");
            heading("Редакция");
            popup->brastok = link("Брасток — выпускающий редактор");
            // Each link advanced y by 20 + 14; taking back 8 leaves 26, so the staff lines are 6
            // points apart instead of 14.
            y -= kHeadingGap - 6;
            popup->vendriq = link("Вендрик — новости");
            y -= kHeadingGap - 6;
            popup->polmark = link("Полмарк — обзоры");
            y -= kHeadingGap - 6;
            popup->treskal = link("Трескал — форум");
            y -= kHeadingGap - 6;
            // The last staff line keeps its full 14-point gap before the bottom block.
            popup->marduvin = link("Мардувин — дизайн");

            // The bottom block holds a heading and the review link 6 points apart, 20 + 6 + 20 =
            // 46 points high.
            auto bottom =
                context.make<platform::ui::View>(Rect(0, y, kPopupWidth, 2 * kLineHeight + 6));
            bottom->setAutoresizingMask(Autoresizing::FlexibleWidth);
            bottom->addSubview(makePopupHeading(context,
                                                Rect(kPopupMargin, 0, kTextWidth, kLineHeight),
                                                "Понравилось приложение?"));
            popup->reviewLabel =
                makePopupLink(context, Rect(kPopupMargin, kLineHeight + 6, kTextWidth, kLineHeight),
                              "Оставьте отзыв в магазине приложений");
            bottom->addSubview(popup->reviewLabel);
            scroll->addSubview(bottom);
            // Stored so that ContactsView::layoutSubviews can end the scroll content just below
            // this block.
            popup->bottomView = bottom;
        });
}

void registerAgreementView() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "AgreementView", [](InterfaceLoadContext& context) {
            auto popup = makePopup<AgreementView>(context, "Соглашение").first;
            // The scrolling area stops kMoreHeight above the popup's bottom, leaving room for the
            // button.
            const auto area = makeScrollingArea(context, *popup, kMoreHeight);
            const auto container = area.first;
            const auto scroll = area.second;
            popup->containerView = container;
            popup->scrollView = scroll;
            // The label starts at zero height; AgreementView::layoutSubviews fits it and uses its
            // 10-point top as the margin below the text too.
            popup->agreementLabel =
                makePopupText(context, Rect(kPopupMargin, 10, kTextWidth, 0), kAgreementText, 13);
            scroll->addSubview(popup->agreementLabel);

            auto more = context.make<platform::ui::Button>(
                Rect(0, kPopupHeight - kMoreHeight, kPopupWidth, kMoreHeight));
            more->setTitle(std::string("Полный текст на сайте"),
                           platform::ui::ControlState::Normal);
            more->setTitleColor(Color::fromBytes(30, 90, 170), platform::ui::ControlState::Normal);
            more->setFont(Font::boldSystemFont(15));
            more->setAutoresizingMask(Autoresizing::FlexibleWidth |
                                      Autoresizing::FlexibleTopMargin);
            // The action holds the popup weakly, so the button it owns does not keep it alive; a
            // tap after the popup is gone does nothing.
            std::weak_ptr<AgreementView> weak = popup;
            more->addAction(
                [weak](platform::ui::Control&) {
                    if (auto self = weak.lock()) self->more();
                },
                platform::ui::ControlEvent::TouchUpInside);
            popup->addSubview(more);
        });
}

}  // namespace

// Each builder is registered under its own name, so the three calls do not depend on one another's
// order.
void registerPopupsInterfaceFiles() {
    registerAboutView();
    registerContactsView();
    registerAgreementView();
}

}  // namespace kalvani
