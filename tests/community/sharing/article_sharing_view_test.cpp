/*
 * Checks the sharing popup on phone and tablet, and the share screens it leads to. The fixture
 * opens the popup through the community screens for thread 318541 and reads it back as a row of
 * labelled buttons. It also drives the app as a reader would, by tapping elements found in the
 * printed screen text. Tests cover the main row and show-more, in-place updates on authorisation
 * and rotation, and closing on a tap. Through the kit's outbox, they also check the Twitter,
 * Evernote and mail screens.
 */
#include "community/sharing/article_sharing_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "community/sharing/article_sharer.h"
#include "core/news.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/pasteboard.h"
#include "platform/services/sharing_kit.h"
#include "platform/services/sharing_kit_screens.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "reader/article/article_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using Strings = std::vector<std::string>;

// Each launch installs a fresh recording tracker, which the first test reads for the "Sharing"
// pageview.
class ArticleSharingViewTest : public testing::ScreenFixture {
  protected:
    void didStartApp() override {
        tracker = std::make_shared<platform::services::RecordingAnalyticsTracker>();
        platform::services::AnalyticsTracker::install(tracker);
    }

    // Thread 318541 fixes the shared address the tests compare against. The popup is shown and the
    // run loop drained before it is returned, so its layout is final.
    std::shared_ptr<ArticleSharingView> openPopup(const std::string& title = "Новость") {
        auto news = News::create();
        news->setThreadId(318541);
        news->setTitle(title);
        auto popup = std::dynamic_pointer_cast<ArticleSharingView>(
            communityScreens().makeSharingView(screenContext(), news));
        popup->show();
        waitIdle();
        return popup;
    }

    // The row read left to right (each button's service and state, "more" for show-more), then
    // the transparent buttons, which take no place.
    static Strings row(ArticleSharingView& popup) {
        auto buttons = popup.buttonsContainerView()->subviews();
        // Orders visible buttons before near-transparent ones, and visible ones by their left
        // edge. stable_sort keeps hidden ones in their subview order.
        std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
            const bool aHidden = a->alpha() < 0.01f, bHidden = b->alpha() < 0.01f;
            // When exactly one of the two is hidden, a goes first only if b is the hidden one.
            if (aHidden != bHidden) return bHidden;
            return a->frame().minX() < b->frame().minX();
        });
        Strings names;
        for (const auto& view : buttons) {
            auto button = std::dynamic_pointer_cast<ArticleSharingButton>(view);
            // Show-more reads "more"; any other button reads its accessibility label, such as
            // "Twitter (off)".
            std::string name =
                button->showMore() ? std::string("more") : *button->button()->accessibilityLabel();
            if (button->alpha() < 0.01f) name += " (hidden)";
            names.push_back(name);
        }
        return names;
    }

    // The button of a service in the popup's row; nullptr when it is not there.
    static std::shared_ptr<ArticleSharingButton> button(ArticleSharingView& popup, int service) {
        // Skips the show-more button, since its type is not a service.
        for (const auto& view : popup.buttonsContainerView()->subviews()) {
            auto found = std::dynamic_pointer_cast<ArticleSharingButton>(view);
            if (found && !found->showMore() && found->type() == service) return found;
        }
        return nullptr;
    }

    // Taps the element whose text begins with `text` on the screen as printed.
    void tapOn(const std::string& text) {
        // elementNumber returns 0 when no printed element starts with the text, so the message
        // prints the whole screen.
        const int number = elementNumber(text);
        ASSERT_NE(number, 0) << "no element \"" << text << "\" on\n" << screenText();
        ASSERT_TRUE(tapElement(number));
        waitIdle();
    }

    // The second article of the top news, opened by a tap on its row; its news item.
    std::shared_ptr<News> openTheSecondArticle() {
        // Tapping the headline opens the slider; the news is read from its current page, and
        // either cast failing yields nullptr.
        tapOn("Складной iPhone");
        auto slider = std::dynamic_pointer_cast<ArticleSliderViewController>(
            phoneTab(0)->topViewController());
        auto page =
            slider ? std::dynamic_pointer_cast<ArticleViewController>(slider->currentController())
                   : nullptr;
        return page ? page->news() : nullptr;
    }

    // As a reader shares the open article: "Поделиться", "Ещё" when the service is not among
    // the first, then the service.
    void shareTo(const std::string& service) {
        tapOn("Поделиться");
        // Printed elements look like "[n] Label", so "] " plus the name means the service is
        // already in the visible row; otherwise "Ещё" reveals the rest first.
        if (screenText().find("] " + service) == std::string::npos) tapOn("Ещё");
        tapOn(service);
    }

    // The navigation bar's line on the screen as printed.
    std::string barLine() {
        const std::string screen = screenText();
        const std::string section = "── navigation bar\n   ";
        const auto at = screen.find(section);
        if (at == std::string::npos) return {};
        const auto begin = at + section.size();
        // With no newline after the bar, find returns npos and substr takes the rest of the
        // screen.
        return screen.substr(begin, screen.find('\n', begin) - begin);
    }

    // Casts the window's front controller to the expected screen type, or gives nullptr when
    // another screen is in front.
    template <class Screen>
    std::shared_ptr<Screen> front() {
        return std::dynamic_pointer_cast<Screen>(
            platform::ui::ViewController::frontController(window()));
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker;
};

