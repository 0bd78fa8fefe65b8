/*
 * Checks the Contacts popup. Each contact label opens a mail draft, and the review label opens the
 * store reviews URL from the bundle. The layout sizes a scroll area 30 points below the lowest
 * block with fades at the top and bottom. SetUp loads the popup from its interface file into a
 * 320×480 window below a 20-point strip and lays it out once; by then the tracker holds one
 * Contacts page view.
 */
#include "community/popups/contacts_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community/popups/popups_interface.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/layer.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/application.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using Strings = std::vector<std::string>;

class ContactsViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        registerPopupsInterfaceFiles();
        platform::services::AnalyticsTracker::install(tracker);
        // The staff list mixes spacing around commas and includes an empty entry; the expected
        // addresses below come out without surrounding spaces.
        platform::Bundle::main().setInfoValue(
            "staffMailboxes",
            "one@site.example, two@site.example,three@site.example ,, "
            "four@site.example, five@site.example");
        platform::Bundle::main().setInfoValue("appStoreReviewsUrl",
                                              "itms-apps://store.example/reviews?id=1");
        window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        contacts = utils::fromNib<ContactsView>();
        contacts->setFrame(platform::graphics::Rect(0, 20, 320, 460));
        window->addSubview(contacts);
        contacts->layoutIfNeeded();
    }

    // Taps the label where it is, scrolled into view.
    std::string tapped(const std::shared_ptr<platform::ui::Label>& label) {
        auto& application = platform::ui::Application::shared();
        // Clearing the records first means the last opened URL belongs to this tap; an empty
        // string means the tap opened nothing.
        application.clearRecords();
        // Scrolls the label's bounds, converted into the scroll view's coordinates, into view so
        // the tap lands on it wherever it lies in the content.
        contacts->scrollView->scrollRectToVisible(
            label->convertRectToView(label->bounds(), contacts->scrollView.get()),
            /*animated=*/false);
        platform::ui::TouchDriver(window).tap(*label);
        const auto urls = application.openedURLs();
        return urls.empty() ? std::string() : urls.back();
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ContactsView> contacts;
};

TEST_F(ContactsViewTest, EveryContactOpensAMailDraftToItsMailbox) {
    EXPECT_EQ(tracker->pageviews(), Strings{"Contacts"});
    // The first four show their own mailboxes; the staff's are the setting, in order.
    EXPECT_EQ(tapped(contacts->advLabel),
              SettingsPopupView::mailDraftUrl(contacts->advLabel->text()));
    EXPECT_EQ(tapped(contacts->lumbrexLabel),
              SettingsPopupView::mailDraftUrl(contacts->lumbrexLabel->text()));
    EXPECT_EQ(tapped(contacts->brastok), SettingsPopupView::mailDraftUrl("one@site.example"));
    EXPECT_EQ(tapped(contacts->treskal), SettingsPopupView::mailDraftUrl("four@site.example"));
    EXPECT_EQ(tapped(contacts->marduvin), SettingsPopupView::mailDraftUrl("five@site.example"));
    EXPECT_EQ(tapped(contacts->reviewLabel), "itms-apps://store.example/reviews?id=1");
    // The first label's mail draft uses its own text, which must contain an '@'.
    EXPECT_NE(contacts->advLabel->text().find('@'), std::string::npos);
}

TEST_F(ContactsViewTest, TheContentScrolls30PointsBelowItsLowestBlockAndFadesAtItsEdges) {
    // Puts the bottom block's lower edge at 700, so the content height becomes 700 + 30 = 730,
    // while the width stays the popup's 320.
    utils::setTop(*contacts->bottomView, 700 - utils::height(*contacts->bottomView));
    contacts->setNeedsLayout();
    contacts->layoutIfNeeded();
    EXPECT_EQ(contacts->scrollView->contentSize().height, 730);
    EXPECT_EQ(contacts->scrollView->contentSize().width, 320);
    const auto& mask = contacts->containerView->layer()->mask();
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->sublayers().size(), 3u);  // top, bottom, the opaque rest
    // The top and bottom fades are each kFadingSize high.
    EXPECT_EQ(mask->sublayers()[0]->frame().height(), ContactsView::kFadingSize);
    EXPECT_EQ(mask->sublayers()[1]->frame().height(), ContactsView::kFadingSize);
}

}  // namespace
}  // namespace kalvani
