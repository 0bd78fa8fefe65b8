/*
 * Builds the composer's interface files in code for phone and tablet and registers them by name.
 * Loading a file creates a full-screen root that holds a picture, a black dimming view at 0.6, and
 * a panel with the text view, Cancel, Send and a spinner. The views reach the composer through
 * setOutlet under the names CommentViewController::setOutlet expects, and the buttons call the
 * composer's send and cancel. The panel is laid out at the origin, and the composer moves it into
 * place when it appears. Both files share one builder and differ only in their PanelLayout.
 */
#include "community/composer/composer_interface.h"

#include "community/composer/comment_view_controller.h"
#include "community/composer/ipad_comment_view_controller.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/text_view.h"

namespace kalvani {

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Autoresizing;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::InterfaceLoadContext;
using platform::ui::InterfaceObject;

// How much the dimming view darkens the picture of the presenting screen.
constexpr float kDimming = 0.6f;
const Color kPanelColor = Color(0.16f, 0.19f, 0.23f);
const Color kSendColor = Color(0.18f, 0.45f, 0.80f);
const Color kCancelColor = Color(0.35f, 0.38f, 0.42f);
// A disabled button shows its title in this light grey; the other colours are plain RGB values for
// the panel and the two buttons.
const Color kDisabledTitle = Color::fromWhite(0.7f);

// The panel of one idiom: its size, the margin inside it, the button row's height, the button
// width and the font sizes.
struct PanelLayout {
    // screen is the root view's starting frame; the flexible autoresizing masks then stretch it to
    // the real screen.
    Size screen;
    Size panel;
    float margin;
    float buttonHeight;
    float buttonWidth;
    float textSize;
    float buttonTextSize;
};

// The phone's panel stays above the keyboard in both orientations.
constexpr PanelLayout kPhone{{320, 460}, {300, 136}, 6, 30, 90, 15, 14};
// Tablet: a 540×250 panel with 10-point margins and 40-point buttons, on a 768×1004 starting
// screen.
constexpr PanelLayout kTablet{{768, 1004}, {540, 250}, 10, 40, 120, 18, 17};

std::shared_ptr<Button> makeButton(InterfaceLoadContext& context, const Rect& frame,
                                   const char* title, Color background, float fontSize) {
    auto button = context.make<Button>(frame);
    button->setTitle(std::string(title), ControlState::Normal);
    button->setTitleColor(Color::white(), ControlState::Normal);
    // This Disabled title colour is what shows while Send is turned off.
    button->setTitleColor(kDisabledTitle, ControlState::Disabled);
    button->setFont(Font::boldSystemFont(fontSize));
    button->setBackgroundColor(background);
    return button;
}

template <class Composer>
void buildComposer(InterfaceLoadContext& context, const PanelLayout& layout) {
    // The owner is cast to the builder's composer type. If the cast yields nothing, the views and
    // outlets are still made but no button actions are wired.
    auto composer = context.owner().as<Composer>();
    const Rect screen(0, 0, layout.screen.width, layout.screen.height);
    auto root = context.makeTopLevel<platform::ui::View>(screen);
    root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);

    // The order of subviews matters: the picture goes in first, the dimming view over it, and the
    // panel on top.
    auto picture = context.make<platform::ui::ImageView>(screen);
    picture->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    root->addSubview(picture);

    auto shadow = context.make<platform::ui::View>(screen);
    shadow->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    shadow->setBackgroundColor(Color::black());
    shadow->setAlpha(kDimming);
    root->addSubview(shadow);

    const float m = layout.margin;
    const Size panelSize = layout.panel;
    auto panel = context.make<platform::ui::View>(Rect(0, 0, panelSize.width, panelSize.height));
    panel->setBackgroundColor(kPanelColor);
    root->addSubview(panel);

    // The button row sits on the bottom margin and the text view fills the space above it. Phone:
    // rowTop = 136-6-30 = 100, text view at (6,6) sized 288×88. Tablet: rowTop 200, text view
    // 520×180.
    const float rowTop = panelSize.height - m - layout.buttonHeight;
    auto text =
        context.make<platform::ui::TextView>(Rect(m, m, panelSize.width - 2 * m, rowTop - 2 * m));
    text->setFont(Font::systemFont(layout.textSize));
    text->setBackgroundColor(Color::white());
    panel->addSubview(text);

    auto cancel = makeButton(context, Rect(m, rowTop, layout.buttonWidth, layout.buttonHeight),
                             "Отмена", kCancelColor, layout.buttonTextSize);
    panel->addSubview(cancel);
    // Send is right-aligned (phone 300-6-90 = 204, tablet 410), while Cancel sits at the left
    // margin.
    const float sendLeft = panelSize.width - m - layout.buttonWidth;
    auto send = makeButton(context, Rect(sendLeft, rowTop, layout.buttonWidth, layout.buttonHeight),
                           "Отправить", kSendColor, layout.buttonTextSize);
    panel->addSubview(send);

    auto spinner = context.make<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::White);
    // The spinner is centred on the button row, a margin plus 10 points left of Send: phone centre
    // (188, 115), tablet centre (390, 220).
    spinner->setCenter({sendLeft - m - 10, rowTop + layout.buttonHeight / 2});
    panel->addSubview(spinner);

    // "view" is not one of the composer's own outlets, so it goes to the base ViewController.
    context.setOutlet("view", InterfaceObject(root));
    context.setOutlet("backgroundImage", InterfaceObject(picture));
    context.setOutlet("backgroundShadow", InterfaceObject(shadow));
    context.setOutlet("contentView", InterfaceObject(panel));
    context.setOutlet("textView", InterfaceObject(text));
    context.setOutlet("sendButton", InterfaceObject(send));
    context.setOutlet("activityIndicator", InterfaceObject(spinner));
    if (composer) {
        // The buttons capture the composer weakly, so they do not keep it alive, and a tap after
        // it is gone does nothing.
        std::weak_ptr<Composer> weak = composer;
        send->addAction(
            [weak](platform::ui::Control&) {
                if (auto owner = weak.lock()) owner->send();
            },
            ControlEvent::TouchUpInside);
        cancel->addAction(
            [weak](platform::ui::Control&) {
                if (auto owner = weak.lock()) owner->cancel();
            },
            ControlEvent::TouchUpInside);
    }
}

}  // namespace

void registerComposerInterfaceFiles() {
    auto& registry = platform::ui::InterfaceFileRegistry::shared();
    // These names must match what each fromNib passes through utils::classNameOf.
    registry.registerFile("CommentViewController", [](InterfaceLoadContext& context) {
        buildComposer<CommentViewController>(context, kPhone);
    });
    registry.registerFile("IpadCommentViewController", [](InterfaceLoadContext& context) {
        buildComposer<IpadCommentViewController>(context, kTablet);
    });
}

}  // namespace kalvani
