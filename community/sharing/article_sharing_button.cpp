/*
 * Builds the square buttons of the sharing row: a factory makes the view under a shared pointer,
 * then an init step adds a custom platform button as its subview, with either the service's on/off
 * picture or the show-more picture, and a tap handler. A tap goes from the platform button through
 * a weakly held pointer back to this view, then on to the weakly held delegate as a service number
 * or as a show-more tap. Service numbers 0 to 6 index the picture-name and spoken-name tables, and
 * updateImage and describe read them again when the connection state changes.
 */
#include "community/sharing/article_sharing_button.h"

#include "platform/foundation/exception.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Rect;

// Highest accepted service number; both tables below hold one entry for each number 0 to 6, so
// this must stay one less than their length.
constexpr unsigned kLastService = 6;

// By service number: the pictures' base names, and the names the screen reads out.
constexpr const char* kImageBases[] = {"vkontakte", "facebook", "twitter", "evernote",
                                       "mail",      "safari",   "link"};
constexpr const char* kSpokenNames[] = {"ВКонтакте", "Facebook", "Twitter",          "Evernote",
                                        "Почта",     "Safari",   "Копировать ссылку"};

}  // namespace

// The view is a kSide square at the origin, and makeButton gives the inner button these same
// bounds.
ArticleSharingButton::ArticleSharingButton() : View(Rect(0, 0, kSide, kSide)) {}

std::shared_ptr<ArticleSharingButton> ArticleSharingButton::buttonWithService(int service,
                                                                              bool connected) {
    // The init step runs after make_shared rather than in the constructor, because makeButton
    // needs weak_from_this, which is empty until a shared pointer owns the object.
    auto view = std::make_shared<ArticleSharingButton>();
    view->initWithType(service, connected);
    return view;
}

std::shared_ptr<ArticleSharingButton> ArticleSharingButton::showMoreButton() {
    auto view = std::make_shared<ArticleSharingButton>();
    view->initShowMore();
    return view;
}

void ArticleSharingButton::initWithType(int service, bool connected) {
    type_ = service;
    // imageForType throws on an out-of-range number before describe uses type_ to index
    // kSpokenNames, so describe only ever sees numbers 0 to 6.
    makeButton(imageForType(service, connected), &ArticleSharingButton::action);
    describe(connected);
}

void ArticleSharingButton::initShowMore() {
    showMore_ = true;
    makeButton(showMoreImage(), &ArticleSharingButton::showMoreAction);
    // The show-more button gets a fixed spoken label and never goes through describe, which would
    // index kSpokenNames with the default type_ of 0.
    if (auto shown = button()) shown->setAccessibilityLabel(std::string("Ещё"));
}

void ArticleSharingButton::action() {
    if (auto delegate = delegate_.lock()) delegate->articleSharingButtonDidTapWithType(type_);
}

void ArticleSharingButton::showMoreAction() {
    if (auto delegate = delegate_.lock()) delegate->articleSharingButtonShowMoreDidTap();
}

platform::graphics::BitmapPtr ArticleSharingButton::imageForType(int service, bool connected) {
    if (static_cast<unsigned>(service) > kLastService)
        throw platform::Exception("error", "wrong type");
    // Example: service 2 gives the image named "twitter-on" when connected and "twitter-off"
    // otherwise.
    return Bitmap::imageNamed(std::string(kImageBases[service]) + (connected ? "-on" : "-off"));
}

platform::graphics::BitmapPtr ArticleSharingButton::showMoreImage() {
    return Bitmap::imageNamed("show-more-nets");
}

void ArticleSharingButton::updateImage(bool connected) {
    // The show-more picture has no on/off state, so it is left as it is.
    if (showMore_) return;
    if (auto shown = button())
        shown->setImage(imageForType(type_, connected), platform::ui::ControlState::Normal);
    describe(connected);
}

void ArticleSharingButton::makeButton(const platform::graphics::BitmapPtr& image,
                                      void (ArticleSharingButton::*tap)()) {
    auto shown = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    shown->setImage(image, platform::ui::ControlState::Normal);
    shown->setFrame(bounds());
    // The handler holds the view only weakly; the button is the view's subview, so a strong
    // capture would tie the view to its own child.
    std::weak_ptr<View> weak = weak_from_this();
    shown->addAction(
        [weak, tap](platform::ui::Control&) {
            // The cast holds because weak_from_this was taken on an ArticleSharingButton; a tap
            // after the view is gone does nothing.
            if (auto self = std::static_pointer_cast<ArticleSharingButton>(weak.lock()))
                ((*self).*tap)();
        },
        platform::ui::ControlEvent::TouchUpInside);
    addSubview(shown);
    // Only a weak reference is kept here, because the subview list owns the button; button()
    // returns null once the button is removed.
    button_ = shown;
}

void ArticleSharingButton::describe(bool connected) {
    // Example: type_ 2 while connected reads "Twitter (on)".
    if (auto shown = button())
        shown->setAccessibilityLabel(std::string(kSpokenNames[type_]) +
                                     (connected ? " (on)" : " (off)"));
}

}  // namespace kalvani
