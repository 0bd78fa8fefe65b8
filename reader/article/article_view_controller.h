#pragma once

#include <memory>

#include "core/news.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/slider/slider_protocols.h"

namespace platform::ui {
class Label;
}

namespace kalvani {

// One article page. (A first form: the title and the plain text of the news item; the page
// with its web view, panels and links replaces it.)
//
// It is also the one-page data source of a slider that shows a single article (a push, a
// thread link).
class ArticleViewController : public CustomViewController,
                              public SliderItemViewController,
                              public SliderWithLoadingViewControllerDataSource {
  public:
    ArticleViewController();
    static std::shared_ptr<ArticleViewController> fromNib();

    void updateWithNews(std::shared_ptr<News> news);
    const std::shared_ptr<News>& news() const { return news_; }

    void viewDidLoad() override;

    // SliderItemViewController
    void startLoading() override {}
    void sliderItemViewControllerDidScrollWithValue(float) override {}
    bool shouldBeginSliding(platform::graphics::Point) override { return true; }
    bool isLoaded() override { return true; }
    std::shared_ptr<SliderItemViewControllerDelegate> sliderItemDelegate() const override {
        return sliderItemDelegate_.lock();
    }
    void setSliderItemDelegate(std::weak_ptr<SliderItemViewControllerDelegate> delegate) override {
        sliderItemDelegate_ = std::move(delegate);
    }

    // The single-article data source: this page, and nothing to load.
    int sliderViewControllerControllersCount() override { return 1; }
    platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(SliderViewController&,
                                                                          int) override;
    platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int) override { return nullptr; }
    void loadNextPage() override {}
    bool isNextPageAvailable() override { return false; }
    std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const override {
        return dataSourceDelegate_.lock();
    }
    void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) override {
        dataSourceDelegate_ = std::move(delegate);
    }

  private:
    void showNews();

    std::shared_ptr<News> news_;
    std::shared_ptr<platform::ui::Label> textLabel_;
    std::weak_ptr<SliderItemViewControllerDelegate> sliderItemDelegate_;
    std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> dataSourceDelegate_;
};

}  // namespace kalvani
