/*
 * Screen-level tests of the news lists against a demo site: the top list's rows, picture
 * downloads, the all-news list paging through its loading row, pull to refresh, the offline
 * warning, ill-formed text in a title, row taps that open the article slider, and the slider data
 * source methods. pagesAsked turns the site's recorded get_news requests into "forum/top/page"
 * strings, so tests can compare the order of requests exactly. The fixture reaches each tab's root
 * list through phoneTab, scrolls a table to its end and lets the app settle, and counts loading
 * rows and visible alerts. Each test launches the app first and waits for idle before it checks
 * results that depend on network replies.
 */
#include "reader/news_list/news_view_controller.h"

#include <algorithm>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/local_model.h"
#include "core/news.h"
#include "core/synchronizer.h"
#include "platform/foundation/exception.h"
#include "platform/services/network_status.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/news_list/all_news_view_controller.h"
#include "reader/news_list/news_cell.h"
#include "reader/news_list/news_loading_cell.h"
#include "reader/news_list/top_news_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::ui::IndexPath;

// The news source pages the site was asked for: "forum/top/page" for each request.
std::vector<std::string> pagesAsked(const demo::DemoSite& site) {
    // The patterns are static, so they are compiled once for every call.
    static const std::regex forum("forumid=(\\d+)"), top("show_on_index=(\\d)"),
        page("pagenumber=(\\d+)");
    std::vector<std::string> pages;
    for (const auto& request : site.requests("/forum/app/get_news.php")) {
        std::smatch f, t, p;
        // A request that lacks any of the three parameters is left out rather than recorded with a
        // gap.
        if (!std::regex_search(request.query, f, forum) ||
            !std::regex_search(request.query, t, top) || !std::regex_search(request.query, p, page))
            continue;
        // For example, forumid=42, show_on_index=0 and pagenumber=3 give "42/0/3".
        pages.push_back(f[1].str() + "/" + t[1].str() + "/" + p[1].str());
    }
    return pages;
}

// A slider delegate that counts the list's reports.
class CountingSliderDelegate : public SliderWithLoadingViewControllerDataSourceDelegate {
  public:
    // Counts each report that the list loaded another page.
    void sliderWithLoadingViewControllerDataSourceDidLoadNextPage() override { ++reports; }
    int reports = 0;
};

class NewsViewControllerTest : public testing::ScreenFixture {
  protected:
    template <class List>
    std::shared_ptr<List> list(int index) {
        // The list is the first controller on the tab's navigation stack; the cast yields null if
        // it is not of the requested type.
        return std::dynamic_pointer_cast<List>(phoneTab(index)->viewControllers().front());
    }
    std::shared_ptr<TopNewsViewController> top() { return list<TopNewsViewController>(0); }

    // Scrolls the list's table to its end and lets the application settle.
    void scrollToEnd(NewsViewController& screen) {
        auto& table = *screen.tableView();
        table.layoutIfNeeded();
        // The offset is clamped to 0, so a table whose content is shorter than its bounds is not
        // scrolled to a negative offset.
        table.simulateScrollTo(
            {0, std::max(0.0f, table.contentSize().height - table.bounds().height())});
        table.layoutIfNeeded();
        // Waiting for idle lets any page load started by the revealed loading row finish before
        // the caller checks.
        waitIdle();
    }
    static bool showsLoadingRow(NewsViewController& screen) {
        for (const auto& cell : screen.tableView()->visibleCells())
            if (std::dynamic_pointer_cast<NewsLoadingCell>(cell)) return true;
        return false;
    }
    static int alertCount() {
        return static_cast<int>(platform::ui::AlertView::visibleAlerts().size());
    }
};

