#include "community/comments/comments_view_controller.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "community/comments/comments_manager.h"
#include "core/news.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/user_info.h"
#include "platform/graphics/color.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/load_more_footer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/touch_driver.h"
#include "reader/article/article_view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/slider/article_slider_view_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::ui::IndexPath;
using platform::ui::InterfaceOrientation;

constexpr const char* kPanelForum = "/forum/app/request.php";
constexpr std::int64_t kPanelBusyThread = 318541;   // 45 comments: pages of 19, 20 and 6
constexpr std::int64_t kPanelEmptyThread = 318497;  // the head post only

// A screen that hosts the comments panel as the article page does: the panel's view fills it,
// it hears the panel, passes rotations on, and hands the panel the application's context.
class PanelHost : public platform::ui::ViewController, public CommentsViewControllerDelegate {
  public:
    explicit PanelHost(ScreenContext context) : context_(std::move(context)) {}
    void viewDidLoad() override {
        panel = communityScreens().makeCommentsPanel(
            context_, std::weak_ptr<CommentsViewControllerDelegate>(
                          std::static_pointer_cast<PanelHost>(shared_from_this())));
        const auto& panelView = panel->viewController()->view();
        panelView->setFrame(view()->bounds());
        view()->addSubview(panelView);
    }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) override { return true; }
    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration) override {
        ViewController::willRotateToInterfaceOrientation(orientation, duration);
        panel->viewController()->willRotateToInterfaceOrientation(orientation, duration);
    }
    void commentsViewControllerDidScrollWithOffset(float offset) override {
        offsets.push_back(offset);
    }
    void commentsViewControllerOpenCommentWithText(const std::string& text) override {
        texts.push_back(text);
    }

    std::shared_ptr<CommentsPanel> panel;
    std::vector<float> offsets;
    std::vector<std::string> texts;

  private:
    ScreenContext context_;
};

class CommentsViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        tracker_ = std::make_shared<platform::services::RecordingAnalyticsTracker>();
        launch();
        platform::services::AnalyticsTracker::install(tracker_);
    }

    // Opens the comments of a thread on a screen of their own.
    CommentsViewController& open(std::int64_t threadId) {
        host_ = std::make_shared<PanelHost>(screenContext());
        appDelegate()->navigationController()->pushViewController(host_, /*animated=*/false);
        waitIdle();
        host_->panel->prepareWithThreadId(threadId);
        waitIdle();
        return panel();
    }
    CommentsViewController& panel() {
        return dynamic_cast<CommentsViewController&>(*host_->panel->viewController());
    }
    platform::ui::TableView& table() { return *panel().tableView(); }
    int rows() { return table().numberOfRowsInSection(0); }
    // Scrolls the list to its end, where the loading row (if any) comes into view.
    void scrollToEnd() {
        table().simulateScrollTo(table().maximumContentOffset());
        waitIdle();
    }
    std::vector<std::string> pagesRequested() const {
        std::vector<std::string> pages;
        for (const auto& record : site_.requests(kPanelForum))
            if (record.param("cmd") == "get_thread") pages.push_back(*record.param("pagenumber"));
        return pages;
    }

    std::shared_ptr<PanelHost> host_;
    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker_;
};

TEST_F(CommentsViewControllerTest,
       PagesLoadAsTheLoadingRowComesIntoViewUntilTheFooterOffersAReload) {
    auto& comments = open(kPanelBusyThread);
    EXPECT_EQ(comments.comments().size(), 19u);
    EXPECT_EQ(rows(), 20) << "the comments and the loading row";
    EXPECT_EQ(table().alpha(), 1);
    EXPECT_FALSE(comments.activityIndicator()->isAnimating());
    EXPECT_FALSE(comments.pullToRefreshManager()->isViewVisible());
    EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(19, 0)).height(), 44);

    for (size_t expected : {39u, 45u, 45u}) {
        scrollToEnd();
        EXPECT_EQ(comments.comments().size(), expected);
    }
    EXPECT_EQ(rows(), 45) << "no loading row once a page came back empty";
    EXPECT_TRUE(comments.pullToRefreshManager()->isViewVisible());
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2", "3", "4"}));

    // Heights were measured at the phone's width, one per comment.
    ASSERT_EQ(comments.cellHeights().size(), 45u);
    for (const auto& [indexPath, height] : comments.cellHeights()) {
        EXPECT_GT(height, 15) << indexPath.toString();
        EXPECT_EQ(table().rectForRowAtIndexPath(indexPath).height(), height);
    }
}

