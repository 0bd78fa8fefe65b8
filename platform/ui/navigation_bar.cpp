/*
 * Keeps a stack of navigation items and shows the top item's left, title and right views. Every
 * change to the stack, and each item change reported through itemDidChange, runs updateItemViews.
 * That method removes the shown views, chooses new ones (building a back button titled after the
 * item below when needed), adds them, restyles them for the Black style and lays them out at once
 * through placeItemViews. attach and detach set each item's weak link back to the bar.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/font.h"
#include "platform/graphics/layer.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

namespace {

constexpr float kSideMargin = 5;
constexpr float kBackButtonHeight = 30;
constexpr float kBackButtonPadding = 12;
// The Black style: the bar and its bordered buttons.
constexpr float kBlackBarWhite = 0.08f;
constexpr float kBlackButtonWhite = 0.22f;
constexpr float kBlackButtonBorderWhite = 0.5f;
constexpr float kBlackButtonCorner = 5;

// Gives the offset that centres `inner` in `outer`, rounded to whole units: outer 44 and inner 31
// give round(6.5) = 7.
float centred(float outer, float inner) {
    return std::round((outer - inner) / 2);
}

}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect(0, 0, 320, kNavigationBarHeight)) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    setAutoresizingMask(Autoresizing::FlexibleWidth);
}

NavigationBar::~NavigationBar() = default;

void NavigationBar::attach(const std::shared_ptr<NavigationItem>& item) {
    // weak_from_this is empty while the bar is not owned by a shared_ptr, and in that case the
    // item gets no bar.
    item->bar_ = std::static_pointer_cast<NavigationBar>(weak_from_this().lock());
}

void NavigationBar::detach(const std::shared_ptr<NavigationItem>& item) {
    // Clears the link only when it still points here, so an item attached to another bar since
    // then keeps that link.
    if (item->bar_.lock().get() == this) item->bar_.reset();
}

void NavigationBar::setBarStyle(BarStyle style) {
    // Setting the same style does nothing, and only Black sets a background here.
    if (barStyle_ == style) return;
    barStyle_ = style;
    if (style == BarStyle::Black) setBackgroundColor(Color::fromWhite(kBlackBarWhite, 1));
    styleItemViews();
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    // Null items are dropped first. Old items missing from the new list lose their link, and every
    // item in the new list is attached again.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    for (const auto& old : items_) {
        if (std::find(items.begin(), items.end(), old) == items.end()) detach(old);
    }
    items_ = std::move(items);
    for (const auto& item : items_) attach(item);
    updateItemViews();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool) {
    if (!item) return;
    items_.push_back(item);
    attach(item);
    updateItemViews();
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    auto top = items_.back();
    auto self = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) {
        if (!delegate->navigationBarShouldPopItem(*this, *top)) return nullptr;
    }
    // The delegate may have changed the items meanwhile.
    auto it = std::find(items_.begin(), items_.end(), top);
    // A top item that the delegate already removed is not popped a second time.
    if (it == items_.end()) return nullptr;
    items_.erase(it);
    detach(top);
    updateItemViews();
    // The delegate hears of the pop after the views already show the new top item.
    if (auto delegate = delegate_.lock()) delegate->navigationBarDidPopItem(*this, *top);
    return top;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

bool NavigationBar::showsBackButton() const {
    auto top = topItem();
    return top && backItem() && !top->hidesBackButton() && !top->leftBarButtonItem();
}

ViewPtr NavigationBar::backButton() const {
    return showsBackButton() ? backButton_ : nullptr;
}

void NavigationBar::tapBackButton() {
    if (showsBackButton()) popNavigationItemAnimated(true);
}

void NavigationBar::itemDidChange(NavigationItem& item) {
    auto top = topItem();
    // The item below the top one names the back button.
    if (top.get() == &item || backItem().get() == &item) updateItemViews();
}

void NavigationBar::updateItemViews() {
    for (auto* shown : {&leftShown_, &titleShown_, &rightShown_}) {
        // A view is taken out only while it is still this bar's subview, so a view moved elsewhere
        // stays where it is.
        if (*shown && (*shown)->superview().get() == this) (*shown)->removeFromSuperview();
        *shown = nullptr;
    }
    auto top = topItem();
    if (top) {
        if (const auto& left = top->leftBarButtonItem()) {
            leftShown_ = left->barView();
        } else if (showsBackButton()) {
            auto below = backItem();
            // The back title comes from the item below: its back button's title, else its own
            // title, else "Back".
            std::string title = "Back";
            if (const auto& backItem = below->backBarButtonItem(); backItem && backItem->title()) {
                title = *backItem->title();
            } else if (below->title()) {
                title = *below->title();
            }
            // A new back button is built on every update.
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setTitle(title, ControlState::Normal);
            button->setFont(graphics::Font::boldSystemFont(12));
            const Size fit = button->sizeThatFits(Size{0, 0});
            // Example: a measured title width of 37.4 gives a button 38 + 24 = 62 wide and 30
            // high.
            button->setFrame(
                Rect(0, 0, std::ceil(fit.width) + 2 * kBackButtonPadding, kBackButtonHeight));
            // The action holds the bar weakly, so the button shown on the bar does not keep the
            // bar alive.
            std::weak_ptr<View> weakBar = weak_from_this();
            button->addAction(
                [weakBar](Control&) {
                    if (auto bar = std::static_pointer_cast<NavigationBar>(weakBar.lock()))
                        bar->tapBackButton();
                },
                ControlEvent::TouchUpInside);
            backButton_ = button;
            leftShown_ = button;
        }
        // A title view takes precedence over the title; the title label is made once and reused.
        if (top->titleView()) {
            titleShown_ = top->titleView();
        } else if (top->title()) {
            if (!titleLabel_) {
                titleLabel_ = std::make_shared<Label>();
                titleLabel_->setFont(graphics::Font::boldSystemFont(20));
                titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
                titleLabel_->setTextColor(Color::white());
                titleLabel_->setBackgroundColor(std::nullopt);
            }
            titleLabel_->setText(*top->title());
            // The label keeps its default of one line, so it measures the title's full width; the
            // size is rounded up to whole units.
            const Size fit = titleLabel_->sizeThatFits(Size{bounds().width(), bounds().height()});
            titleLabel_->setFrame(Rect(0, 0, std::ceil(fit.width), std::ceil(fit.height)));
            titleShown_ = titleLabel_;
        }
        if (const auto& right = top->rightBarButtonItem()) rightShown_ = right->barView();
    }
    // backButton_ is kept only while the back button is shown.
    if (!showsBackButton()) backButton_ = nullptr;
    for (const auto& shown : {leftShown_, titleShown_, rightShown_}) {
        if (shown) addSubview(shown);
    }
    styleItemViews();
    setNeedsLayout();
    layoutIfNeeded();
}

void NavigationBar::placeItemViews() {
    const Rect b = bounds();
    if (leftShown_) {
        const Rect f = leftShown_->frame();
        leftShown_->setFrame(
            Rect(kSideMargin, centred(b.height(), f.height()), f.width(), f.height()));
    }
    if (rightShown_) {
        const Rect f = rightShown_->frame();
        // Example: a bar 320 wide and a right view 60 wide put the view at x 255.
        rightShown_->setFrame(Rect(b.width() - kSideMargin - f.width(),
                                   centred(b.height(), f.height()), f.width(), f.height()));
    }
    if (titleShown_) {
        const Rect f = titleShown_->frame();
        // The title is centred on the whole bar width, not on the space between the side views.
        titleShown_->setFrame(Rect(centred(b.width(), f.width()), centred(b.height(), f.height()),
                                   f.width(), f.height()));
    }
}

void NavigationBar::styleItemViews() {
    if (barStyle_ != BarStyle::Black) return;
    // Only rounded-rect buttons change; the Custom back button and other views keep their look.
    for (const auto& shown : {leftShown_, rightShown_}) {
        auto button = std::dynamic_pointer_cast<Button>(shown);
        if (!button || button->buttonType() != ButtonType::RoundedRect) continue;
        button->setBackgroundColor(Color::fromWhite(kBlackButtonWhite, 1));
        button->setTitleColor(Color::white(), ControlState::Normal);
        button->setTitleColor(Color::fromWhite(0.7f, 1), ControlState::Highlighted);
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(Color::fromWhite(kBlackButtonBorderWhite, 1));
        button->layer()->setCornerRadius(kBlackButtonCorner);
    }
}

void NavigationBar::layoutSubviews() {
    placeItemViews();
}

Size NavigationBar::sizeThatFits(Size size) const {
    return Size{size.width, kNavigationBarHeight};
}

}  // namespace platform::ui
