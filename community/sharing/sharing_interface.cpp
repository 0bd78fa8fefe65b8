/*
 * Registers the builder for the "ArticleSharingView" interface file, which makes the popup and its
 * view tree in code. The tree is a transparent full-size popup, a dimmed background that the popup
 * is told to use as its background view, and a bottom panel with its artwork that becomes the body
 * view. Inside the panel sits the container that will hold the button row. sharingViewWithNews
 * loads this file and relies on the container being set here before it adds the buttons.
 */
#include "community/sharing/sharing_interface.h"

#include "community/sharing/article_sharing_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/ui/image_view.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Autoresizing;

// The frame the tree is first laid out in; the flexible autoresizing masks stretch it to the real
// screen.
constexpr float kSharingWidth = 320;
constexpr float kSharingHeight = 460;
// The row lies in the middle of the panel.
constexpr float kContainerTop = 3;
// 3 + 54 + 3 = 60, the panel's height, which leaves equal margins above and below the row.
constexpr float kContainerHeight = 54;

}  // namespace

void registerSharingInterfaceFiles() {
    // The popup: a dimmed background over the whole screen (taps and pans on it close the
    // popup) and the panel with the button row.
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "ArticleSharingView", [](platform::ui::InterfaceLoadContext& context) {
            auto popup = context.makeTopLevel<ArticleSharingView>();
            popup->setFrame(Rect(0, 0, kSharingWidth, kSharingHeight));
            // No background colour and not opaque, so only the dimmed background view darkens the
            // screen.
            popup->setBackgroundColor(std::nullopt);
            popup->setOpaque(false);
            popup->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

            auto background = context.make<platform::ui::View>(popup->bounds());
            // Black at 35% opacity covers the whole popup.
            background->setBackgroundColor(Color::black().withAlpha(0.35f));
            background->setAccessibilityLabel(std::string("закрыть"));
            background->setAutoresizingMask(Autoresizing::FlexibleWidth |
                                            Autoresizing::FlexibleHeight);
            popup->addSubview(background);
            popup->setBackgroundView(background);

            // The panel sits at the bottom of the frame: y = 460 − 60 = 400, full width and 60
            // high.
            auto body = context.make<platform::ui::View>(
                Rect(0, kSharingHeight - ArticleSharingView::kBodyHeight, kSharingWidth,
                     ArticleSharingView::kBodyHeight));
            body->setBackgroundColor(Color::fromBytes(40, 42, 46));
            // Clipping keeps the stretched artwork inside the panel.
            body->setClipsToBounds(true);
            body->setAutoresizingMask(Autoresizing::FlexibleWidth);
            auto artwork = context.make<platform::ui::ImageView>(body->bounds());
            artwork->setImage(platform::graphics::Bitmap::imageNamed("sharing_panel"));
            artwork->setAutoresizingMask(Autoresizing::FlexibleWidth |
                                         Autoresizing::FlexibleHeight);
            body->addSubview(artwork);
            popup->addSubview(body);
            popup->setBodyView(body);

            auto container = context.make<platform::ui::View>(
                Rect(0, kContainerTop, kSharingWidth, kContainerHeight));
            container->setAutoresizingMask(Autoresizing::FlexibleWidth);
            body->addSubview(container);
            // The popup keeps this container; without it, every row method of the popup returns at
            // once.
            popup->setButtonsContainerView(container);
        });
}

}  // namespace kalvani