TEST_F(ArticleSharingViewTest, APhoneShowsTheMainServicesAndSlidesTheOthersIn) {
    launch();
    auto popup = openPopup();
    // Opening the popup logs a "Sharing" pageview as the last one.
    EXPECT_EQ(tracker->pageviews().back(), "Sharing");
    // With no accounts, only 5, 4, 6 are connected, so the phone shows those three and show-more.
    EXPECT_EQ(row(*popup),
              (Strings{"Safari (on)", "Почта (on)", "Копировать ссылку (on)", "more"}));
    // The panel spans the full 320-point phone width at the portrait origin, 60 points high.
    EXPECT_EQ(popup->bodyView()->frame(),
              platform::graphics::Rect(0, ArticleSharingView::kPhonePortraitOriginY, 320, 60));
    const std::string text = screenText();
    EXPECT_NE(text.find("Safari (on)"), std::string::npos) << text;

    // Calls the delegate method directly, as a show-more tap would.
    popup->articleSharingButtonShowMoreDidTap();
    EXPECT_TRUE(popup->allButtonsShown());
    EXPECT_EQ(row(*popup),
              (Strings{"Safari (on)", "Почта (on)", "Копировать ссылку (on)", "ВКонтакте (off)",
                       "Facebook (off)", "Twitter (off)", "Evernote (off)", "more (hidden)"}));
    // Seven buttons take 306 points and end 8 points before the row's right end.
    const auto& container = *popup->buttonsContainerView();
    // Measures the span of every button except show-more, which stays in the container while
    // hidden.
    float left = 1e9f, right = 0;
    for (const auto& view : container.subviews()) {
        if (view == popup->showMoreButton()) continue;
        left = std::min(left, utils::left(*view));
        right = std::max(right, utils::right(*view));
        EXPECT_EQ(utils::top(*view), ArticleSharingView::kButtonTop);
    }
    EXPECT_EQ(right, utils::width(container) - 8);
    // With 36-point buttons, 306 = 7×36 + 6×9, which means 9-point gaps.
    EXPECT_EQ(right - left, 306);
}

TEST_F(ArticleSharingViewTest, EveryServiceConnectedLeavesNoShowMore) {
    // Account names for 0 to 3 make all seven connected, so every service is main and no show-more
    // is needed.
    for (auto make : {ArticleSharer::sharerForType(0), ArticleSharer::sharerForType(1),
                      ArticleSharer::sharerForType(2), ArticleSharer::sharerForType(3)})
        make()->setAccountName("ivan");
    launch();
    auto popup = openPopup();
    EXPECT_FALSE(popup->showMoreButton());
    EXPECT_EQ(row(*popup).size(), 7u);
}

