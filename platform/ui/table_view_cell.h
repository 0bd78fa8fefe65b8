#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class ImageView;
class Label;

// Where a cell's labels go: the text alone on the left (Default); the detail on the right
// (Value1); a small text label followed by the detail (Value2); the detail below the text
// (Subtitle).
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };

// The standard accessories, numbered as the platform numbers them.
enum class TableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3
};

enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };

enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// One row of a table: a content view (where the owner adds its views), standard labels and an
// image view made on first use, an accessory on the right, background views, the highlighted
// and selected states, and a reuse identifier for the table's reuse pool.
//
// Layout (layoutSubviews): the background views fill the bounds; the accessory takes the right
// edge (a standard accessory 20 points, the detail button 33; an accessory view its own width
// plus 10); the content view keeps its left edge (an owner may indent it) and runs from there to
// the accessory, full height; inside it the image view sits on the left (square, the row's
// height) and the labels fill the rest with 10-point margins, by style.
//
// Highlight and selection: the table highlights a row while a finger is down on it and selects
// it on the lift. Unless the selection style is None, the labels and the image view show their
// highlighted state while the cell is highlighted or selected.
class TableViewCell : public View {
  public:
    // Width and height of a new cell.
    static constexpr Size kDefaultSize{320, 44};

    // The default style, no reuse identifier.
    TableViewCell();
    TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    ~TableViewCell() override;

    TableViewCellStyle style() const { return style_; }
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }

    // The cell's views join it on first use of any of them, or when the cell moves into a
    // superview or lays out (a view cannot take subviews while it is being made).
    const std::shared_ptr<View>& contentView();
    // Made on first use, inside the content view.
    const std::shared_ptr<Label>& textLabel();
    // Made on first use for the styles that have one; nullptr for the default style.
    const std::shared_ptr<Label>& detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();

    // Behind the content (below the content view); nullptr when none.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    // Shown above the background view while the cell is highlighted or selected.
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr view);

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view in the accessory's place (it wins over accessoryType); nullptr when none.
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr view);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Called by the table's dequeue before the cell is handed out again: clears the highlight
    // and the selection. Subclasses reset their own state and call the base.
    virtual void prepareForReuse();

    // The width the accessory takes at the right edge (0 without one).
    float accessoryWidth() const;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    // Draws the mark of a standard check mark or disclosure accessory at the right edge.
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UITableViewCell"; }
    // Adds the text label's text (when there is one) and the reuse identifier.
    std::string description() const override;

  private:
    // Puts the background views, the content view and the accessory view in place as subviews.
    void attachViews();
    void refreshHighlight();

    TableViewCellStyle style_ = TableViewCellStyle::Default;
    std::optional<std::string> reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    ViewPtr accessoryView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace platform::ui
