/*
 * Shows one news item as a title, a preview, an image and an author-and-date line, and reports
 * taps with the item to its delegate. create makes the view and then calls setUp, which adds the
 * subviews and the tap recognizer. setUp needs shared_from_this, so it cannot run in the
 * constructor. updateWithNews can run again on a reused view and resets every field, leaving each
 * one empty for a null item. The accessibility value names the item's shape.
 */
#include "reader/tablet/news_item_view.h"

#include "core/news.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "widgets/aligned_label.h"

namespace kalvani {

namespace {

using platform::graphics::Color;

// Between the author and the date.
constexpr const char* kAuthorDateSeparator = "  -  ";
// The author line holds the name and the date, wrapped at most once.
constexpr int kAuthorLines = 2;

const char* shapeName(NewsItemShape shape) {
    switch (shape) {
        case NewsItemShape::OneByOne:
            return "1×1";
        case NewsItemShape::OneByTwo:
            return "1×2";
        case NewsItemShape::TwoByOne:
            return "2×1";
        case NewsItemShape::TwoByTwo:
            return "2×2";
    }
    // Reached only for a value outside the enum's four cases.
    return "";
}

}  // namespace

std::shared_ptr<NewsItemView> NewsItemView::create() {
    auto item = std::make_shared<NewsItemView>();
    item->setUp();
    return item;
}

NewsItemView::NewsItemView()
    : titleLabel_(std::make_shared<platform::ui::Label>()),
      previewLabel_(std::make_shared<AlignedLabel>()),
      imageView_(std::make_shared<platform::ui::ImageView>()),
      authorLabel_(std::make_shared<platform::ui::Label>()) {
    // No background colour, and subviews are clipped to the item's bounds.
    setBackgroundColor(std::nullopt);
    setClipsToBounds(true);

    titleLabel_->setNumberOfLines(0);
    titleLabel_->setBackgroundColor(std::nullopt);

    previewLabel_->setVerticalAlignment(AlignedLabel::Top);
    previewLabel_->setNumberOfLines(0);
    previewLabel_->setBackgroundColor(std::nullopt);

    imageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);

    authorLabel_->setTextColor(Color::lightGray());
    authorLabel_->setBackgroundColor(std::nullopt);
    authorLabel_->setNumberOfLines(kAuthorLines);
}

void NewsItemView::setUp() {
    addSubview(titleLabel_);
    addSubview(previewLabel_);
    addSubview(imageView_);
    addSubview(authorLabel_);
    auto recognizer = std::make_shared<platform::ui::TapGestureRecognizer>();
    // The action holds the view weakly, so the recognizer does not keep the view alive, and a tap
    // after the view is gone does nothing.
    std::weak_ptr<NewsItemView> weak = std::static_pointer_cast<NewsItemView>(shared_from_this());
    recognizer->addAction([weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->tap();
    });
    addGestureRecognizer(recognizer);
}

void NewsItemView::updateWithNews(std::shared_ptr<News> news) {
    news_ = std::move(news);
    const auto user = news_ ? news_->username() : std::nullopt;
    const auto date = news_ ? news_->date() : std::nullopt;
    titleLabel_->setText(news_ ? news_->title().value_or("") : "");
    // The line is filled only when both name and date exist. If either is missing, the line is
    // left empty.
    authorLabel_->setText(user && date ? *user + kAuthorDateSeparator + *date : "");
    previewLabel_->setText(news_ ? news_->preview().value_or("") : "");
    // An image not yet loaded clears the view, so a reused view does not keep the previous item's
    // image.
    if (news_ && news_->previewImageLoaded()) {
        imageView_->setImage(
            platform::graphics::Bitmap::imageWithContentsOfFile(*news_->absolutePreviewImage()));
    } else {
        imageView_->setImage(nullptr);
    }
}

void NewsItemView::tap() {
    // Passes on the item last given to updateWithNews.
    if (auto delegate = delegate_.lock()) delegate->newsItemViewDidTapAtNews(news_);
}

std::optional<std::string> NewsItemView::accessibilityValue() const {
    // There is no value until a shape is set.
    if (!shape_) return std::nullopt;
    return std::string(shapeName(*shape_));
}

}  // namespace kalvani