TEST_F(ArticleSharingViewTest, ATabletShowsAllSevenInTheTableOrder) {
    // The tablet shows every service at once in table order, even the unconnected ones, with no
    // show-more.
    restartAs(platform::DeviceFacts::tablet());
    launch();
    auto popup = openPopup();
    EXPECT_EQ(row(*popup),
              (Strings{"Safari (on)", "Почта (on)", "Копировать ссылку (on)", "ВКонтакте (off)",
                       "Facebook (off)", "Twitter (off)", "Evernote (off)"}));
    EXPECT_FALSE(popup->showMoreButton());
    EXPECT_EQ(utils::top(*popup->bodyView()), ArticleSharingView::kTabletPortraitOriginY);
}

TEST_F(ArticleSharingViewTest, AnAuthorisationWhileOpenSwitchesPicturesInPlace) {
    launch();
    auto popup = openPopup();
    popup->articleSharingButtonShowMoreDidTap();
    // The account is set first, then the kit's notification is posted. Only Twitter flips to
    // "(on)", the order stays the same, and show-more stays hidden.
    platform::services::TwitterSharer().setAccountName("ivan");
    platform::NotificationCenter::defaultCenter().post(
        platform::services::SharingKit::kAuthorizationDidFinishNotification);
    EXPECT_EQ(row(*popup),
              (Strings{"Safari (on)", "Почта (on)", "Копировать ссылку (on)", "ВКонтакте (off)",
                       "Facebook (off)", "Twitter (on)", "Evernote (off)", "more (hidden)"}));
}

TEST_F(ArticleSharingViewTest, AServiceTapClosesThePopupAndShares) {
    launch();
    // An overlay is put up before the popup opens, to check that showing the popup hides it.
    platform::ui::StatusOverlay::currentOverlay()->showCompleted("Сохранено!");
    auto popup = openPopup();
    EXPECT_FALSE(platform::ui::StatusOverlay::currentOverlay()->isShowing());  // hidden on show

    // Index 2 relies on the phone's main order 5, 4, 6 in subview order; the ASSERT below stops
    // the test if that changes.
    auto copy = std::dynamic_pointer_cast<ArticleSharingButton>(
        popup->buttonsContainerView()->subviews()[2]);
    ASSERT_EQ(copy->type(), SharingServiceCopyLink);
    touch().tap(*copy->button());
    // Waits out the slide animation, after which the popup must have left its superview.
    wait(BasePopupView::kSlideDuration);
    EXPECT_FALSE(popup->superview());
    EXPECT_EQ(platform::services::Pasteboard::general().string(),
              site_.baseUrl() + "/forum/showthread.php?t=318541");
}

// A tweet's title ends in the application's signature: the form shows it whole, on as many
// lines as it takes.
TEST_F(ArticleSharingViewTest, TheShareFormShowsALongTitleWhole) {
    // A Twitter account is needed, or the tap would not reach the share form.
    platform::services::TwitterSharer().setAccountName("ivan");
    launch();
    auto popup = openPopup("Вышла iOS 27 beta 3: что нового");
    auto twitter = button(*popup, SharingServiceTwitter);
    ASSERT_TRUE(twitter);
    touch().tap(*twitter->button());
    waitIdle();
    auto form = front<platform::services::SharingFormViewController>();
    ASSERT_TRUE(form);
    const std::string title = "Вышла iOS 27 beta 3: что нового (via @Kalvani_ru)";
    // The view that shows the title: a one-line field would cut it.
    std::shared_ptr<platform::ui::TextView> shown;
    // Looks for a multi-line text view whose text is the full title with its suffix.
    for (const auto& view : form->view()->subviews()) {
        auto text = std::dynamic_pointer_cast<platform::ui::TextView>(view);
        if (text && text->text() == title) shown = text;
    }
    ASSERT_TRUE(shown) << screenText();
    const float inner = shown->bounds().width() - 16;  // the text view's insets
    const auto needed = platform::text::sizeWithFont(title, shown->font(), {inner, 1e9f},
                                                     platform::graphics::LineBreakMode::WordWrap);
    // Makes sure the title really wraps at the phone's width; otherwise the next check would prove
    // nothing.
    EXPECT_GT(needed.height, platform::text::FontMetrics::forFont(shown->font()).lineHeight)
        << "the title takes more than one line at the phone's width";
    // The view's height must hold the wrapped text plus its insets, so no line is cut off.
    EXPECT_LE(needed.height + 16, shown->bounds().height());

    form->send();
    wait(1);
    const auto outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["title"], title);
}

