/*
 * Keeps one status overlay per process in a function-local slot, made lazily by currentOverlay()
 * and dropped by resetForTesting(). show() records the text, centres the box in the key window
 * when there is one, and schedules a delayed hide on the main executor. A generation counter,
 * bumped by every show and hide, lets only the latest scheduled hide act. drawRect() strokes a
 * check or a cross from failed_, and description() reports the state only while showing.
 */
#include "platform/ui/status_overlay.h"

#include "platform/foundation/main_executor.h"
#include "platform/foundation/process_reset.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

std::shared_ptr<StatusOverlay>& overlaySlot() {
    static std::shared_ptr<StatusOverlay> overlay;
    return overlay;
}

}  // namespace

std::shared_ptr<StatusOverlay> StatusOverlay::currentOverlay() {
    auto& slot = overlaySlot();
    if (!slot) slot = std::make_shared<StatusOverlay>();
    return slot;
}

void StatusOverlay::resetForTesting() {
    auto& slot = overlaySlot();
    // Hiding first takes it out of the key window's subviews and moves the generation on, so a
    // hide still scheduled for it does nothing.
    if (slot) slot->hide();
    slot.reset();
}

StatusOverlay::StatusOverlay() : View(Rect(0, 0, kSide, kSide)) {
    setBackgroundColor(Color::fromWhite(0, 0.8f));
    setUserInteractionEnabled(false);
    layer()->setCornerRadius(10);
    // The label sits in the lower part of the box: with kSide 160 its frame is x 8, y 112, 144
    // wide and 40 tall, which leaves the top for the mark drawn in drawRect().
    label_ = std::make_shared<Label>(Rect(8, kSide - 48, kSide - 16, 40));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setTextColor(Color::white());
    label_->setBackgroundColor(std::nullopt);
    label_->setFont(Font::boldSystemFont(16));
}

StatusOverlay::~StatusOverlay() = default;

void StatusOverlay::showCompleted(std::string text) {
    show(std::move(text), /*failed=*/false);
}

void StatusOverlay::showFailed(std::string text) {
    show(std::move(text), /*failed=*/true);
}

void StatusOverlay::show(std::string text, bool failed) {
    failed_ = failed;
    text_ = std::move(text);
    // Every call appends, even for a repeated text, so shownTexts_ keeps duplicates.
    shownTexts_.push_back(text_);
    label_->setText(text_);
    if (!label_->superview()) addSubview(label_);
    showing_ = true;

    if (auto window = Application::shared().keyWindow()) {
        const Rect area = window->bounds();
        // Centred: in a 320 by 480 window at origin 0,0 the frame is x 80, y 160, 160 by 160.
        setFrame(Rect(area.origin.x + (area.size.width - kSide) / 2,
                      area.origin.y + (area.size.height - kSide) / 2, kSide, kSide));
        // Added again, so it comes on top when it already showed in this window.
        window->addSubview(shared_from_this());
    }

    // The delayed block holds only a weak reference, so it never keeps the overlay alive, and it
    // acts only if its generation is still current: a show at 3 followed by another show at 4
    // leaves the first block doing nothing.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<View> weak = weak_from_this();
    MainExecutor::shared().performAfter(kHideDelay, [weak, generation] {
        auto self = std::static_pointer_cast<StatusOverlay>(weak.lock());
        if (self && self->generation_ == generation) self->hide();
    });
}

// The state's mark above the text: a white check when completed, a white cross when failed.
void StatusOverlay::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    if (!context || !showing_) return;
    const float middle = kSide / 2;
    context->saveGState();
    context->setStrokeColor(Color::white());
    context->setLineWidth(8);
    if (failed_) {
        // The cross is two diagonals from y 36 to y 84, running from x 56 to x 104 around the
        // middle at 80.
        context->moveToPoint(middle - 24, 36);
        context->addLineToPoint(middle + 24, 84);
        context->moveToPoint(middle + 24, 36);
        context->addLineToPoint(middle - 24, 84);
    } else {
        // The check runs from (50, 62) down to (72, 84), then up to (112, 38).
        context->moveToPoint(middle - 30, 62);
        context->addLineToPoint(middle - 8, 84);
        context->addLineToPoint(middle + 32, 38);
    }
    context->strokePath();
    context->restoreGState();
}

void StatusOverlay::hide() {
    // The count moves on even when already hidden, so any pending delayed hide is cancelled either
    // way.
    ++generation_;
    if (!showing_) return;
    showing_ = false;
    removeFromSuperview();
}

std::string StatusOverlay::description() const {
    if (!showing_) return describe(std::string());
    return describe((failed_ ? "failed: " : "completed: ") + text_);
}

namespace {
// Hands resetForTesting() to a ProcessResetRegistrar built during static initialisation.
const platform::ProcessResetRegistrar statusOverlayReset([] { StatusOverlay::resetForTesting(); });
}  // namespace

}  // namespace platform::ui
