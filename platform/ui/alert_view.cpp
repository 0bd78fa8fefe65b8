/*
 * Builds and runs a modal alert over the key window. The constructor stores the title, message and
 * button titles. show() adds the alert to a process-wide list, builds a dimmed view with a centred
 * box of labels and buttons, and attaches it to the key window. Each button reports its index
 * through tapButtonAtIndex, which takes the alert down before calling the delegate and the click
 * handler. cancel() takes it down the same way but calls only alertViewCancel. The list's shared
 * pointer keeps a shown alert alive, so each path that unlists it first holds its own reference.
 */
#include "platform/ui/alert_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/process_reset.h"
#include "platform/graphics/font.h"
#include "platform/graphics/layer.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// Box geometry in points: content inside the 284-wide box has 12 of padding on each side, leaving
// 284 - 2 * 12 = 260 of inner width.
constexpr float kBoxWidth = 284;
constexpr float kBoxPadding = 12;
constexpr float kBoxCorner = 10;
constexpr float kButtonHeight = 44;
// Height offered to sizeThatFits, so a label's wrapped height is limited only by its text.
constexpr float kTextHeightLimit = 10000;

// Never destroyed: the shown alerts are still reachable at exit.
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    static auto* alerts = new std::vector<std::shared_ptr<AlertView>>();
    return *alerts;
}

// Makes a word-wrapped, centred label with no line limit, 260 wide at x = 12, whose height is the
// fitted height rounded up (40.2 becomes 41).
std::shared_ptr<Label> makeLabel(const std::string& text, const graphics::Font& font, float top) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setTextColor(Color::white());
    label->setBackgroundColor(std::nullopt);
    const float width = kBoxWidth - 2 * kBoxPadding;
    const Size fit = label->sizeThatFits(Size{width, kTextHeightLimit});
    label->setFrame(Rect(kBoxPadding, top, width, std::ceil(fit.height)));
    return label;
}

}  // namespace

AlertView::AlertView(std::optional<std::string> title, std::optional<std::string> message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // A cancel button is always stored first, so cancelButtonIndex_ is -1 or 0; buttons added
    // later are appended after it.
    if (cancelButtonTitle) {
        cancelButtonIndex_ = 0;
        buttonTitles_.push_back(std::move(*cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
    setBackgroundColor(Color::fromWhite(0, 0.4f));
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
}

AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(std::string title) {
    buttonTitles_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(index)];
}

// With a cancel button this answers 1 when there is another button; without one it answers 0 for
// any non-empty alert; with only the cancel button it answers -1.
int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex_) return i;
    }
    return -1;
}

void AlertView::buildContents() {
    if (box_) box_->removeFromSuperview();
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::fromWhite(0.1f, 0.9f));
    box_->layer()->setCornerRadius(kBoxCorner);
    float top = kBoxPadding;
    if (title_) {
        auto label = makeLabel(*title_, graphics::Font::boldSystemFont(17), top);
        // Each text block moves `top` to its bottom plus 6 (half the padding), and one more 6
        // separates the text from the buttons.
        top = label->frame().maxY() + kBoxPadding / 2;
        box_->addSubview(label);
    }
    if (message_) {
        auto label = makeLabel(*message_, graphics::Font::systemFont(15), top);
        top = label->frame().maxY() + kBoxPadding / 2;
        box_->addSubview(label);
    }
    top += kBoxPadding / 2;
    const float inner = kBoxWidth - 2 * kBoxPadding;
    // Exactly two buttons share one row; any other count stacks full-width rows 44 tall with 6
    // between them.
    const bool sideBySide = numberOfButtons() == 2;
    std::weak_ptr<View> weakSelf = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto button = Button::buttonWithType(ButtonType::RoundedRect);
        button->setTitle(buttonTitles_[static_cast<std::size_t>(i)], ControlState::Normal);
        button->setFont(i == cancelButtonIndex_ ? graphics::Font::systemFont(17)
                                                : graphics::Font::boldSystemFont(17));
        if (sideBySide) {
            // floor((260 - 12) / 2) = 124 wide, at x = 12 and x = 12 + 124 + 12 = 148, ending 12
            // short of the box's right edge.
            const float width = std::floor((inner - kBoxPadding) / 2);
            button->setFrame(Rect(kBoxPadding + static_cast<float>(i) * (width + kBoxPadding), top,
                                  width, kButtonHeight));
        } else {
            button->setFrame(Rect(kBoxPadding, top, inner, kButtonHeight));
            top += kButtonHeight + kBoxPadding / 2;
        }
        button->addAction(
            [weakSelf, i](Control&) {
                if (auto alert = std::static_pointer_cast<AlertView>(weakSelf.lock()))
                    alert->tapButtonAtIndex(i);
            },
            ControlEvent::TouchUpInside);
        box_->addSubview(button);
    }
    if (sideBySide) top += kButtonHeight + kBoxPadding / 2;
    // The box height is the running `top` plus a final 6; layoutSubviews sets its position.
    box_->setFrame(Rect(0, 0, kBoxWidth, top + kBoxPadding / 2));
    addSubview(box_);
}