TEST_F(CommentsViewControllerTest, AThreadWithoutCommentsShowsTheFooterAfterItsEmptySecondPage) {
    auto& comments = open(kPanelEmptyThread);
    EXPECT_TRUE(comments.comments().empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(pagesRequested(), (std::vector<std::string>{"1", "2"}))
        << "the loading row was asked for at once";
    EXPECT_TRUE(comments.pullToRefreshManager()->isViewVisible());
}

TEST_F(CommentsViewControllerTest, PullingPastTheEndReloadsTheLastPageAndScrollsToTheNewComment) {
    auto& comments = open(kPanelBusyThread);
    for (int page = 0; page < 3; ++page) scrollToEnd();
    ASSERT_EQ(comments.comments().size(), 45u);

    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    ASSERT_FALSE(
        Server().sendMessage("Новый комментарий", static_cast<std::uint64_t>(kPanelBusyThread)));

    // The reader pulls the list up past its end by more than the footer and lets go.
    table().simulateDrag(Point{0, CommentsViewController::kFooterViewHeight + 20});
    waitIdle();
    // Page 3 again, with the new comment; its records bring the loading row back, which is
    // in view at once and asks for page 4, empty as before.
    const auto pages = pagesRequested();
    EXPECT_EQ(std::vector<std::string>(pages.end() - 2, pages.end()),
              (std::vector<std::string>{"3", "4"}));
    ASSERT_EQ(comments.comments().size(), 46u);
    EXPECT_EQ(comments.comments().back()->username(), "demo");
    EXPECT_EQ(rows(), 46);
    EXPECT_TRUE(comments.pullToRefreshManager()->isViewVisible());

    table().setContentOffset({0, 0});
    wait(0.3);
    EXPECT_FLOAT_EQ(table().contentOffset().y,
                    table().contentSize().height - table().bounds().height());
}

// A page that arrives adds cells for its own rows only; a reload of the last page makes new
// cells for that page's fresh records and keeps the ones in front of it.
TEST_F(CommentsViewControllerTest, PagesKeepTheCellsOfRowsShownAndAReloadRemakesTheLastPage) {
    auto& comments = open(kPanelBusyThread);
    auto cells = [&comments] {
        std::vector<const void*> result;
        for (const auto& [indexPath, cell] : comments.cellCache()) result.push_back(cell.get());
        return result;
    };
    const auto firstPage = cells();
    ASSERT_EQ(firstPage.size(), 19u);
    scrollToEnd();
    scrollToEnd();
    const auto threePages = cells();
    ASSERT_EQ(threePages.size(), 45u);
    EXPECT_TRUE(std::equal(firstPage.begin(), firstPage.end(), threePages.begin()));
    EXPECT_EQ(std::set<const void*>(threePages.begin(), threePages.end()).size(), 45u);
    scrollToEnd();  // page 4 is empty
    ASSERT_TRUE(comments.pullToRefreshManager()->isViewVisible());

    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    ASSERT_FALSE(Server().sendMessage("Ответ после третьей страницы",
                                      static_cast<std::uint64_t>(kPanelBusyThread)));
    table().simulateDrag(Point{0, CommentsViewController::kFooterViewHeight + 20});
    waitIdle();
    const auto reloaded = cells();
    ASSERT_EQ(reloaded.size(), 46u);
    EXPECT_TRUE(std::equal(threePages.begin(), threePages.begin() + 39, reloaded.begin()))
        << "pages 1 and 2 keep their cells";
    for (std::size_t row = 39; row < 45; ++row)
        EXPECT_NE(reloaded[row], threePages[row]) << "row " << row << " shows a fresh record";

    // Every row has a height, measured for its own record, and the table uses it.
    ASSERT_EQ(comments.cellHeights().size(), 46u);
    for (const auto& [indexPath, height] : comments.cellHeights())
        EXPECT_EQ(table().rectForRowAtIndexPath(indexPath).height(), height);
    table().setContentOffset({0, table().maximumContentOffset().y});
    waitIdle();
    EXPECT_NE(screenText().find("Ответ после третьей страницы"), std::string::npos) << screenText();
}

// Animations here take their whole time, as on the real clock: the fade-in that brings the
// reloaded rows ends 0.5 s after the reload, later than the 0.3 s the scroll to the end waits.
// The scroll still lands on the new comment, once the table shows it.
TEST_F(CommentsViewControllerTest, TheScrollToTheEndWaitsForTheReloadedRows) {
    auto& comments = open(kPanelBusyThread);
    for (int page = 0; page < 3; ++page) scrollToEnd();
    ASSERT_EQ(comments.comments().size(), 45u);
    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    ASSERT_FALSE(
        Server().sendMessage("Новый комментарий", static_cast<std::uint64_t>(kPanelBusyThread)));

    table().simulateDrag(Point{0, CommentsViewController::kFooterViewHeight + 20});
    // The page comes back (real time); no animation is finished early.
    ASSERT_TRUE(testing::pump([&] { return comments.comments().size() == 46u; }, 30));
    EXPECT_EQ(rows(), 45) << "the rows wait for the fade-in";

    const IndexPath reply = IndexPath::forRow(45, 0);
    // The whole row, not a row that only touches the bottom edge.
    auto replyInView = [&] {
        const auto row = table().rectForRowAtIndexPath(reply);
        const float top = table().contentOffset().y;
        return row.height() > 0 && row.origin.y >= top &&
               row.origin.y + row.height() <= top + table().bounds().height();
    };
    // Time moves in small steps while the next page (empty) may load in the background.
    bool shown = false;
    for (int step = 0; step < 300 && !shown; ++step) {
        advance(0.1);
        shown = testing::pump(replyInView, 0.1);
    }
    EXPECT_TRUE(shown) << screenText();
    EXPECT_EQ(comments.comments().back()->username(), "demo");
}

TEST_F(CommentsViewControllerTest, ReloadWhilePagesArePendingAndASecondPrepareDoNothing) {
    auto& comments = open(kPanelBusyThread);
    site_.resetRequests();
    comments.reloadLastPage();
    comments.prepareWithThreadId(kPanelBusyThread);
    waitIdle();
    EXPECT_TRUE(pagesRequested().empty());
    EXPECT_EQ(comments.comments().size(), 19u);
}

TEST_F(CommentsViewControllerTest, RowsAlternateWhiteAndLightGrey) {
    auto& comments = open(kPanelBusyThread);
    for (int row = 0; row < 4; ++row) {
        const auto cell = comments.cellAtIndexPath(IndexPath::forRow(row, 0));
        EXPECT_EQ(cell->styledTextContentView()->backgroundColor(),
                  row % 2 ? platform::graphics::Color::fromWhite(0.95f)
                          : platform::graphics::Color::white())
            << row;
        EXPECT_EQ(table().cellForRowAtIndexPath(IndexPath::forRow(row, 0)), cell)
            << "the table shows the cached cell";
    }
}

TEST_F(CommentsViewControllerTest, ScrollingTellsTheHostAtTheTopAndHidesShownActions) {
    auto& comments = open(kPanelBusyThread);
    host_->offsets.clear();
    host_->panel->reportScrollPosition();
    EXPECT_EQ(host_->offsets, (std::vector<float>{0}));

    table().simulateDrag(Point{0, -50});
    ASSERT_FALSE(host_->offsets.empty());
    EXPECT_FLOAT_EQ(*std::min_element(host_->offsets.begin(), host_->offsets.end()), -50)
        << "pulled down past the top";
    waitIdle();
    host_->offsets.clear();
    table().simulateScrollTo({0, 200});
    waitIdle();
    EXPECT_TRUE(host_->offsets.empty()) << "nothing below the top";

    const auto cells = table().visibleCells();
    ASSERT_GE(cells.size(), 2u);
    const auto cell = cells[1];
    const auto frame = cell->convertRectToView(cell->bounds(), nullptr);
    touch().swipe(Point{frame.midX(), frame.midY()}, platform::ui::SwipeDirection::Left);
    waitIdle();
    ASSERT_TRUE(comments.actionsShown());
    table().simulateScrollTo({0, 100});
    waitIdle();
    EXPECT_FALSE(comments.actionsShown());
}

TEST_F(CommentsViewControllerTest, AnswerAndQuoteHandTheStartTextToTheHost) {
    auto& comments = open(kPanelBusyThread);
    const auto comment = comments.comments()[2];
    for (bool quote : {false, true}) {
        auto cell = std::dynamic_pointer_cast<CommentCell>(
            table().cellForRowAtIndexPath(IndexPath::forRow(2, 0)));
        ASSERT_NE(cell, nullptr);
        const auto frame = cell->convertRectToView(cell->bounds(), nullptr);
        touch().swipe(Point{frame.midX(), frame.midY()}, platform::ui::SwipeDirection::Left);
        waitIdle();
        ASSERT_TRUE(cell->actionsShown());
        touch().tap(quote ? *cell->quoteButton() : *cell->answerButton());
        waitIdle();
    }
    ASSERT_EQ(host_->texts.size(), 2u);
    EXPECT_EQ(host_->texts[0], CommentsManager::answerTextForComment(*comment));
    EXPECT_EQ(host_->texts[1], CommentsManager::quoteTextForComment(*comment));
    using Event = platform::services::RecordingAnalyticsTracker::Event;
    EXPECT_EQ(tracker_->events(), (std::vector<Event>{{"Comment", "Answer", "Comment", 0},
                                                      {"Comment", "Quote", "Comment", 0}}));
}

TEST_F(CommentsViewControllerTest, RotationMeasuresTheCommentsAtTheNewWidth) {
    auto& comments = open(kPanelBusyThread);
    const auto portrait = comments.cellHeights();
    comments.willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight, 0.3);
    const auto landscape = comments.cellHeights();
    ASSERT_EQ(landscape.size(), portrait.size());
    float tallerBefore = 0, tallerAfter = 0;
    for (const auto& [indexPath, height] : portrait) {
        tallerBefore += height;
        tallerAfter += landscape.at(indexPath);
        const auto& text = comments.cellAtIndexPath(indexPath)->styledTextContentView();
        EXPECT_EQ(text->bounds().width(), 480);
    }
    EXPECT_LT(tallerAfter, tallerBefore) << "wider rows need fewer lines";
}

