#pragma once

#include <memory>
#include <vector>

#include "community/popups/base_popup_view.h"
#include "community/sharing/article_sharer.h"
#include "community/sharing/article_sharing_button.h"
#include "platform/foundation/notification_observation.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"

namespace kalvani {

class News;

// The owner of a sharing popup (the popup tells it nothing).
class ArticleSharingViewDelegate {
  public:
    virtual ~ArticleSharingViewDelegate() = default;
};

// The sharing popup of an article: a panel sliding up over the lower part of the screen with a
// right-aligned row of service buttons, each showing whether the user is connected to its
// service. A phone shows the main services and a show-more button that slides the others in; a
// tablet shows all seven. A service tap closes the popup and shares the article; a tap or a pan
// on the background closes it. While it exists it follows the sharing kit's
// authorisation-finished notification, so that a service just connected shows its "on" picture.
class ArticleSharingView : public BasePopupView,
                           public SharingPopup,
                           public ArticleSharingButtonDelegate {
  public:
    // The open panel's top on the tablet and on the phone, by orientation, and its height.
    static constexpr float kTabletLandscapeOriginY = 683;
    static constexpr float kTabletPortraitOriginY = 925;
    static constexpr float kPhoneLandscapeOriginY = 234;
    static constexpr float kPhonePortraitOriginY = 381;
    static constexpr float kBodyHeight = 60;
    // The row: buttons 9 points below the container's top and 9 points apart; the last one 8
    // points from its right end.
    static constexpr float kButtonTop = 9.0f;
    static constexpr float kButtonGap = 9;
    static constexpr float kRowRightInset = 8;

    ArticleSharingView();
    ~ArticleSharingView() override;

    // A new popup for the news item (reports the page view "Sharing"); the caller shows it.
    // The sharing kit's forms open over the context's navigation controller.
    static std::shared_ptr<ArticleSharingView> sharingViewWithNews(const ScreenContext& context,
                                                                   std::shared_ptr<News> news);

    std::shared_ptr<ArticleSharingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ArticleSharingViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const platform::ui::ViewPtr& buttonsContainerView() const { return buttonsContainerView_; }
    void setButtonsContainerView(platform::ui::ViewPtr view) {
        buttonsContainerView_ = std::move(view);
    }
    bool allButtonsShown() const { return allButtonsShown_; }
    const std::shared_ptr<ArticleSharingButton>& showMoreButton() const { return showMoreButton_; }
    const std::shared_ptr<News>& news() const { return news_; }
    void setNews(std::shared_ptr<News> news) { news_ = std::move(news); }
    const std::shared_ptr<ArticleSharer>& sharer() const { return sharer_; }
    void setSharer(std::shared_ptr<ArticleSharer> sharer) { sharer_ = std::move(sharer); }

    // Each button's picture follows its service's connection now (the order stays).
    void authorized();

    // The row of the main services (all on a tablet), with the phone's show-more button when
    // there are others.
    void addMainButtons();
    // The other services join the row from beyond its right end and the row slides into place.
    void addAdditionalButtonsWithAnimation();
    // Right-aligned from the container's right edge less 8, from the last button to the first;
    // once all are shown the show-more button is transparent and takes no place.
    void layoutButtons();
    void layoutSubviews() override;

    std::vector<std::shared_ptr<ArticleSharingButton>> loadButtons(
        const std::vector<int>& services);
    std::vector<std::shared_ptr<ArticleSharingButton>> loadMainButtons();
    std::vector<std::shared_ptr<ArticleSharingButton>> loadAdditionalButtons();
    std::vector<std::shared_ptr<ArticleSharingButton>> loadAllButtons();

    void articleSharingButtonDidTapWithType(int service) override;
    void articleSharingButtonShowMoreDidTap() override;
    void articleSharerServicesDidChanged();

    // SharingPopup (the article page's handle) and BasePopupView.
    void show() override;
    void close() override;
    void onShow() override;
    void onClose() override;
    float bodyViewLandscapeOriginY() const override;
    float bodyViewPortraitOriginY() const override;
    float bodyViewHeight() const override;

    std::string className() const override { return "ArticleSharingView"; }

  private:
    std::weak_ptr<ArticleSharingViewDelegate> delegate_;
    platform::ui::ViewPtr buttonsContainerView_;
    bool allButtonsShown_ = false;
    std::shared_ptr<ArticleSharingButton> showMoreButton_;
    std::shared_ptr<News> news_;
    std::shared_ptr<ArticleSharer> sharer_;
    platform::NotificationObservation authorizationObservation_;
};

}  // namespace kalvani
