/*
 * Checks the Agreement popup. It reports its page view when loaded, and its "more" action opens
 * the full agreement page under the site's base URL. Its layout sizes the scroll content to the
 * text plus equal margins above and below, and masks the container with a top fade as tall as that
 * margin.
 */
#include "community/popups/agreement_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community/popups/popups_interface.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/layer.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/application.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using Strings = std::vector<std::string>;

class AgreementViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        registerPopupsInterfaceFiles();
        platform::services::AnalyticsTracker::install(tracker);
        platform::Bundle::main().setInfoValue("siteBaseUrl", "http://site.example");
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
};

TEST_F(AgreementViewTest, ReportsItsPageViewAndLinksToTheFullAgreement) {
    auto agreement = utils::fromNib<AgreementView>();
    ASSERT_TRUE(agreement);
    EXPECT_EQ(tracker->pageviews(), Strings{"Agreement"});
    agreement->more();
    EXPECT_EQ(platform::ui::Application::shared().openedURLs(),
              Strings{"http://site.example/index.php?pageid=soglashenie"});
}

TEST_F(AgreementViewTest, TheTextScrollsWithItsMarginBelowAndFadesByThatMargin) {
    auto agreement = utils::fromNib<AgreementView>();
    // A text 500 points high, 10 points from the top.
    std::string text;
    // Grows the text one sentence at a time, refitting the label's height, until it is at least
    // 500 points high; the exact height depends on how the font wraps.
    while (true) {
        text += "Строка соглашения, длинная настолько, чтобы переноситься. ";
        agreement->agreementLabel->setText(text);
        utils::heightToFit(*agreement->agreementLabel);
        if (utils::height(*agreement->agreementLabel) >= 500) break;
    }
    const float height = utils::height(*agreement->agreementLabel);
    utils::setTop(*agreement->agreementLabel, 10);
    // The next layout pass reads the label's new top and height.
    agreement->setNeedsLayout();
    agreement->layoutIfNeeded();
    // The content height is the text plus its 10-point top margin repeated below: height + 10 +
    // 10.
    EXPECT_EQ(agreement->scrollView->contentSize().height, height + 20);
    EXPECT_EQ(agreement->scrollView->contentSize().width, utils::width(*agreement));
    const auto& mask = agreement->containerView->layer()->mask();
    ASSERT_TRUE(mask);
    // The mask has three sublayers; the first, the top fade, is as tall as the 10-point margin.
    ASSERT_EQ(mask->sublayers().size(), 3u);
    EXPECT_EQ(mask->sublayers()[0]->frame().height(), 10);
}

}  // namespace
}  // namespace kalvani
