#pragma once

#include <memory>
#include <string>

#include "core/news_delegate.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace kalvani {

class News;

// One row of the phone's news lists: the bold title (two lines at most, one in a wide table),
// the preview text (45 points at most) and, right of the texts and centred vertically, the
// preview picture. The picture shows at once when its file is on disk; otherwise the cell
// becomes the item's delegate and fills it in when the file has been downloaded. Loaded from
// its interface file "NewsCell" (labels' left edges, the picture's frame, colours); the cell
// sets the fonts, right edges, heights and vertical positions. Main thread.
class NewsCell : public platform::ui::TableViewCell,
                 public NewsDelegate,
                 public platform::ui::OutletReceiver {
  public:
    NewsCell();

    // The row height: 94 points while the status bar is landscape, else 105.
    static float height();

    void awakeFromNib() override;
    // Shows the item: its title, its preview, and its picture when the file is there.
    void updateWithNews(std::shared_ptr<News> news);
    const std::shared_ptr<News>& news() const { return news_; }

    void layoutSubviews() override;
    // Highlighted: a light grey background and no line at either edge of the row (its own
    // separator and that of the row above are hidden).
    void setHighlighted(bool highlighted, bool animated = false) override;

    void newsDidLoadFullText(const std::shared_ptr<News>& news) override;
    // Fills in the picture when the cell still shows none and its own item's file is there now
    // (the item passed in is not looked at: the cell may show another item by now).
    void newsDidGenerateImagePreview(const std::shared_ptr<News>& news) override;

    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;
    std::string className() const override { return "NewsCell"; }

    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Label> previewLabel;
    std::shared_ptr<platform::ui::ImageView> previewImageView;
    std::shared_ptr<platform::ui::View> separator;

  private:
    void showPreviewImage();

    // The item's delegate link to this cell is weak: it ends with the cell.
    std::shared_ptr<News> news_;
};

}  // namespace kalvani
