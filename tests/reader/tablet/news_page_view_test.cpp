/*
 * Tests a tablet news page holding eight item views in fixed slots: it shows as many as it gets
 * news for and hides the rest, passes item taps on to its own delegate, and becomes the delegate
 * of each News whose preview picture file is not there yet. When such a picture arrives through
 * newsDidGenerateImagePreview, the page lays its items out again and drops that item's
 * registration; a later update or the page's destruction drops the rest. Other tests check that
 * the grid is centred in the page's frame by shifting its bounds origin, that it follows the
 * status bar orientation, and that an unsupported number of items throws.
 */
#include "reader/tablet/news_page_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/news.h"
#include "core/post_image_extractor.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/application.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

using platform::graphics::Rect;

// Page delegate that records each tapped News in tap order.
class PageRecordingTaps : public NewsItemViewDelegate {
  public:
    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override {
        tapped.push_back(news);
    }
    std::vector<std::shared_ptr<News>> tapped;
};

class NewsPageViewTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        page_ = std::make_shared<NewsPageView>();
        page_->awakeFromNib();
        // 768 by 916 is larger than the 750 by 825 portrait grid, which the centring test relies
        // on.
        page_->setFrame(Rect(0, 0, 768, 916));
        // The delegate is set before any update, so taps on any item reach taps_.
        page_->setDelegate(taps_);
    }

    // An item whose preview picture is the file "previews/<n>.png" of the caches folder
    // (written when `present`).
    static std::shared_ptr<News> item(int n, bool present) {
        auto news = News::create();
        // Each item gets its own thread id n and a picture path containing n, so no two items
        // share a file.
        news->setThreadId(n);
        news->setTitle("Новость " + std::to_string(n));
        news->setUsername(std::string("Автор"));
        news->setTimestamp(platform::Date::now());
        news->setPreview(std::string("Анонс"));
        news->setPreviewImage("images/" + std::to_string(n) + "/preview.png");
        if (present) writePicture(*news);
        return news;
    }

    // ASSERT_TRUE inside a void helper only leaves the helper; the calling test carries on.
    static void writePicture(const News& news) {
        const auto path = *news.absolutePreviewImage();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A 4×4 bitmap, 64 bytes at four per pixel.
        const auto picture = platform::graphics::Bitmap::withPixels(
            4, 4, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(128)));
        ASSERT_TRUE(platform::FileManager::writeFileAtomically(path, picture->pngData()));
    }

    static std::vector<std::shared_ptr<News>> items(int count, bool present) {
        std::vector<std::shared_ptr<News>> list;
        for (int i = 0; i < count; ++i) list.push_back(item(i + 1, present));
        return list;
    }

    std::shared_ptr<NewsPageView> page_;
    std::shared_ptr<PageRecordingTaps> taps_ = std::make_shared<PageRecordingTaps>();
};

TEST_F(NewsPageViewTest, ShowsItsItemsAndHidesTheRestInSlotOrder) {
    const auto list = items(5, /*present=*/true);
    // Five items fill slots 0 to 4 in list order and slots 5 to 7 stay hidden; each author line is
    // built from the user and the date.
    page_->updateWithNews(list);
    ASSERT_EQ(page_->items().size(), 8u);
    for (std::size_t slot = 0; slot < 8; ++slot) {
        const auto& view = page_->items()[slot];
        EXPECT_EQ(view->isHidden(), slot >= 5) << slot;
        if (slot < 5) {
            EXPECT_EQ(view->news(), list[slot]);
            EXPECT_EQ(view->titleLabel()->text(), *list[slot]->title());
            EXPECT_EQ(view->authorLabel()->text(), "Автор  -  " + *list[slot]->date());
        }
    }
    EXPECT_EQ(page_->reuseIdentifier(), "NewsPageView");
    // A tap on the item in slot 2 reaches the page's delegate with that slot's News.
    page_->items()[2]->tap();
    ASSERT_EQ(taps_->tapped.size(), 1u);
    EXPECT_EQ(taps_->tapped[0], list[2]);
}

