/*
 * Tests NewsCell, the table row that shows a news item's title, preview text and preview picture.
 * The fixture builds items whose picture path points into the caches folder, can write that
 * picture to disk, and loads a cell from its nib at a given width, fills it with updateWithNews
 * and lays it out at once. Tests check the row height for each status bar orientation, the label
 * geometry with and without a picture, and the newsDidGenerateImagePreview callback that fills in
 * the picture once the file exists. A small table data source also shows how highlighting a row
 * hides its own separator and the separator of the row above.
 */
#include "reader/news_list/news_cell.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/news.h"
#include "core/update_notifications.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/application.h"
#include "platform/ui/table_view.h"
#include "reader/reader_interfaces.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/test_files.h"
#include "widgets/table_utils.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::Rect;

constexpr const char* kLongTitle =
    "Обзор нового MacBook Pro: экран, клавиатура, автономность и всё, что изменилось за год";
constexpr const char* kLongPreview =
    "Мы неделю работали с новым ноутбуком и рассказываем обо всём, что заметили: о работе от "
    "батареи, о шуме вентиляторов под нагрузкой, об экране и о том, стоит ли менять старую "
    "модель на новую прямо сейчас.";

class NewsCellTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Runs after the base fixture's setup and before any test loads a cell from its nib.
        registerReaderInterfaceFiles();
    }

    // An item whose preview picture is "images/7/p.png" in the caches folder (not written yet).
    static std::shared_ptr<News> item(const std::string& title = "Заголовок",
                                      const std::string& preview = "Текст анонса") {
        // Thread id 7 and the relative picture path match the file that writePicture creates, so a
        // test controls whether the picture exists by calling writePicture before or after the
        // cell is filled.
        auto news = News::create();
        news->setThreadId(7);
        news->setTitle(title);
        news->setPreview(preview);
        news->setPreviewImage(std::string("images/7/p.png"));
        return news;
    }

    static void writePicture() {
        // Builds the same path the item names, rooted in the caches folder; the images/7 folders
        // are created first so the file can be written into a fresh caches folder.
        const auto path =
            std::filesystem::path(platform::AppContainer::cachesPath()) / "images" / "7" / "p.png";
        std::filesystem::create_directories(path.parent_path());
        // A 140 by 140 bitmap whose pixel buffer is 140*140*4 bytes, every byte 200; the tests
        // only check that an image appears, not what it shows.
        const auto picture = platform::graphics::Bitmap::withPixels(
            140, 140, std::vector<std::uint8_t>(140 * 140 * 4, 200));
        testing::writeFile(path, picture->pngData());
    }

    static std::shared_ptr<NewsCell> cellShowing(const std::shared_ptr<News>& news,
                                                 float width = 320) {
        // The frame is set before updateWithNews, so the cell lays out for the given width and the
        // current NewsCell::height(); layoutIfNeeded makes the label frames readable straight
        // away.
        auto cell = utils::fromNib<NewsCell>();
        cell->setFrame(Rect(0, 0, width, NewsCell::height()));
        cell->updateWithNews(news);
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(NewsCellTest, RowHeightFollowsTheStatusBar) {
    auto& application = platform::ui::Application::shared();
    // The starting orientation gives 105, and orientations 4 and 3 both give 94; the test ends by
    // setting orientation 1, as AWideRowShowsOneTitleLine also does after its checks.
    EXPECT_EQ(NewsCell::height(), 105);
    application.setStatusBarOrientation(4);
    EXPECT_EQ(NewsCell::height(), 94);
    application.setStatusBarOrientation(3);
    EXPECT_EQ(NewsCell::height(), 94);
    application.setStatusBarOrientation(1);
}

TEST_F(NewsCellTest, LaysOutTitlePreviewPictureAndSeparator) {
    auto cell = cellShowing(item(kLongTitle, kLongPreview));
    EXPECT_EQ(cell->titleLabel->font().familyName(), "Georgia");
    EXPECT_TRUE(cell->titleLabel->font().isBold());
    EXPECT_EQ(cell->titleLabel->text(), kLongTitle);
    // Without a picture the texts run to 5 points before the cell's edge.
    EXPECT_EQ(utils::right(*cell->titleLabel), 315);
    EXPECT_EQ(utils::right(*cell->previewLabel), 315);
    // Two title lines at most, three preview lines, 10 points between them.
    EXPECT_EQ(utils::top(*cell->titleLabel), 12);
    EXPECT_EQ(utils::height(*cell->titleLabel), 32);
    EXPECT_EQ(utils::top(*cell->previewLabel), 54);
    EXPECT_EQ(utils::height(*cell->previewLabel), 45);
    // The 70-point picture view is centred vertically: floor((105 - 70) / 2) = 17.
    EXPECT_EQ(utils::top(*cell->previewImageView), std::floor((105 - 70) / 2.0f));
    // The separator takes the last point of the 105-point row.
    EXPECT_EQ(utils::top(*cell->separator), 104);
    // The background view reaches one point past each edge: y is -1 and the height is 105 + 2 =
    // 107.
    EXPECT_EQ(cell->backgroundView()->frame(), Rect(0, -1, 320, 107));
}

// At width 480 the long title fits on one 16-point line, so the preview starts at 12 + 16 + 10 =
// 38, the separator at 94 - 1 = 93, and the picture at floor((94 - 70) / 2) = 12.
TEST_F(NewsCellTest, AWideRowShowsOneTitleLine) {
    platform::ui::Application::shared().setStatusBarOrientation(4);
    auto cell = cellShowing(item(kLongTitle, "Коротко."), 480);
    EXPECT_EQ(utils::height(*cell->titleLabel), 16);
    EXPECT_EQ(utils::top(*cell->previewLabel), 38);
    EXPECT_EQ(utils::top(*cell->separator), 93);
    EXPECT_EQ(utils::top(*cell->previewImageView), std::floor((94 - 70) / 2.0f));
    platform::ui::Application::shared().setStatusBarOrientation(1);
}

TEST_F(NewsCellTest, APictureOnDiskShowsAtOnceAndNarrowsTheTexts) {
    // The picture is written before the cell is filled, so updateWithNews finds it and shows it
    // without waiting for a callback.
    writePicture();
    auto cell = cellShowing(item());
    ASSERT_TRUE(cell->previewImageView->image());
    EXPECT_EQ(utils::right(*cell->titleLabel), utils::left(*cell->previewImageView) - 5);
    EXPECT_EQ(utils::right(*cell->previewLabel), utils::left(*cell->previewImageView) - 5);
}

TEST_F(NewsCellTest, APictureIsFilledInWhenItsDownloadArrives) {
    auto news = item();
    auto cell = cellShowing(news);
    EXPECT_FALSE(cell->previewImageView->image());
    // With no picture on disk, the cell makes itself the item's delegate so that it hears about
    // the download later.
    EXPECT_EQ(news->delegate(), cell);

    // Told before the file is there: nothing changes.
    cell->newsDidGenerateImagePreview(news);
    EXPECT_FALSE(cell->previewImageView->image());

    writePicture();
    // The callback is given nullptr here and still fills in the picture, so the cell loads the
    // picture of the item it currently shows, not the item it is passed.
    cell->newsDidGenerateImagePreview(nullptr);
    ASSERT_TRUE(cell->previewImageView->image());
    // Laid out at once: the texts end before the picture.
    EXPECT_EQ(utils::right(*cell->titleLabel), utils::left(*cell->previewImageView) - 5);
}

TEST_F(NewsCellTest, ALateDownloadOfAFormerItemFillsOnlyWhatTheCellShowsNow) {
    auto former = item();
    auto cell = cellShowing(former);
    // The new item has no preview picture, so the picture written afterwards belongs to the former
    // item only.
    auto current = News::create();
    current->setTitle(std::string("Другая новость"));
    cell->updateWithNews(current);
    writePicture();
    // The former item still names the cell as its delegate; the cell shows another item now.
    cell->newsDidGenerateImagePreview(former);
    EXPECT_FALSE(cell->previewImageView->image());
    EXPECT_EQ(cell->titleLabel->text(), "Другая новость");
}

// A table of news rows, to see the row above a highlighted one.
class Rows : public platform::ui::TableViewDataSource {
  public:
    // Three rows of 105 points take 315 of the table's 400, so all three are visible cells.
    int numberOfRowsInSection(platform::ui::TableView&, int) override { return 3; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath&) override {
        // Each row gets an empty News item, because only the separators and the background are
        // checked.
        auto cell = utils::cellFromNib<NewsCell>(table);
        cell->updateWithNews(News::create());
        return cell;
    }
};

TEST_F(NewsCellTest, AHighlightedRowShowsNoLineAtEitherEdge) {
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<platform::ui::TableView>(Rect(0, 0, 320, 400));
    table->setRowHeight(105);
    table->setDataSource(rows);
    table->reloadData();
    table->layoutIfNeeded();
    const auto cells = table->visibleCells();
    // The three rows fit within the 400-point table, so exactly three cells are laid out.
    ASSERT_EQ(cells.size(), 3u);
    auto first = std::dynamic_pointer_cast<NewsCell>(cells[0]);
    auto second = std::dynamic_pointer_cast<NewsCell>(cells[1]);
    auto third = std::dynamic_pointer_cast<NewsCell>(cells[2]);

    // Highlighting the middle row hides its own line and the line of the row above it, leaves the
    // row below alone, and greys its background to 236/255 white at full opacity.
    second->setHighlighted(true);
    EXPECT_TRUE(second->separator->isHidden());
    EXPECT_TRUE(first->separator->isHidden());
    EXPECT_FALSE(third->separator->isHidden());
    EXPECT_EQ(second->backgroundView()->backgroundColor(),
              platform::graphics::Color::fromWhite(236.0f / 255.0f, 1));

    // Unhighlighting brings both lines back and makes the background clear again.
    second->setHighlighted(false);
    EXPECT_FALSE(second->separator->isHidden());
    EXPECT_FALSE(first->separator->isHidden());
    EXPECT_EQ(second->backgroundView()->backgroundColor(), platform::graphics::Color::clear());

    // The first row has no row above it: only its own line goes.
    first->setHighlighted(true);
    EXPECT_TRUE(first->separator->isHidden());
    EXPECT_FALSE(second->separator->isHidden());
}

}  // namespace
}  // namespace kalvani
