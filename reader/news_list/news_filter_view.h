#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/view.h"

namespace kalvani {

// Told which prefix the reader chose in the filter (none: all news).
class NewsFilterViewDelegate {
  public:
    virtual ~NewsFilterViewDelegate() = default;
    virtual void newsFilterViewDidUpdateWithPrefix(const std::optional<std::string>& prefix) = 0;
};

// The button strip in the all-news list's navigation bar that chooses a prefix: all, "Mac",
// "iOS", "Cydia". A button's prefix is its normal-state title (compared unchanged with the
// stored posts' prefixes), except the all button's, which is none. One button is selected: the
// current choice. Loaded from its interface file "NewsFilterView", which connects the four
// buttons and sends their touches to buttonTapped and noHighlight. Main thread.
class NewsFilterView : public platform::ui::View, public platform::ui::OutletReceiver {
  public:
    NewsFilterView();
    static std::shared_ptr<NewsFilterView> fromNib();

    std::shared_ptr<NewsFilterViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(std::weak_ptr<NewsFilterViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void awakeFromNib() override;
    // buttonAll, buttonMac, buttonIos, buttonCydia.
    std::vector<std::shared_ptr<platform::ui::Button>> buttons() const;
    // Selects exactly that button (by identity).
    void updateButtons(const platform::ui::Button* button);
    // Selects the buttons whose title equals the prefix (none when no title does); no prefix
    // selects the all button.
    void setSelectedPrefix(const std::optional<std::string>& prefix);
    std::optional<std::string> prefixByButton(const platform::ui::Button& button) const;

    // The buttons' actions: a tap chooses the button and reports its prefix (also when it was
    // chosen already); other touches only keep the button from showing its highlight.
    void buttonTapped(platform::ui::Button& button);
    void noHighlight(platform::ui::Button& button);

    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;
    std::string className() const override { return "NewsFilterView"; }

    std::shared_ptr<platform::ui::Button> buttonAll, buttonMac, buttonIos, buttonCydia;

  private:
    std::weak_ptr<NewsFilterViewDelegate> delegate_;
};

}  // namespace kalvani