// Mail opens the kit's mail composer: the subject, the article as its text (no markup), and
// the recipients the reader types; the outbox gets the HTML body.
TEST_F(ArticleSharingViewTest, MailOpensTheComposerAndSendsTheArticleAsHtml) {
    launch();
    // Clears the recorded URLs, so the empty check after sending shows that mail never opened a
    // mailto address.
    platform::ui::Application::shared().clearRecords();
    auto news = News::create();
    news->setThreadId(318541);
    news->setTitle(std::string("Новость"));
    news->setText(std::string("<p>Первый абзац &amp; второй.</p>"));
    auto popup = std::dynamic_pointer_cast<ArticleSharingView>(
        communityScreens().makeSharingView(screenContext(), news));
    popup->show();
    waitIdle();
    auto mail = button(*popup, SharingServiceMail);
    ASSERT_TRUE(mail);
    touch().tap(*mail->button());
    waitIdle();

    auto composer = front<platform::services::SharingMailComposeViewController>();
    ASSERT_TRUE(composer) << screenText();
    EXPECT_EQ(composer->subjectField()->text(), "Новость");
    const std::string body = composer->bodyView()->text();
    // The composer shows decoded plain text, so "&amp;" reads as "&", and the signature appears
    // without its link markup.
    EXPECT_NE(body.find("Первый абзац & второй."), std::string::npos) << body;
    EXPECT_EQ(body.find('<'), std::string::npos) << "no markup: " << body;
    EXPECT_EQ(body.find("{"), std::string::npos) << "no style sheet: " << body;
    EXPECT_NE(body.find("Отправлено из мобильного приложения Kalvani"), std::string::npos)
        << "[" << body << "]";

    touch().tap(*composer->recipientsField());
    touch().typeText("friend@example.com");
    composer->send();
    wait(1);
    EXPECT_TRUE(platform::ui::Application::shared().openedURLs().empty()) << "no mailto address";
    const auto outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["service"], "mail");
    EXPECT_EQ(outbox[0]["subject"], "Новость");
    EXPECT_EQ(outbox[0]["recipients"], nlohmann::json::array({"friend@example.com"}));
    EXPECT_EQ(outbox[0]["body"], ArticleSharer::mailFullText(*news));
    EXPECT_EQ(outbox[0]["html"], true);
}

