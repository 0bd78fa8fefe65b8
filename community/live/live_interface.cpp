/*
 * Builds the Live screen's views in code and registers the two builders under the names the
 * interface-file loader looks up. buildScreen makes a root view holding a hidden web page, a
 * splash over it and a spinner added last, so it sits above both. The begin button and the message
 * label start fully transparent, for the screen to fade in. Each view reaches the owner through a
 * named outlet. When the owner is a LiveViewController, it becomes the page's delegate and the
 * target of the buttons, whose actions hold it weakly. The splash keeps weak references to its
 * children and places them, and the spinner, on every layout.
 */
#include "community/live/live_interface.h"

#include <algorithm>
#include <cmath>

#include "community/live/live_view_controller.h"
#include "community/live/live_web_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "widgets/button_with_background.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Autoresizing;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;

// The screen as drawn for a phone's content area; everything follows the view's size.
constexpr float kWidth = 320;
constexpr float kHeight = 367;
constexpr float kEmblemSize = 100;
// The splash shows the emblem above the answer's place (the begin button or the message, which
// take turns there, the spinner over it while checking), or beside it where the screen is too
// low for both (a phone in landscape).
constexpr float kGap = 24;
// Least room kept above and below the emblem-and-message column; the splash stacks vertically only
// when the column plus twice this fits its height.
constexpr float kMargin = 10;
// Space kept on each side of the message's place.
constexpr float kMessageSide = 20;
constexpr float kMessageMaximumWidth = 280;
constexpr float kMessageHeight = 90;
constexpr float kMessageFontSize = 16;
constexpr float kButtonWidth = 220;
constexpr float kButtonHeight = 44;
constexpr float kSpinnerSize = 37;
constexpr float kRefreshWidth = 36;
constexpr float kRefreshHeight = 30;

constexpr const char* kBeginTitle = "Смотреть трансляцию";
constexpr const char* kRefreshLabel = "Обновить";

const Color kSplashColor = Color::fromBytes(236, 236, 238);
const Color kMessageColor = Color::fromBytes(110, 110, 114);

// All four margins flexible, so the spinner stays centred while the root resizes, until the
// splash's layout sets its centre.
constexpr unsigned kKeepCentred =
    Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
    Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin;

// The splash: lays out its emblem and the answer's place for its size.
class LiveSplashView : public platform::ui::View {
  public:
    using View::View;

    std::weak_ptr<platform::ui::View> emblem, message, button, spinner;

    // The column is 100 + 24 + 90 = 214. At 320×367, 214 + 20 ≤ 367, so the layout stacks. top =
    // round(76.5) = 77, the emblem sits at x 110, and the place is 280 wide at (20, 201). At
    // 480×207, 234 > 207, so the two sit side by side. messageWidth = clamp(316, 0, 280) = 280,
    // left = round(38) = 38, the emblem's y is round(53.5) = 54, and the place is at (162, 59).
    void layoutSubviews() override {
        auto emblemView = emblem.lock();
        auto messageView = message.lock();
        auto buttonView = button.lock();
        // While any of the three is missing (not attached yet, or already released), layout is
        // skipped; the spinner alone is optional.
        if (!emblemView || !messageView || !buttonView) return;
        const float width = bounds().width();
        const float height = bounds().height();
        const float column = kEmblemSize + kGap + kMessageHeight;
        Rect place;  // where the button or the message shows
        if (column + 2 * kMargin <= height) {
            const float top = std::round((height - column) / 2);
            emblemView->setFrame(
                Rect(std::round((width - kEmblemSize) / 2), top, kEmblemSize, kEmblemSize));
            const float messageWidth = std::min(width - 2 * kMessageSide, kMessageMaximumWidth);
            place = Rect(std::round((width - messageWidth) / 2), top + kEmblemSize + kGap,
                         messageWidth, kMessageHeight);
        } else {
            const float messageWidth = std::clamp(width - kEmblemSize - kGap - 2 * kMessageSide,
                                                  0.0f, kMessageMaximumWidth);
            const float left = std::round((width - (kEmblemSize + kGap + messageWidth)) / 2);
            emblemView->setFrame(
                Rect(left, std::round((height - kEmblemSize) / 2), kEmblemSize, kEmblemSize));
            place = Rect(left + kEmblemSize + kGap, std::round((height - kMessageHeight) / 2),
                         messageWidth, kMessageHeight);
        }
        messageView->setFrame(place);
        // The button is centred in the place and never wider than it. A 280-wide place keeps the
        // full 220; a side-by-side place clamped down to a small width shrinks the button too.
        const float buttonWidth = std::min(kButtonWidth, place.width());
        buttonView->setFrame(Rect(place.midX() - buttonWidth / 2, place.midY() - kButtonHeight / 2,
                                  buttonWidth, kButtonHeight));
        // The spinner is the screen's (it turns over the page too), which the splash fills.
        if (auto spinnerView = spinner.lock()) spinnerView->setCenter({place.midX(), place.midY()});
    }
};

