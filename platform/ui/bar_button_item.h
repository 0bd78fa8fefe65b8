#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

// A button of a navigation bar: either a view of the caller's (the custom view), or a title in
// a style that the bar shows as a button. A tap on the title button sends the action.
//
// Target-action: the target is weak; the action runs while the target lives (always when the
// item was made without a target).
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
  public:
    using Action = std::function<void(BarButtonItem& sender)>;

    // An item showing `customView` (initWithCustomView).
    explicit BarButtonItem(ViewPtr customView);
    // An item with a title (initWithTitle:style:target:action:).
    BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style,
                  std::weak_ptr<void> target, Action action);
    BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style, Action action);
    // The selector form: a member function of the target, with or without the sender.
    template <class T>
    static std::shared_ptr<BarButtonItem> withTitle(std::optional<std::string> title,
                                                    BarButtonItemStyle style,
                                                    const std::shared_ptr<T>& target,
                                                    void (T::*method)());
    template <class T>
    static std::shared_ptr<BarButtonItem> withTitle(std::optional<std::string> title,
                                                    BarButtonItemStyle style,
                                                    const std::shared_ptr<T>& target,
                                                    void (T::*method)(BarButtonItem&));

    ~BarButtonItem();
    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    const ViewPtr& customView() const { return customView_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    std::shared_ptr<void> target() const { return target_.lock(); }
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // What a tap on the item does: runs the action (when enabled and the target, if any, lives).
    void sendAction();

    // The view a bar shows for the item: the custom view, else a button with the title, made
    // once and kept (a tap on it sends the action).
    ViewPtr barView();

  private:
    std::optional<std::string> title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    ViewPtr customView_;
    ViewPtr titleButton_;
    bool enabled_ = true;
    int tag_ = 0;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    Action action_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

template <class T>
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::optional<std::string> title,
                                                        BarButtonItemStyle style,
                                                        const std::shared_ptr<T>& target,
                                                        void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    return std::make_shared<BarButtonItem>(std::move(title), style, std::weak_ptr<void>(target),
                                           [weak, method](BarButtonItem&) {
                                               if (auto strong = weak.lock()) ((*strong).*method)();
                                           });
}

template <class T>
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::optional<std::string> title,
                                                        BarButtonItemStyle style,
                                                        const std::shared_ptr<T>& target,
                                                        void (T::*method)(BarButtonItem&)) {
    std::weak_ptr<T> weak = target;
    return std::make_shared<BarButtonItem>(std::move(title), style, std::weak_ptr<void>(target),
                                           [weak, method](BarButtonItem& sender) {
                                               if (auto strong = weak.lock())
                                                   ((*strong).*method)(sender);
                                           });
}

}  // namespace platform::ui