TEST_F(NewsViewControllerTest, TheTopListShowsTheSitesTopNews) {
    launch();
    auto screen = top();
    ASSERT_TRUE(screen);
    // The site has 12 top threads, and the top source may load further pages.
    EXPECT_EQ(screen->news().size(), 12u);
    // 12 items plus one loading row make 13 rows.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 13);
    EXPECT_EQ(screen->tableView()->alpha(), 1);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->tableView()->separatorStyle(),
              platform::ui::TableViewCellSeparatorStyle::None);
    const auto first = std::dynamic_pointer_cast<NewsCell>(
        screen->tableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel->text(), screen->news()[0]->title().value_or(""));
    // Rows take the 105-point NewsCell height of the starting orientation.
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(IndexPath{0, 0}).height(), 105);
    // Screen text prints each row after a bracketed number, so "] " followed by the first title
    // finds the first row.
    EXPECT_NE(screenText().find("] " + screen->news()[0]->title().value_or("?")), std::string::npos)
        << screenText();
}

TEST_F(NewsViewControllerTest, PreviewPicturesAreFilledInAfterTheirDownload) {
    launch();
    auto screen = top();
    auto first = std::dynamic_pointer_cast<NewsCell>(
        screen->tableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_TRUE(first);
    // The update downloads the pictures after the lists were filled; the items look again a
    // second after each batch.
    EXPECT_FALSE(first->previewImageView->image());
    // Before the download, the screen text shows the 70 by 70 placeholder.
    EXPECT_NE(screenText().find("[no image 70x70]"), std::string::npos);
    // One and a half seconds covers the one-second recheck after a batch.
    wait(1.5);
    EXPECT_TRUE(first->previewImageView->image());
    EXPECT_LT(utils::right(*first->titleLabel), utils::left(*first->previewImageView));
    EXPECT_EQ(screenText().find("[no image 70x70]"), std::string::npos) << screenText();
}

TEST_F(NewsViewControllerTest, TheLoadingRowLoadsPagesUntilTheSourceEnds) {
    launch();
    auto screen = list<AllNewsViewController>(1);
    phoneTabs()->setSelectedIndex(1);
    waitIdle();
    // The first pages: 25 news and 10 Cydia posts.
    EXPECT_EQ(screen->news().size(), 35u);
    // Only the requests made by the scrolls below are counted.
    site_.resetRequests();
    // At most ten scrolls, so a list that never stops loading still ends the loop.
    for (int scroll = 0; scroll < 10 && screen->canLoadMore(); ++scroll) scrollToEnd(*screen);
    // Pages 1 to 5 of both sources, Cydia first, then nothing more.
    const std::vector<std::string> expected = {"42/0/1", "2/0/1",  "42/0/2", "2/0/2",  "42/0/3",
                                               "2/0/3",  "42/0/4", "2/0/4",  "42/0/5", "2/0/5"};
    EXPECT_EQ(pagesAsked(site_), expected);
    EXPECT_FALSE(screen->canLoadMore());
    // Pages 0 to 5 give six pages from each source: 6 * 25 + 6 * 10 = 210 items, and 210 rows
    // means no loading row once both sources have ended.
    EXPECT_EQ(screen->news().size(), 6u * 25 + 6u * 10);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 210);
    scrollToEnd(*screen);
    EXPECT_FALSE(showsLoadingRow(*screen));
    EXPECT_EQ(alertCount(), 0);
}

TEST_F(NewsViewControllerTest, WhileAPageLoadsTheLastRowSaysSo) {
    launch();
    auto screen = top();
    // Only the next get_news request is delayed by 300 ms, so the loading row can be seen while it
    // is in flight.
    site_.setFault("/forum/app/get_news.php",
                   demo::Fault().withDelay(std::chrono::milliseconds(300)).onlyTimes(1));
    auto& table = *screen->tableView();
    // Scrolls without waiting, so the checks run while the delayed request is still pending.
    table.simulateScrollTo({0, table.contentSize().height - table.bounds().height()});
    table.layoutIfNeeded();
    EXPECT_TRUE(showsLoadingRow(*screen));
    EXPECT_TRUE(Synchronizer::shared()->updating());
    EXPECT_TRUE(
        std::regex_search(screenText(), std::regex("\\[\\d+\\] \\(loading…\\) · Загрузка…\\n")))
        << screenText();
    // Lets the delayed request finish before the fixture is torn down.
    waitIdle();
}

