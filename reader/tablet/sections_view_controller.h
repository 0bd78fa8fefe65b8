#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_model.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace kalvani {

// Told the section the reader chose in the section list.
class SectionsViewControllerDelegate {
  public:
    virtual ~SectionsViewControllerDelegate() = default;
    virtual void sectionsViewControllerDidSelectSection(int section) = 0;
};

// The tablet's section list, shown in a popover: all news, top news, the three sub-sections,
// favourites and Live, with a check mark on the section shown. Made from the interface file
// "SectionsViewController" (its table names the screen as delegate).
class SectionsViewController : public platform::ui::ViewController,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::TableModelCellFactory {
  public:
    explicit SectionsViewController(std::optional<std::string> nibName = std::nullopt);
    static std::shared_ptr<SectionsViewController> fromNib();

    // The section of a row's text; -1 for a text that is not a row of the list.
    static int sectionFromString(const std::string& text);

    void viewDidLoad() override;
    void viewDidUnload() override;
    // The width of the screen's view by 374 points.
    platform::graphics::Size contentSizeForViewInPopover() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override {
        return true;
    }
    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;

    int selectedSection() const { return selectedSection_; }
    // Stores the section and shows its check mark.
    void setSelectedSection(int section);

    std::shared_ptr<SectionsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(std::weak_ptr<SectionsViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<platform::ui::TableModel>& model() const { return model_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

    // The row cells: the row's text, sections of the first level indented, the chosen one
    // checked.
    std::shared_ptr<platform::ui::TableViewCell> tableModelCellForRow(
        platform::ui::TableModel& model, platform::ui::TableView& tableView,
        const platform::ui::IndexPath& indexPath, const platform::ui::TableModelRow& row) override;
    // A tap moves the check mark to the row and tells the delegate.
    void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;

  private:
    std::shared_ptr<platform::ui::TableModel> model_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    int selectedSection_ = 0;
    std::weak_ptr<SectionsViewControllerDelegate> delegate_;
};

}  // namespace kalvani