void buildScreen(InterfaceLoadContext& context) {
    auto root = context.makeTopLevel<platform::ui::View>(Rect(0, 0, kWidth, kHeight));
    root->setBackgroundColor(Color::white());
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    context.setOutlet("view", InterfaceObject(root));
    // Empty when the loading owner is not a LiveViewController; the page then gets no delegate and
    // the begin button no action.
    auto owner = context.owner().as<LiveViewController>();

    auto page = context.make<LiveWebView>(root->bounds());
    page->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    page->setBackgroundColor(Color::white());
    // Stays hidden under the splash until the screen's load shows it.
    page->setHidden(true);
    if (owner) page->setDelegate(std::static_pointer_cast<platform::ui::WebViewDelegate>(owner));
    root->addSubview(page);
    context.setOutlet("webView", InterfaceObject(page));

    auto splash = context.make<LiveSplashView>(root->bounds());
    splash->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    splash->setBackgroundColor(kSplashColor);
    root->addSubview(splash);
    context.setOutlet("splashView", InterfaceObject(splash));

    auto emblem = context.make<platform::ui::ImageView>(Bitmap::imageNamed("live_splash"));
    emblem->setFrame(Rect(0, 0, kEmblemSize, kEmblemSize));
    splash->addSubview(emblem);
    splash->emblem = emblem;

    auto message = context.make<platform::ui::Label>(Rect(0, 0, kWidth, kMessageHeight));
    // The splash's grey shows through the text.
    message->setBackgroundColor(std::nullopt);
    message->setFont(Font::fontWithName("Georgia", kMessageFontSize));
    message->setTextColor(kMessageColor);
    message->setTextAlignment(platform::ui::TextAlignment::Center);
    message->setNumberOfLines(0);
    // Transparent at first: the screen fades in either this label or the begin button once the
    // broadcast check answers.
    message->setAlpha(0);
    splash->addSubview(message);
    splash->message = message;
    context.setOutlet("label", InterfaceObject(message));

    auto begin = context.make<ButtonWithBackground>(Rect(0, 0, kButtonWidth, kButtonHeight));
    begin->setBackgroundImage(Bitmap::imageNamed("live_button"), ControlState::Normal);
    begin->setBackgroundImage(Bitmap::imageNamed("live_button_pressed"), ControlState::Highlighted);
    begin->setTitle(kBeginTitle, ControlState::Normal);
    begin->setTitleColor(Color::white(), ControlState::Normal);
    begin->setFont(Font::boldSystemFont(17));
    begin->setAlpha(0);
    if (owner) {
        // The action holds the screen weakly, so the button does not keep it alive; a tap after
        // the screen is gone does nothing.
        std::weak_ptr<LiveViewController> weak = owner;
        begin->addAction(
            [weak](platform::ui::Control&) {
                if (auto screen = weak.lock()) screen->begin();
            },
            ControlEvent::TouchUpInside);
    }
    splash->addSubview(begin);
    splash->button = begin;
    context.setOutlet("beginButton", InterfaceObject(begin));

    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    // Centred in the design size; the splash's layout later moves it to the centre of the answer's
    // place.
    spinner->setFrame(Rect((kWidth - kSpinnerSize) / 2, (kHeight - kSpinnerSize) / 2, kSpinnerSize,
                           kSpinnerSize));
    spinner->setAutoresizingMask(kKeepCentred);
    // Added to the root rather than the splash, so fading the splash out leaves the spinner
    // visible over the page.
    root->addSubview(spinner);
    splash->spinner = spinner;
    context.setOutlet("activityIndicator", InterfaceObject(spinner));
}

// The button is the file's single top-level object, and the screen puts it on its navigation bar.
// Like the begin button, its action holds the owner weakly.
void buildRefreshButton(InterfaceLoadContext& context) {
    auto button =
        context.makeTopLevel<platform::ui::Button>(Rect(0, 0, kRefreshWidth, kRefreshHeight));
    button->setBackgroundImage(Bitmap::imageNamed("live_refresh"), ControlState::Normal);
    button->setBackgroundImage(Bitmap::imageNamed("live_refresh_pressed"),
                               ControlState::Highlighted);
    button->setAccessibilityLabel(std::string(kRefreshLabel));
    if (auto owner = context.owner().as<LiveViewController>()) {
        std::weak_ptr<LiveViewController> weak = owner;
        button->addAction(
            [weak](platform::ui::Control&) {
                if (auto screen = weak.lock()) screen->refresh();
            },
            ControlEvent::TouchUpInside);
    }
}

}  // namespace

// Must run before a LiveViewController loads its interface or its refresh button, since both are
// found by these names.
void registerLiveInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    registry.registerFile("LiveViewController", buildScreen);
    registry.registerFile("LiveRefreshButton", buildRefreshButton);
}

}  // namespace kalvani
