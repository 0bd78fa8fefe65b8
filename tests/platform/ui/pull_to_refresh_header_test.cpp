/*
 * Checks the pull-to-refresh header that sits above a table's content, driven by simulated drags
 * and by the touch driver. The owner passes its table's scroll and end-drag events to the header
 * and answers the header's questions about loading and the last update, so the header's state
 * follows what the owner reports. A pull past the threshold arms the header. Releasing there calls
 * the owner, which marks itself loading, and the header holds itself in view with a top inset
 * until the owner's finish call closes it. The last-update label is filled from the owner's date
 * when the header comes into view.
 */
#include "platform/ui/pull_to_refresh_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// A list screen's part: passes its table's scroll events to the header and answers it.
class Owner : public TableViewDataSource,
              public TableViewDelegate,
              public PullToRefreshHeaderDelegate {
  public:
    // Twenty rows give the table content to drag; cells are reused through the "cell" identifier.
    int numberOfRowsInSection(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath&) override {
        auto cell = table.dequeueReusableCellWithIdentifier("cell");
        return cell ? cell
                    : std::make_shared<TableViewCell>(TableViewCellStyle::Default,
                                                      std::string("cell"));
    }
    // The header gets no scroll events of its own, so the owner must forward both kinds; without
    // them the header never changes state.
    void scrollViewDidScroll(ScrollView& s) override {
        if (header) header->scrollViewDidScroll(s);
    }
    void scrollViewDidEndDragging(ScrollView& s, bool) override {
        if (header) header->scrollViewDidEndDragging(s);
    }

    // Marks loading at once, so the header sees an update already running the next time it asks.
    void pullToRefreshHeaderDidTriggerRefresh(PullToRefreshHeader&) override {
        ++refreshes;
        loading = true;
    }
    bool pullToRefreshHeaderIsLoading(PullToRefreshHeader&) override { return loading; }
    std::optional<Date> pullToRefreshHeaderLastUpdated(PullToRefreshHeader&) override {
        return lastUpdate;
    }

    std::shared_ptr<PullToRefreshHeader> header;
    int refreshes = 0;
    bool loading = false;
    std::optional<Date> lastUpdate;
};

class PullToRefreshHeaderTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        table->setDataSource(owner);
        table->setDelegate(owner);
        window->addSubview(table);
        // Directly above the content, as tall as the table.
        owner->header = std::make_shared<PullToRefreshHeader>(Rect(0, -480, 320, 480));
        owner->header->setDelegate(owner);
        table->addSubview(owner->header);
    }

    // Reads the status label's text, the line that changes with the state.
    std::string status() { return owner->header->statusLabel()->text(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<TableView> table;
};

TEST_F(PullToRefreshHeaderTest, RestsInTheNormalStateWithItsTexts) {
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Normal);
    EXPECT_EQ(status(), "Потяни для обновления…");
    EXPECT_EQ(owner->header->lastUpdatedLabel()->text(), "");
    EXPECT_EQ(owner->header->superview(), table);
    EXPECT_EQ(owner->header->statusLabel()->superview(), owner->header);
    // The texts sit at the bottom of the header, the part a pull shows first.
    EXPECT_GT(owner->header->statusLabel()->frame().origin.y, 400);
}

TEST_F(PullToRefreshHeaderTest, TriggersOnlyWhenReleasedPastTheThreshold) {
    struct Case {
        float pull;
        bool triggers;
    };
    // A 65-point pull stays Normal and a 66-point pull arms, so the threshold lies between the
    // two.
    const Case cases[] = {{30, false}, {65, false}, {66, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pull);
        owner->refreshes = 0;
        // Drags the content down by the pull amount, which shows as a negative y offset.
        table->simulateBeginDragging();
        table->simulateDragTo(Point{0, -c.pull});
        EXPECT_EQ(owner->header->state(),
                  c.triggers ? PullToRefreshState::Pulling : PullToRefreshState::Normal);
        EXPECT_EQ(status(), c.triggers ? "Отпусти для обновления…" : "Потяни для обновления…");
        table->simulateEndDragging();
        EXPECT_EQ(owner->refreshes, c.triggers ? 1 : 0);
        if (!c.triggers) {
            // A release without arming lets the content spring back to the top.
            EXPECT_EQ(table->contentOffset(), (Point{0, 0}));  // bounced back
            EXPECT_EQ(owner->header->state(), PullToRefreshState::Normal);
        }
        // Lets the bounce finish before the next case starts dragging.
        advance(1);
    }
    // The triggering pull: loading, held in view by a 60-point inset.
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Loading);
    EXPECT_EQ(status(), "Загрузка…");
    EXPECT_TRUE(owner->header->activityIndicator()->isAnimating());
    // The loading inset is 60 points, less than the 66-point trigger, and the offset rests at -60
    // so the header stays visible.
    EXPECT_EQ(table->contentInset().top, 60);
    EXPECT_EQ(table->contentOffset(), (Point{0, -60}));
}