void AlertView::layoutSubviews() {
    if (!box_) return;
    const Rect b = bounds();
    const Rect f = box_->frame();
    // Centres the box on whole points: a 284-wide box in a 320-wide window lands at x = 18.
    box_->setFrame(Rect(std::round((b.width() - f.width()) / 2),
                        std::round((b.height() - f.height()) / 2), f.width(), f.height()));
}

void AlertView::show() {
    if (visible_) return;
    // visible_ is checked first, so a second show() neither lists the alert twice nor rebuilds it.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    visible_ = true;
    shownAlerts().push_back(self);
    buildContents();
    // Without a key window the alert is still listed and visible but attached to no window.
    if (auto window = Application::shared().keyWindow()) {
        setFrame(window->bounds());
        window->addSubview(self);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void AlertView::takeDown() {
    visible_ = false;
    auto& alerts = shownAlerts();
    // Removes this alert by identity, which can drop its last shared reference; callers hold
    // `self` across takeDown.
    alerts.erase(std::remove_if(alerts.begin(), alerts.end(),
                                [this](const std::shared_ptr<AlertView>& alert) {
                                    return alert.get() == this;
                                }),
                 alerts.end());
    removeFromSuperview();
}

bool AlertView::tapButtonAtIndex(int index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    // `self` keeps the alert alive through the delegate and handler calls. takeDown clears
    // visible_ first, so a tap made inside those calls answers false.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    takeDown();
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
    if (clickHandler_) {
        // Called through a copy, so the handler can replace itself with setClickHandler while it
        // is running.
        auto handler = clickHandler_;
        handler(*this, index);
    }
    return true;
}

bool AlertView::tapButtonWithTitle(const std::string& title) {
    auto it = std::find(buttonTitles_.begin(), buttonTitles_.end(), title);
    if (it == buttonTitles_.end()) return false;
    return tapButtonAtIndex(static_cast<int>(it - buttonTitles_.begin()));
}

void AlertView::cancel() {
    if (!visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    takeDown();
    if (auto delegate = delegate_.lock()) delegate->alertViewCancel(*this);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    return shownAlerts();
}

void AlertView::resetForTesting() {
    // Moves the list out and clears it. The local copy keeps each alert alive while it is taken
    // down, and no delegate or handler is called.
    auto alerts = std::move(shownAlerts());
    shownAlerts().clear();
    for (const auto& alert : alerts) {
        alert->visible_ = false;
        alert->removeFromSuperview();
    }
}

namespace {
const platform::ProcessResetRegistrar alertViewReset([] { AlertView::resetForTesting(); });
}  // namespace

}  // namespace platform::ui
