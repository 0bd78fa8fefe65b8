/*
 * Implements the filter strip's selection. buttons lists the four outlets; updateButtons and
 * setSelectedPrefix set each button's selected state; buttonTapped reports the tapped button's
 * prefix to the weakly held delegate. The outlets come from setOutlet while the interface file
 * loads, so awakeFromNib's first selection of the all button finds them set.
 */
#include "reader/news_list/news_filter_view.h"

#include "platform/ui/control.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::ui::Button;
using platform::ui::ControlState;

NewsFilterView::NewsFilterView() = default;

std::shared_ptr<NewsFilterView> NewsFilterView::fromNib() {
    return utils::fromNib<NewsFilterView>();
}

void NewsFilterView::awakeFromNib() {
    updateButtons(buttonAll.get());
}

std::vector<std::shared_ptr<Button>> NewsFilterView::buttons() const {
    return {buttonAll, buttonMac, buttonIos, buttonCydia};
}

void NewsFilterView::updateButtons(const Button* selected) {
    // Null outlets are skipped, so a button that was never connected causes no failure here.
    for (const auto& button : buttons())
        if (button) button->setSelected(button.get() == selected);
}

void NewsFilterView::setSelectedPrefix(const std::optional<std::string>& prefix) {
    if (!prefix) {
        updateButtons(buttonAll.get());
        return;
    }
    for (const auto& button : buttons())
        if (button) button->setSelected(button->titleForState(ControlState::Normal) == *prefix);
}

std::optional<std::string> NewsFilterView::prefixByButton(const Button& button) const {
    // Identity, not the title, marks the all button, so its title is never reported as a prefix.
    if (&button == buttonAll.get()) return std::nullopt;
    return button.titleForState(ControlState::Normal);
}

void NewsFilterView::buttonTapped(Button& button) {
    // The highlight is cleared first, so the button shows its selected look at once.
    button.setHighlighted(false);
    updateButtons(&button);
    // Without a delegate, or once it is gone, the selection still changes but nothing is reported.
    if (auto listener = delegate())
        listener->newsFilterViewDidUpdateWithPrefix(prefixByButton(button));
}

void NewsFilterView::noHighlight(Button& button) {
    button.setHighlighted(false);
}

bool NewsFilterView::setOutlet(const std::string& name,
                               const platform::ui::InterfaceObject& object) {
    if (name == "buttonAll") {
        buttonAll = object.as<Button>();
    } else if (name == "buttonMac") {
        buttonMac = object.as<Button>();
    } else if (name == "buttonIos") {
        buttonIos = object.as<Button>();
    } else if (name == "buttonCydia") {
        buttonCydia = object.as<Button>();
    } else {
        return false;
    }
    return true;
}

}  // namespace kalvani