TEST_F(PullToRefreshHeaderTest, PullingBackBeforeReleaseDisarms) {
    table->simulateBeginDragging();
    table->simulateDragTo(Point{0, -100});
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Pulling);
    // Returning to 40 points, under the threshold, disarms the header before the release.
    table->simulateDragTo(Point{0, -40});
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Normal);
    table->simulateEndDragging();
    EXPECT_EQ(owner->refreshes, 0);
}

TEST_F(PullToRefreshHeaderTest, ThroughTheTouchDriver) {
    TouchDriver driver(window);
    // The finger moves from y 100 to y 200, a 100-point pull past the threshold, then lifts.
    driver.pan(Point{160, 100}, {{Point{160, 140}, Point{}}, {Point{160, 200}, Point{}}});
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Loading);
}

TEST_F(PullToRefreshHeaderTest, NoSecondRefreshWhileLoading) {
    // While the owner reports loading, a pull past the threshold neither triggers nor arms.
    owner->loading = true;  // an update runs already
    table->simulateScrollTo(Point{0, -100});
    EXPECT_EQ(owner->refreshes, 0);
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Normal);

    owner->loading = false;
    table->simulateScrollTo(Point{0, -100});
    EXPECT_EQ(owner->refreshes, 1);
    // While loading, a second pull does not trigger again, and the inset stays at 60.
    table->simulateScrollTo(Point{0, -100});
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_EQ(table->contentInset().top, 60);
}

TEST_F(PullToRefreshHeaderTest, ANewLastUpdateShowsOnceThePullBringsTheHeaderIntoView) {
    // The label pointer is taken before the date is set; the check after the pull shows the header
    // writes into that same label.
    const auto label = owner->header->lastUpdatedLabel();  // as a screen reads it, not asked
    owner->lastUpdate = Date::fromSeconds(1'700'000'000);
    // Tells the header to read the owner's new date; the text is checked only after a 30-point
    // pull brings the bottom of the header into view.
    owner->header->refreshLastUpdatedDate();
    table->simulateBeginDragging();
    table->simulateDragTo(Point{0, -30});
    EXPECT_EQ(label->text(),
              "Обновлялись: " + formatShortDateTime(Date::fromSeconds(1'700'000'000)));
    table->simulateEndDragging();
}

TEST_F(PullToRefreshHeaderTest, ALastUpdateKnownBeforeThePlacingShowsWithThePull) {
    // As a list makes its header: the delegate first, then the table.
    owner->lastUpdate = Date::fromSeconds(1'700'000'000);
    // The header gets its delegate before it is placed in the table, so any date it reads when
    // placed already comes from the owner.
    auto header = std::make_shared<PullToRefreshHeader>(Rect(0, -480, 320, 480));
    header->setDelegate(owner);
    // The old header leaves the table, so only the new one receives the forwarded scroll events.
    owner->header->removeFromSuperview();
    owner->header = header;
    table->addSubview(header);
    // Collects the text of every label directly under the header, so the check does not depend on
    // which label holds the date.
    const auto texts = [&header] {
        std::vector<std::string> all;
        for (const auto& view : header->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view)) all.push_back(label->text());
        return all;
    };
    const std::string line =
        "Обновлялись: " + formatShortDateTime(Date::fromSeconds(1'700'000'000));
    // The date line must be absent before the pull.
    const auto hidden = texts();
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), line), 0);  // not written while hidden
    table->simulateBeginDragging();
    table->simulateDragTo(Point{0, -30});
    const auto shown = texts();
    // After a 30-point pull, the line appears in exactly one label.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), line), 1);
    table->simulateEndDragging();
}

TEST_F(PullToRefreshHeaderTest, FinishedLoadingClosesAndShowsTheLastUpdate) {
    // A single scroll past the threshold brings the header to Loading.
    table->simulateScrollTo(Point{0, -100});
    ASSERT_EQ(owner->header->state(), PullToRefreshState::Loading);

    owner->loading = false;
    owner->lastUpdate = Date::fromSeconds(1'700'000'000);
    // Called after the owner clears its loading flag and sets a date, so the header reads both
    // when it closes.
    owner->header->scrollViewDataSourceDidFinishLoading(*table);
    EXPECT_EQ(owner->header->state(), PullToRefreshState::Normal);
    EXPECT_EQ(status(), "Потяни для обновления…");
    EXPECT_FALSE(owner->header->activityIndicator()->isAnimating());
    // Closing removes the inset and returns the content to the top.
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(owner->header->lastUpdatedLabel()->text(),
              "Обновлялись: " + formatShortDateTime(Date::fromSeconds(1'700'000'000)));

    // And it can be pulled again.
    table->simulateScrollTo(Point{0, -100});
    // The second refresh shows the header went back to a state that can trigger again.
    EXPECT_EQ(owner->refreshes, 2);
}

}  // namespace
}  // namespace platform::ui
