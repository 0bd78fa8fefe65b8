#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kalvani {

class AlignedLabel;
class News;

// Told when the reader taps a news item of the tablet's magazine.
class NewsItemViewDelegate {
  public:
    virtual ~NewsItemViewDelegate() = default;
    virtual void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) = 0;
};

// The cell shapes of a magazine page: columns by rows of 250 x 275 point units.
enum class NewsItemShape { OneByOne, OneByTwo, TwoByOne, TwoByTwo };

// One news item of a magazine page: its title, the author and date, the preview text and the
// preview picture. It only shows what it is given; its page's layout strategy places it, sets
// its fonts and lays out its inside. A tap anywhere on it tells the delegate.
class NewsItemView : public platform::ui::View {
  public:
    // An item with its four subviews (title, preview, picture, author, in that order), clear,
    // clipping to its bounds, with its tap recognizer.
    static std::shared_ptr<NewsItemView> create();
    NewsItemView();

    // Shows the news item: title, "user  -  date" (empty unless both are known), preview text,
    // and the preview picture when its file is there.
    void updateWithNews(std::shared_ptr<News> news);
    // Tells the delegate about the tap, with the item shown.
    void tap();

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<AlignedLabel>& previewLabel() const { return previewLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& authorLabel() const { return authorLabel_; }
    const std::shared_ptr<News>& news() const { return news_; }

    std::shared_ptr<NewsItemViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(std::weak_ptr<NewsItemViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The shape the layout gave the item last (what the screen text names it by).
    std::optional<NewsItemShape> shape() const { return shape_; }
    void setShape(NewsItemShape shape) { shape_ = shape; }
    std::optional<std::string> accessibilityValue() const override;

    std::string className() const override { return "NewsItemView"; }

  private:
    void setUp();

    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<AlignedLabel> previewLabel_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> authorLabel_;
    std::shared_ptr<News> news_;
    std::weak_ptr<NewsItemViewDelegate> delegate_;
    std::optional<NewsItemShape> shape_;
};

}  // namespace kalvani