TEST_F(NewsPageViewTest, ItemsWaitingForTheirPictureReportToThePageUntilItShowsOthers) {
    auto waiting = items(4, /*present=*/false);
    // Only item 7 has its file written, so it is the one item the page does not wait on.
    waiting[1] = item(7, /*present=*/true);
    page_->updateWithNews(waiting);
    EXPECT_EQ(waiting[0]->delegate(), page_);
    EXPECT_EQ(waiting[1]->delegate(), nullptr);

    // Updating with other news releases every waiting item, even though none of them are in the
    // new list.
    page_->updateWithNews(items(4, /*present=*/true));
    for (const auto& news : waiting) EXPECT_EQ(news->delegate(), nullptr);

    // A page that goes away lets its items go.
    auto more = items(4, /*present=*/false);
    page_->updateWithNews(more);
    // Dropping the last reference to the page clears the registrations of the news it was still
    // waiting on.
    page_.reset();
    for (const auto& news : more) EXPECT_EQ(news->delegate(), nullptr);
}

TEST_F(NewsPageViewTest, APictureThatArrivesLaysThePageOutAgainWithIt) {
    platform::seedRandom(11);
    // With four items slot 0 is the large 2×2 cell, whose picture is 460 by 320; with no files its
    // image view starts hidden.
    auto list = items(4, /*present=*/false);
    page_->updateWithNews(list);
    const auto& large = page_->items()[0];
    EXPECT_TRUE(large->imageView()->isHidden());
    const float authorWithout = large->authorLabel()->frame().minY();

    writePicture(*list[0]);
    // The file is written first, then the page is told, and it loads the picture and lays the page
    // out again.
    page_->newsDidGenerateImagePreview(list[0]);
    EXPECT_TRUE(large->imageView()->image());
    EXPECT_FALSE(large->imageView()->isHidden());
    EXPECT_EQ(large->imageView()->frame().size.width, 460);
    // The author line moves down by the picture's 320 plus the 10-point gap.
    EXPECT_EQ(large->authorLabel()->frame().minY(), authorWithout + 320 + 10);
    // The item with its picture stops reporting; the others still wait.
    EXPECT_EQ(list[0]->delegate(), nullptr);
    EXPECT_EQ(list[1]->delegate(), page_);
}

TEST_F(NewsPageViewTest, TheGridStandsInTheMiddleAndFollowsTheOrientation) {
    page_->updateWithNews(items(8, /*present=*/true));
    // The 750 by 825 grid sits inside 768 by 916: (768 - 750) / 2 = 9, and the 91 spare points
    // vertically give 45 here.
    EXPECT_EQ(page_->bounds().origin, (platform::graphics::Point{-9, -45}));
    EXPECT_EQ(page_->items()[3]->frame(), Rect(0, 275, 250, 275));
    // On screen the grid's cells are moved by the margins.
    auto pager = std::make_shared<platform::ui::View>(Rect(0, 0, 768, 916));
    pager->addSubview(page_);
    // On screen slot 3 lands at 0 + 9 and 275 + 45 = 320.
    EXPECT_EQ(page_->items()[3]->convertRectToView(page_->items()[3]->bounds(), pager.get()),
              Rect(9, 320, 250, 275));

    platform::ui::Application::shared().setStatusBarOrientation(3);
    // In landscape the grid is 1000 by 550 inside 1024 by 660, so the offsets are 12 and 55;
    // layoutIfNeeded applies the new frame before anything is read.
    page_->setFrame(Rect(0, 0, 1024, 660));
    page_->layoutIfNeeded();
    EXPECT_EQ(page_->bounds().origin, (platform::graphics::Point{-12, -55}));
    // The eight-item landscape table puts slot 3 at the top of the fourth column and slot 7 just
    // under it.
    EXPECT_EQ(page_->items()[3]->frame(), Rect(750, 0, 250, 275));
    EXPECT_EQ(page_->items()[7]->frame(), Rect(750, 275, 250, 275));
}

TEST_F(NewsPageViewTest, AWrongNumberOfItemsIsRefused) {
    // Six items have no strategy, so the update throws.
    EXPECT_THROW(page_->updateWithNews(items(6, /*present=*/true)), platform::Exception);
}

}  // namespace
}  // namespace kalvani