TEST_F(NewsViewControllerTest, PullingTheListDownRefreshesIt) {
    launch();
    auto screen = top();
    auto& table = *screen->tableView();
    const auto before = Synchronizer::shared()->lastUpdate();
    site_.resetRequests();
    // Waits 60 seconds after the last update, so the refresh's timestamp can be shown to be at
    // least 59 seconds later.
    wait(60);
    table.simulateBeginDragging();
    // Dragging 80 points past the top puts the header into Pulling; releasing it then starts
    // Loading and an update.
    table.simulateDragTo({0, -80});
    EXPECT_EQ(screen->refreshHeaderView()->state(), platform::ui::PullToRefreshState::Pulling);
    table.simulateEndDragging();
    EXPECT_EQ(screen->refreshHeaderView()->state(), platform::ui::PullToRefreshState::Loading);
    EXPECT_TRUE(Synchronizer::shared()->updating());
    waitIdle();
    EXPECT_EQ(screen->refreshHeaderView()->state(), platform::ui::PullToRefreshState::Normal);
    // Once the header is back to Normal, the inset it used while loading is removed.
    EXPECT_EQ(table.contentInset().top, 0);
    // The top page first; the news and Cydia pages leave together while it is stored.
    auto asked = pagesAsked(site_);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "2/1/0");
    // Only the two later entries are sorted, because their order is not fixed, while the top page
    // "2/1/0" must come first.
    std::sort(asked.begin() + 1, asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"2/1/0", "2/0/0", "42/0/0"}));
    ASSERT_TRUE(before && Synchronizer::shared()->lastUpdate());
    EXPECT_GT(Synchronizer::shared()->lastUpdate()->timeIntervalSince(*before), 59);
}

TEST_F(NewsViewControllerTest, AListThatCanGetNothingWarnsOnceAndThenShowsAnEmptyTable) {
    // Going offline before launch makes every request fail from the first update.
    platform::services::NetworkStatus::set(platform::services::NetworkKind::Offline);
    launch();
    auto screen = top();
    // Offline, every page fails: the loading row asked for the pages up to the last one, then
    // the list could load no more and warned.
    EXPECT_TRUE(screen->news().empty());
    EXPECT_FALSE(screen->canLoadMore());
    ASSERT_EQ(alertCount(), 1);
    const auto alert = platform::ui::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), "Ошибка");
    EXPECT_EQ(alert->message(), "Не смогли загрузить новости. Попробуйте обновить позднее.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "ОК");
    // The list records that it has warned, which is what stops a second alert below.
    EXPECT_TRUE(screen->alertAboutConnectionShown());
    // The spinner gives way to the empty table.
    EXPECT_EQ(screen->tableView()->alpha(), 1);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);

    // Dismisses the only alert before the next update, so any alert counted afterwards would be a
    // new one.
    alert->tapButtonAtIndex(0);
    waitIdle();
    // Another failed update finds the warning shown already.
    Synchronizer::shared()->update();
    waitIdle();
    // No alert appears after the second failed update.
    EXPECT_EQ(alertCount(), 0);
}

// A site may send a post whose title it took in an older encoding: the page keeps all its posts,
// and that title shows U+FFFD for each ill-formed piece (an overlong "/" is two, an encoded
// surrogate three, a cut sequence one, each windows-1251 letter one).
TEST_F(NewsViewControllerTest, APostWithBytesThatAreNotUtf8KeepsItsPage) {
    // Only requests with show_on_index=1, the top page, get the ill-formed text; the other pages
    // arrive intact.
    site_.setFault("/forum/app/get_news.php",
                   demo::Fault(demo::FaultKind::IllFormedText).onlyParam("show_on_index", "1"));
    launch();
    auto screen = top();
    ASSERT_TRUE(screen);
    EXPECT_EQ(alertCount(), 0);
    EXPECT_EQ(screen->news().size(), 12u);
    // The expected start of the first title after each ill-formed piece has been replaced.
    const std::string repaired = "�� ��� � � ������ ";
    ASSERT_FALSE(screen->news().empty());
    // rfind with position 0 returns 0 only when the title begins with the expected text.
    EXPECT_EQ(screen->news()[0]->title().value_or("").rfind(repaired, 0), 0u)
        << screen->news()[0]->title().value_or("(none)");
    EXPECT_NE(screenText().find("] " + repaired), std::string::npos) << screenText();
}