TEST_F(CommentsViewControllerTest, TheScreenPrintsEachCommentWithItsQuotesSmileysAndLinks) {
    open(kPanelBusyThread);
    const std::string text = screenText();
    // One element per comment: the author's line, then the text under it; quotes marked,
    // smileys by name.
    EXPECT_NE(text.find("] table, rows 1–"), std::string::npos) << text;
    EXPECT_NE(text.find("] iMaxim\u00a0\u00a0-\u00a0\u00a0"), std::string::npos) << text;
    EXPECT_NE(text.find("\n         Цитата от iMaxim:\n         │ Складной"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[image icon_lol 13x13]"), std::string::npos) << text;

    // Links further down are numbered where they show, and a number taps them.
    std::string link;
    for (float y = 0; y < table().contentSize().height && link.empty(); y += 200) {
        table().setContentOffset({0, y});
        const auto snapshot = screen();
        for (const auto& element : snapshot.elements) {
            auto view = element.view.lock();
            if (view && !std::dynamic_pointer_cast<platform::ui::TableViewCell>(view) &&
                !std::dynamic_pointer_cast<platform::ui::ScrollView>(view) &&
                view->isDescendantOfView(&table()) && !view->gestureRecognizers().empty()) {
                link = "[" + std::to_string(element.number) + "] ";
                ASSERT_NE(snapshot.text.find(link), std::string::npos);
                ASSERT_TRUE(tapElement(element.number));
                break;
            }
        }
    }
    ASSERT_FALSE(link.empty()) << "the thread's comments hold links";
    EXPECT_EQ(platform::ui::AlertView::visibleAlerts().size() +
                  appDelegate()->navigationController()->viewControllers().size(),
              3u)
        << "the tapped link either asks before leaving or opens its thread";
}

TEST_F(CommentsViewControllerTest, LinksGoThroughTheArticlePagesRouter) {
    auto& comments = open(kPanelBusyThread);
    scrollToEnd();  // the second page holds the link to another site
    auto navigation = appDelegate()->navigationController();
    // Taps the link (its first line) of the first comment whose text holds `address`.
    auto tapLinkOf = [&](const std::string& address) {
        const auto& list = comments.comments();
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& comment) {
            return comment->text().value_or("").find(address) != std::string::npos;
        });
        ASSERT_NE(found, list.end()) << address;
        const auto indexPath = IndexPath::forRow(static_cast<int>(found - list.begin()), 0);
        table().scrollToRowAtIndexPath(indexPath, platform::ui::TableViewScrollPosition::Middle,
                                       /*animated=*/false);
        waitIdle();
        const auto& cell = comments.cellAtIndexPath(indexPath);
        cell->layoutIfNeeded();
        const auto& links = cell->styledTextContentView()->linkViews();
        ASSERT_FALSE(links.empty()) << address;
        touch().tap(*links.front());
        waitIdle();
    };

    tapLinkOf("https://www.example.org/fold-teardown");
    const auto alerts = platform::ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u) << "another site: asked before leaving";
    EXPECT_EQ(alerts.front()->title(), "Открыть в Safari?");
    EXPECT_EQ(alerts.front()->message(), "https://www.example.org/fold-teardown");
    alerts.front()->tapButtonAtIndex(0);
    waitIdle();
    EXPECT_EQ(navigation->topViewController(), host_);

    tapLinkOf("/forum/showthread.php?t=318528");
    EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().empty());
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(navigation->topViewController());
    ASSERT_NE(slider, nullptr) << "a forum thread opens as an article";
    auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->dataSource());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->news(), nullptr);
    EXPECT_EQ(page->news()->threadId(), std::optional<std::int64_t>(318528));
    EXPECT_EQ(page->context().root(), std::static_pointer_cast<Navigator>(appDelegate()))
        << "the panel hands its context on to the page it opens";
}

