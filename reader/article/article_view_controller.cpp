#include "reader/article/article_view_controller.h"

#include "platform/graphics/font.h"
#include "platform/text/html_utils.h"
#include "platform/ui/label.h"

namespace kalvani {

ArticleViewController::ArticleViewController() = default;

std::shared_ptr<ArticleViewController> ArticleViewController::fromNib() {
    return std::make_shared<ArticleViewController>();
}

void ArticleViewController::updateWithNews(std::shared_ptr<News> news) {
    news_ = std::move(news);
    setTitle(news_ ? news_->title() : std::nullopt);
    if (isViewLoaded()) showNews();
}

void ArticleViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    textLabel_ = std::make_shared<platform::ui::Label>(view()->bounds().insetBy(10, 10));
    textLabel_->setNumberOfLines(0);
    textLabel_->setFont(platform::graphics::Font::systemFont(14));
    textLabel_->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                    platform::ui::Autoresizing::FlexibleHeight);
    view()->addSubview(textLabel_);
    showNews();
}

platform::ui::ViewControllerPtr ArticleViewController::sliderViewControllerControllerAtIndex(
    SliderViewController&, int) {
    return shared_from_this();
}

void ArticleViewController::showNews() {
    if (!textLabel_) return;
    std::string text;
    if (news_ && news_->text()) text = platform::text::htmlToPlainText(*news_->text());
    textLabel_->setText(text);
}

}  // namespace kalvani