TEST_F(NewsViewControllerTest, AnEmptyListThatMayStillLoadShowsTheSpinner) {
    launch();
    auto screen = list<AllNewsViewController>(1);
    // Loads the view first, then a prefix that matches no item empties the list while it can still
    // load, so the table is hidden behind the spinner and no warning is shown.
    screen->view();
    screen->setPrefix(std::string("Нет такого"));
    screen->reloadData();
    EXPECT_EQ(screen->tableView()->alpha(), 0);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_FALSE(screen->alertAboutConnectionShown());
}

TEST_F(NewsViewControllerTest, ARowTapPushesTheSliderOnThatRow) {
    launch();
    auto screen = top();
    // IndexPath::forRow(1, 0) is the second row of the first section.
    touch().tap(*screen->tableView()->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
    waitIdle();
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(phoneTab(0)->topViewController());
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->currentControllerIndex(), 1);
    // The slider pages through the list's items, starting at the tapped index.
    EXPECT_EQ(slider->dataSource(), screen);
    auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
    ASSERT_TRUE(page);
    // The page works on a copy of the row's item.
    EXPECT_NE(page->news(), screen->news()[1]);
    EXPECT_EQ(page->news()->threadId(), screen->news()[1]->threadId());

    // Back on the list, the tapped row is no longer selected.
    phoneTab(0)->popViewControllerAnimated(/*animated=*/true);
    waitIdle();
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
}

TEST_F(NewsViewControllerTest, TappingTheLoadingRowOpensNothing) {
    launch();
    auto screen = top();
    auto& table = *screen->tableView();
    // The loading row sits one past the last item, at the index equal to the item count.
    const int loadingRow = static_cast<int>(screen->news().size());
    ASSERT_EQ(table.numberOfRowsInSection(0), loadingRow + 1);
    // Calls the selection method directly; nothing is pushed, so the stack keeps only the list.
    screen->didSelectRowAtIndexPath(table, IndexPath::forRow(loadingRow, 0));
    waitIdle();
    EXPECT_EQ(phoneTab(0)->viewControllers().size(), 1u);
}

TEST_F(NewsViewControllerTest, ServesTheSliderItsPagesAndTellsItAboutNewOnes) {
    launch();
    auto screen = top();
    auto slider = std::make_shared<CountingSliderDelegate>();
    screen->setDelegate(slider);
    // The slider sees the 12 items only, not the loading row.
    EXPECT_EQ(screen->sliderViewControllerControllersCount(), 12);
    EXPECT_EQ(screen->isNextPageAvailable(), screen->canLoadMore());

    site_.resetRequests();
    screen->loadNextPage();
    waitIdle();
    // On the top list the next page is page 1 of forum 2 with show_on_index=1.
    EXPECT_EQ(pagesAsked(site_), (std::vector<std::string>{"2/1/1"}));
    EXPECT_GE(slider->reports, 1);
}

TEST_F(NewsViewControllerTest, ABareListIsAbstract) {
    launch();
    // A plain NewsViewController has no source, so both postsArray and currentSource throw
    // platform::Exception named "error" with the reason "abstract method".
    NewsViewController bare(screenContext());
    // The unary + turns each captureless lambda into a function pointer, so both entries of the
    // initializer list share one type.
    for (const auto& call : {+[](NewsViewController& list) { list.postsArray(); },
                             +[](NewsViewController& list) { list.currentSource(); }}) {
        try {
            call(bare);
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.name(), "error");
            EXPECT_EQ(error.reason(), "abstract method");
        }
    }
}

}  // namespace
}  // namespace kalvani