// ---- on the article page ----------------------------------------------------------------------

class CommentsOnArticleTest : public CommentsViewControllerTest {
  protected:
    // The first comment row in view and its top against the top of the view.
    using InView = std::pair<std::string, float>;

    static CommentsViewController& panelOf(ArticleViewController& page) {
        return dynamic_cast<CommentsViewController&>(*page.commentsController()->viewController());
    }
    static InView firstInView(CommentsViewController& comments) {
        auto& list = *comments.tableView();
        const float top = list.contentOffset().y;
        for (const auto& indexPath : list.indexPathsForRowsInRect(list.bounds())) {
            const auto rect = list.rectForRowAtIndexPath(indexPath);
            const auto comment = comments.commentAtIndexPath(indexPath);
            if (comment && rect.maxY() > top)
                return {comment->postId().value_or(""), rect.minY() - top};
        }
        return {"", 0};
    }
    // The screen's line of the comments table.
    std::string tableLine() {
        const std::string text = screenText();
        const auto at = text.find("table, rows");
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }
};

// An update rebuilds the article page: its comments panel shows the same comments in view, where
// they were, from the start (no spinner, no fade-in), and a comment posted meanwhile comes in
// below them.
TEST_F(CommentsOnArticleTest, AnUpdateKeepsTheCommentsInViewAndAddsNewOnesBelow) {
    constexpr std::int64_t kEightComments = 318544;
    wait(2);
    const std::string text = screenText();
    const auto row = text.find("] Презентация Apple");
    ASSERT_NE(row, std::string::npos) << text;
    ASSERT_TRUE(tapElement(std::stoi(text.substr(text.rfind('[', row) + 1))));
    waitIdle();
    wait(1);
    auto page = articlePageInFront();
    ASSERT_TRUE(page);
    // Past the article's end the comments come in front; the reader scrolls them a little.
    page->articleView()->webView()->scrollView()->simulateDrag(Point{0, 2000});
    wait(1.1);
    ASSERT_FALSE(page->articleView()->commentsHidden());
    panelOf(*page).tableView()->simulateDrag(Point{0, 55});
    waitIdle();
    const std::string before = tableLine();
    ASSERT_EQ(before, "table, rows 2–8 of 8, offset 55");
    const InView inView = firstInView(panelOf(*page));
    ASSERT_EQ(panelOf(*page).comments()[1]->postId(), inView.first);

    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    ASSERT_FALSE(Server().sendMessage("Ждём вечера", static_cast<std::uint64_t>(kEightComments)));
    wait(301);
    enterBackground();
    becomeActive();
    ASSERT_TRUE(testing::pump([&] { return articlePageInFront() != page; }));
    auto rebuilt = articlePageInFront();
    ASSERT_TRUE(rebuilt);
    auto& comments = panelOf(*rebuilt);
    EXPECT_EQ(comments.tableView()->alpha(), 1);
    EXPECT_EQ(firstInView(comments), inView);
    EXPECT_EQ(tableLine(), before);

    // The phone's update reports twice (after the top news, then at its end): each report
    // builds the page anew.
    waitIdle();
    wait(1);
    rebuilt = articlePageInFront();
    ASSERT_TRUE(rebuilt);
    auto& fresh = panelOf(*rebuilt);
    EXPECT_EQ(firstInView(fresh), inView);
    ASSERT_EQ(fresh.comments().size(), 9u);
    EXPECT_EQ(fresh.comments().back()->username(), "demo");
    EXPECT_EQ(tableLine().rfind("table, rows 2–", 0), 0u) << tableLine();
}

}  // namespace
}  // namespace kalvani