// A note's text is HTML: the share form shows it as a reader reads it (line breaks, the link's
// text) and sends the HTML as it came; text the reader changed goes as HTML of the same kind.
TEST_F(ArticleSharingViewTest, TheNoteFormShowsItsTextAndSendsItsHtml) {
    platform::services::EvernoteSharer().setAccountName("ivan");
    launch();
    // Uses the article from the app's own data, so the note text comes from a real news item
    // rather than a built one.
    auto news = openTheSecondArticle();
    ASSERT_TRUE(news) << screenText();
    shareTo("Evernote");
    auto form = front<platform::services::SharingFormViewController>();
    ASSERT_TRUE(form && form->textView()) << screenText();
    const std::string url = site_.baseUrl() + "/forum/showthread.php?t=318541";
    const std::string shown = form->textView()->text();
    // The two br tags before the link show as a blank line, and the link shows only as its URL.
    EXPECT_TRUE(shown.starts_with("В сети появились первые живые фотографии")) << shown;
    EXPECT_TRUE(shown.ends_with("презентации.\n\n" + url)) << shown;
    const std::string screen = screenText();
    // Checks the whole printed screen, not just the text view, so no markup or entity leaks
    // anywhere.
    for (const char* markup : {"<br", "<a ", "</a>", "&lt;"})
        EXPECT_EQ(screen.find(markup), std::string::npos) << markup << " shows on\n" << screen;

    tapOn("Отправить");
    wait(1);
    auto outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 1u);
    // Unedited text goes out exactly as evernoteFullText built it.
    EXPECT_EQ(outbox[0]["text"], *ArticleSharer::evernoteFullText(*news));

    // The reader adds a line of their own.
    shareTo("Evernote");
    form = front<platform::services::SharingFormViewController>();
    ASSERT_TRUE(form && form->textView()) << screenText();
    touch().tap(*form->textView());
    // Adds a newline and text with "<" and "&" to see how edited text is converted back to HTML.
    ASSERT_TRUE(touch().typeText("\nМнение: a<b & c"));
    tapOn("Отправить");
    wait(1);
    outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 2u);
    const std::string edited = outbox[1]["text"];
    EXPECT_TRUE(edited.starts_with("В сети появились первые живые фотографии")) << edited;
    // After an edit the link goes as bare URL text, the typed newline becomes "<br />", and "<"
    // and "&" are escaped.
    EXPECT_TRUE(edited.ends_with("презентации.<br /><br />" + url + "<br />Мнение: a&lt;b &amp; c"))
        << edited;
}

// The mail composer's "Отправить" reads disabled until an address is typed in "Кому", and
// again when what is typed there holds none.
TEST_F(ArticleSharingViewTest, MailSendsOnlyOnceARecipientIsTyped) {
    launch();
    ASSERT_TRUE(openTheSecondArticle()) << screenText();
    shareTo("Почта");
    auto composer = front<platform::services::SharingMailComposeViewController>();
    ASSERT_TRUE(composer) << screenText();
    // Printed bar lines: a bracket number marks a tappable button, and "(disabled)" marks the send
    // button while it cannot send.
    const std::string disabled = "[1] Отмена   Почта   Отправить (disabled)";
    const std::string enabled = "[1] Отмена   Почта   [2] Отправить";
    EXPECT_EQ(barLine(), disabled);

    touch().tap(*composer->recipientsField());
    const struct {
        std::string typed;
        int backspaces;
        std::string bar;
    } steps[] = {
        {" ;, ", 0, disabled}, {"friend@example.com", 0, enabled}, {"", 18, disabled},
        {"", 4, disabled},     {"a@example.com", 0, enabled},
    };
    for (const auto& step : steps) {
        if (!step.typed.empty()) {
            ASSERT_TRUE(touch().typeText(step.typed));
        }
        if (step.backspaces > 0) {
            ASSERT_TRUE(touch().pressBackspace(step.backspaces));
        }
        // Prints the field on failure, so the exact text that caused the wrong state is visible.
        EXPECT_EQ(barLine(), step.bar) << "[" << composer->recipientsField()->text() << "]";
    }
    tapOn("Отправить");
    wait(1);
    const auto outbox = platform::services::SharingKit::outboxEntries();
    ASSERT_EQ(outbox.size(), 1u);
    // Only the last address remains after the erasing, so it is the sole recipient.
    EXPECT_EQ(outbox[0]["recipients"], nlohmann::json::array({"a@example.com"}));
}

TEST_F(ArticleSharingViewTest, RotatingWhileOpenMovesThePanel) {
    launch();
    auto popup = openPopup();
    // The rotation happens while the popup is open, so the panel must move to the landscape
    // origin.
    ASSERT_TRUE(
        platform::ui::rotateInterface(window(), platform::ui::InterfaceOrientation::LandscapeLeft));
    waitIdle();
    EXPECT_EQ(utils::top(*popup->bodyView()), ArticleSharingView::kPhoneLandscapeOriginY);
    // Rotation moves the panel but keeps its body height.
    EXPECT_EQ(utils::height(*popup->bodyView()), ArticleSharingView::kBodyHeight);
}

}  // namespace
}  // namespace kalvani
