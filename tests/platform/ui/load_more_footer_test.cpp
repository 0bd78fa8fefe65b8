/*
 * Tests LoadMoreFooter, a view under a table's last row that asks its client to load more. This
 * happens when the table is dragged past its end by more than the footer's height and released.
 * FooterPanel serves as the table's data source, delegate and footer client, and it forwards the
 * scroll and drag-end callbacks to the footer, so the footer sees only movement the table reports.
 * While loading, the footer stays visible through a bottom content inset, which
 * tableViewReloadFinished gives back.
 */
#include "platform/ui/load_more_footer.h"

#include <gtest/gtest.h>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// A comments panel's part: rows of 44 points, the footer told of scrolls and releases.
class FooterPanel : public TableViewDataSource,
                    public TableViewDelegate,
                    public LoadMoreFooterClient {
  public:
    // rows can be changed between reloads to grow or shrink the content.
    int numberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return std::make_shared<TableViewCell>();
    }
    void scrollViewDidScroll(ScrollView&) override {
        if (footer) footer->tableViewScrolled();
    }
    void scrollViewDidEndDragging(ScrollView&, bool) override {
        if (footer) footer->tableViewReleased();
    }
    void loadMoreFooterReloadTable(LoadMoreFooter&) override { ++reloads; }

    int rows = 20;
    int reloads = 0;
    // Held here so a test can destroy the footer by resetting it.
    std::unique_ptr<LoadMoreFooter> footer;
};

class LoadMoreFooterTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        table->setDataSource(panel);
        table->setDelegate(panel);
        window->addSubview(table);
        table->reloadData();
        // Created once the table has its 20 rows. The 60 is the footer height, which is also the
        // distance past the end that a release must exceed.
        panel->footer = std::make_unique<LoadMoreFooter>(table, 60, panel);
    }

    LoadMoreFooter& footer() { return *panel->footer; }
    float end() { return table->maximumContentOffset().y; }  // 880 - 480 = 400 with 20 rows

    std::shared_ptr<Window> window;
    std::shared_ptr<FooterPanel> panel = std::make_shared<FooterPanel>();
    std::shared_ptr<TableView> table;
};

TEST_F(LoadMoreFooterTest, ItsViewSitsBelowTheLastRow) {
    EXPECT_EQ(footer().view()->superview(), table);
    EXPECT_EQ(footer().view()->frame(), Rect(0, 880, 320, 60));
    EXPECT_EQ(footer().statusLabel()->text(), "Потяните, чтобы загрузить ещё");
    EXPECT_TRUE(footer().isViewVisible());
}

TEST_F(LoadMoreFooterTest, ReleasePastTheViewHeightAsksTheClientOnce) {
    struct Case {
        float past;
        bool reloads;
    };
    // Releasing 30 or 60 points past the end leaves the footer idle. At 61 points, beyond the
    // 60-point height, it is armed while dragging and starts the request on release.
    const Case cases[] = {{30, false}, {60, false}, {61, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.past);
        table->simulateBeginDragging();
        table->simulateDragTo(Point{0, end() + c.past});
        EXPECT_EQ(footer().state(),
                  c.reloads ? LoadMoreFooterState::Armed : LoadMoreFooterState::Idle);
        table->simulateEndDragging();
        EXPECT_EQ(panel->reloads, c.reloads ? 1 : 0);
        advance(1);
    }
    // Loading: the view stays in sight below the content.
    EXPECT_EQ(footer().state(), LoadMoreFooterState::Loading);
    EXPECT_EQ(footer().statusLabel()->text(), "Загрузка…");
    EXPECT_TRUE(footer().activityIndicator()->isAnimating());
    // The 60-point bottom inset keeps the footer in view, and the offset rests at the end, 400,
    // plus 60, giving 460.
    EXPECT_EQ(table->contentInset().bottom, 60);
    EXPECT_EQ(table->contentOffset(), (Point{0, 460}));

    // No second request while it loads.
    table->simulateScrollTo(Point{0, 600});
    EXPECT_EQ(panel->reloads, 1);
}

TEST_F(LoadMoreFooterTest, ReloadFinishedGivesTheInsetBackAndMovesTheView) {
    // Scrolling 80 points past the end is enough on its own to trigger the request.
    table->simulateScrollTo(Point{0, end() + 80});
    ASSERT_EQ(panel->reloads, 1);
    panel->rows = 25;
    table->reloadData();
    footer().tableViewReloadFinished();
    EXPECT_EQ(footer().state(), LoadMoreFooterState::Idle);
    EXPECT_EQ(table->contentInset().bottom, 0);
    // With 25 rows the view moves down to 25 * 44 = 1100.
    EXPECT_EQ(footer().view()->frame().origin.y, 25 * 44);
    EXPECT_FALSE(footer().activityIndicator()->isAnimating());
}

TEST_F(LoadMoreFooterTest, AHiddenFooterDoesNothing) {
    // While the footer is hidden, an overscroll of 100 points neither arms it nor calls the
    // client.
    footer().setViewVisible(false);
    table->simulateScrollTo(Point{0, end() + 100});
    EXPECT_EQ(panel->reloads, 0);
    EXPECT_EQ(footer().state(), LoadMoreFooterState::Idle);
    footer().setViewVisible(true);
    table->simulateScrollTo(Point{0, end() + 100});
    EXPECT_EQ(panel->reloads, 1);
}

TEST_F(LoadMoreFooterTest, ShortContentCountsFromTheTop) {
    panel->rows = 3;
    table->reloadData();
    footer().relocateView();
    // Three rows give content 132 points high, shorter than the 480-point table, so the view sits
    // at 132. Scrolling to 61 counts from the top and exceeds the 60-point threshold.
    EXPECT_EQ(footer().view()->frame().origin.y, 132);
    table->simulateScrollTo(Point{0, 61});
    EXPECT_EQ(panel->reloads, 1);
}

TEST_F(LoadMoreFooterTest, GoingAwayTakesTheViewAlong) {
    auto view = footer().view();
    table->simulateScrollTo(Point{0, end() + 80});
    // Destroying the footer while it loads removes its view from the table and gives back the
    // inset.
    panel->footer.reset();
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(table->contentInset().bottom, 0);
}

}  // namespace
}  // namespace platform::ui
