/*
 * Registers the builder of the "ChangeFontView" interface file, which assembles the overlay in
 * code. It creates a ChangeFontView holding one container, and the container holds the shadow
 * image, the panel image and the reduce and enlarge buttons at fixed frames. The builder hands
 * each part to the overlay through its setters and wires each button's touch-up-inside to the
 * matching overlay method.
 */
#include "reader/font_panel/font_panel_interface.h"

#include "platform/graphics/bitmap.h"
#include "platform/ui/interface_file_registry.h"
#include "reader/font_panel/change_font_view.h"

namespace kalvani {

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::ImageView;

// The overlay as the file draws it; the opener gives it the bounds of the screen it covers.
constexpr float kOverlayWidth = 320;
// This size is only the initial frame; showInView replaces it with the host view's bounds.
constexpr float kOverlayHeight = 480;
// The panel: its shadow around it, the two buttons side by side on it.
constexpr Rect kContainer{0, 0, 152, 68};
// The panel sits inside the 152 by 68 container with 6 on each side, 4 above and 8 below left for
// the shadow.
constexpr Rect kPanel{6, 4, 140, 56};
// Both buttons lie over the panel: they span 14–74 and 78–138 across and 10–54 down, inside the
// panel's 6–146 by 4–60.
constexpr Rect kReduce{14, 10, 60, 44};
constexpr Rect kEnlarge{78, 10, 60, 44};

std::shared_ptr<Button> stepButton(platform::ui::InterfaceLoadContext& context, const Rect& frame,
                                   const char* image, const char* label) {
    // The image is given for the normal state only.
    auto button = context.make<Button>(frame);
    button->setImage(Bitmap::imageNamed(image), ControlState::Normal);
    button->setAccessibilityLabel(std::string(label));
    return button;
}

}  // namespace

void registerFontPanelInterfaceFiles() {
    platform::ui::InterfaceFileRegistry::shared().registerFile(
        "ChangeFontView", [](platform::ui::InterfaceLoadContext& context) {
            auto overlay = context.makeTopLevel<ChangeFontView>();
            overlay->setFrame(Rect(0, 0, kOverlayWidth, kOverlayHeight));
            auto container = context.make<platform::ui::View>(kContainer);
            auto shadow = context.make<ImageView>(Bitmap::imageNamed("font_panel_shadow"));
            // The shadow fills the whole container.
            shadow->setFrame(Rect(0, 0, kContainer.size.width, kContainer.size.height));
            auto panel = context.make<ImageView>(Bitmap::imageNamed("font_panel"));
            panel->setFrame(kPanel);
            auto reduce = stepButton(context, kReduce, "font_reduce", "Уменьшить шрифт");
            auto enlarge = stepButton(context, kEnlarge, "font_enlarge", "Увеличить шрифт");
            // Insertion order is stacking order: the shadow is at the bottom and the buttons are
            // on top, so they take touches over the panel image.
            for (const auto& part :
                 std::initializer_list<platform::ui::ViewPtr>{shadow, panel, reduce, enlarge})
                container->addSubview(part);
            overlay->addSubview(container);
            // layoutSubviews, shouldReceiveTouch and the enable methods all work through these
            // members and do nothing while they are unset.
            overlay->setContainerView(container);
            overlay->setShadowImageView(shadow);
            overlay->setPanelImageView(panel);
            overlay->setReduceButton(reduce);
            overlay->setEnlargeButton(enlarge);
            // The buttons are owned inside the overlay, so a strong capture in their actions would
            // keep the overlay alive through its own buttons.
            std::weak_ptr<ChangeFontView> weak = overlay;
            reduce->addAction(
                [weak](platform::ui::Control&) {
                    if (auto view = weak.lock()) view->reduceFont();
                },
                ControlEvent::TouchUpInside);
            enlarge->addAction(
                [weak](platform::ui::Control&) {
                    if (auto view = weak.lock()) view->enlargeFont();
                },
                ControlEvent::TouchUpInside);
        });
}

}  // namespace kalvani
