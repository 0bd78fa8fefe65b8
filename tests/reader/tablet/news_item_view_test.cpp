/*
 * Tests that a news item view fills its title, preview and author labels from a News object, shows
 * the preview picture only once its file exists on disk, and passes taps to its delegate. Each
 * test builds the News first, hands it over through updateWithNews, then reads back labels, the
 * image view, the subview order and accessibility values.
 */
#include "reader/tablet/news_item_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/news.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/bitmap.h"
#include "tests/support/core/app_fixture.h"
#include "widgets/aligned_label.h"

namespace kalvani {
namespace {

// Delegate that keeps every tapped News in tap order, so a test can check both how many taps
// arrived and which item each one carried.
class RecordingTaps : public NewsItemViewDelegate {
  public:
    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override {
        tapped.push_back(news);
    }
    std::vector<std::shared_ptr<News>> tapped;
};

class NewsItemViewTest : public testing::AppFixture {};

TEST_F(NewsItemViewTest, TheAuthorLineNeedsBothTheUserAndTheDate) {
    struct Case {
        std::optional<std::string> user;
        bool dated;
        bool expectLine;
    };
    // Only the first case has both a user name and a timestamp; a missing user, a missing date or
    // both leave the author label empty rather than half filled.
    const Case cases[] = {
        {"Иван", true, true},
        {std::nullopt, true, false},
        {"Иван", false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        auto news = News::create();
        news->setUsername(c.user);
        if (c.dated) news->setTimestamp(platform::Date{1700000000});
        auto view = NewsItemView::create();
        view->updateWithNews(news);
        // The expected line is the user, two spaces, a dash, two spaces and the formatted date;
        // date() is dereferenced only when expectLine is true, which happens only in the dated
        // case.
        EXPECT_EQ(view->authorLabel()->text(),
                  c.expectLine ? "Иван  -  " + *news->date() : std::string());
    }
}

TEST_F(NewsItemViewTest, ShowsTheItemAndItsPictureOnlyWhenTheFileIsThere) {
    auto news = News::create();
    news->setTitle(std::string("Заголовок"));
    news->setPreview(std::string("Анонс новости"));
    news->setPreviewImage(std::string("images/5/preview.png"));
    auto view = NewsItemView::create();
    view->updateWithNews(news);
    EXPECT_EQ(view->titleLabel()->text(), "Заголовок");
    EXPECT_EQ(view->previewLabel()->text(), "Анонс новости");
    // The preview path is set but nothing has been written there yet, so this first update finds
    // no file and leaves the image view empty.
    EXPECT_EQ(view->imageView()->image(), nullptr);

    const auto path = *news->absolutePreviewImage();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // 24 bytes fill the 3×2 bitmap at four bytes per pixel; the PNG written from it must come back
    // at the same 3×2 size.
    const auto picture = platform::graphics::Bitmap::withPixels(
        3, 2, std::vector<std::uint8_t>(24, static_cast<std::uint8_t>(90)));
    ASSERT_TRUE(platform::FileManager::writeFileAtomically(path, picture->pngData()));
    // The same News is passed again so that the view looks for the picture now that the file
    // exists.
    view->updateWithNews(news);
    ASSERT_TRUE(view->imageView()->image());
    EXPECT_EQ(view->imageView()->image()->size(), (platform::graphics::Size{3, 2}));

    // Four views in the order title, preview, picture, author; the item clips them.
    const auto& subviews = view->subviews();
    ASSERT_EQ(subviews.size(), 4u);
    EXPECT_EQ(subviews[0], view->titleLabel());
    EXPECT_EQ(subviews[1], view->previewLabel());
    EXPECT_EQ(subviews[2], view->imageView());
    EXPECT_EQ(subviews[3], view->authorLabel());
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->previewLabel()->verticalAlignment(), AlignedLabel::Top);
    EXPECT_EQ(view->authorLabel()->numberOfLines(), 2);
}

TEST_F(NewsItemViewTest, ATapTellsTheDelegateAboutTheItem) {
    auto taps = std::make_shared<RecordingTaps>();
    auto news = News::create();
    auto view = NewsItemView::create();
    view->setDelegate(taps);
    view->updateWithNews(news);
    ASSERT_EQ(view->gestureRecognizers().size(), 1u);
    view->tap();
    ASSERT_EQ(taps->tapped.size(), 1u);
    EXPECT_EQ(taps->tapped[0], news);
    // No shape has been set yet, so the accessibility value is empty; setting TwoByOne then gives
    // the text "2×1".
    EXPECT_FALSE(view->accessibilityValue());
    view->setShape(NewsItemShape::TwoByOne);
    EXPECT_EQ(view->accessibilityValue(), "2×1");
}

}  // namespace
}  // namespace kalvani
