#pragma once

// The article tests' reader: the application launched against the demo site, community panels
// that record what the article page asks of them, and the road into an article page.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/news.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "reader/article/article_view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/slider/article_slider_view_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani::testing {

// What the article page asked of the community screens.
struct CommunityCalls {
    std::vector<std::int64_t> prepared;
    int reloads = 0;
    int cancels = 0;
    int reports = 0;
    std::vector<std::pair<std::int64_t, std::string>> composers;
    // The delegate each composer was opened with (what it tells when its comment was sent).
    std::vector<std::weak_ptr<CommentViewControllerDelegate>> composerDelegates;
    int sharesShown = 0;
    int sharesClosed = 0;
};

// A comments panel of an empty table that reports its scrolls at or above the top to the page,
// as the comments panel does.
class RecordingCommentsPanel : public CommentsPanel {
  public:
    RecordingCommentsPanel(std::shared_ptr<CommunityCalls> calls,
                           std::weak_ptr<CommentsViewControllerDelegate> delegate)
        : calls_(std::move(calls)),
          controller_(std::make_shared<platform::ui::ViewController>()),
          forwarder_(std::make_shared<Forwarder>()) {
        const auto& view = controller_->view();
        table_ = std::make_shared<platform::ui::TableView>(view->bounds());
        table_->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                    platform::ui::Autoresizing::FlexibleHeight);
        view->addSubview(table_);
        forwarder_->delegate = std::move(delegate);
        table_->setDelegate(forwarder_);
    }
    platform::ui::ViewControllerPtr viewController() override { return controller_; }
    void prepareWithThreadId(std::int64_t threadId) override {
        calls_->prepared.push_back(threadId);
    }
    void reloadLastPage() override { ++calls_->reloads; }
    void cancel() override { ++calls_->cancels; }
    void reportScrollPosition() override { ++calls_->reports; }

    const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }

  private:
    struct Forwarder : platform::ui::TableViewDelegate {
        void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override {
            const float offset = scrollView.contentOffset().y;
            if (auto page = delegate.lock(); page && offset <= 0)
                page->commentsViewControllerDidScrollWithOffset(offset);
        }
        std::weak_ptr<CommentsViewControllerDelegate> delegate;
    };

    std::shared_ptr<CommunityCalls> calls_;
    platform::ui::ViewControllerPtr controller_;
    std::shared_ptr<platform::ui::TableView> table_;
    std::shared_ptr<Forwarder> forwarder_;
};

class RecordingSharingPopup : public SharingPopup {
  public:
    explicit RecordingSharingPopup(std::shared_ptr<CommunityCalls> calls)
        : calls_(std::move(calls)) {}
    void show() override { ++calls_->sharesShown; }
    void close() override { ++calls_->sharesClosed; }

  private:
    std::shared_ptr<CommunityCalls> calls_;
};

class ArticleFixture : public ScreenFixture {
  protected:
    // A stored top thread with two images and a link to 318544 (prefix "iOS").
    static constexpr std::int64_t kStoredThread = 318541;
    // A stored top thread without a prefix.
    static constexpr std::int64_t kNoPrefixThread = 318544;

    void SetUp() override {
        appOptions().cloudFolder = container_.path() + "/cloud";
        ScreenFixture::SetUp();
        saved_ = communityScreens();
        CommunityScreens fakes;
        auto calls = community;
        fakes.makeCommentsPanel = [calls, this](
                                      const ScreenContext&,
                                      std::weak_ptr<CommentsViewControllerDelegate> delegate) {
            auto panel = std::make_shared<RecordingCommentsPanel>(calls, std::move(delegate));
            panels.push_back(panel);
            return panel;
        };
        fakes.showCommentComposer = [calls](const ScreenContext&, platform::ui::ViewControllerPtr,
                                            std::weak_ptr<CommentViewControllerDelegate> delegate,
                                            std::int64_t threadId, std::string text) {
            calls->composers.emplace_back(threadId, std::move(text));
            calls->composerDelegates.push_back(std::move(delegate));
        };
        fakes.makeSharingView = [calls](const ScreenContext&, std::shared_ptr<News>) {
            return std::make_shared<RecordingSharingPopup>(calls);
        };
        setCommunityScreens(std::move(fakes));
    }

    void TearDown() override {
        ScreenFixture::TearDown();
        setCommunityScreens(saved_);
    }

    void didStartApp() override {
        ScreenFixture::didStartApp();
        platform::services::AnalyticsTracker::install(tracker);
    }

    // Opens the thread in a new single-article slider, as a thread link does, and waits until
    // its page is in.
    std::shared_ptr<ArticleViewController> openThread(std::int64_t threadId) {
        ArticleViewController::pushArticleController("showthread?t=" + std::to_string(threadId),
                                                     appDelegate()->navigationController(),
                                                     screenContext());
        waitIdle();
        wait(1);
        return currentPage();
    }

    std::shared_ptr<ArticleSliderViewController> currentSlider() {
        auto navigation = appDelegate()->navigationController();
        return navigation ? std::dynamic_pointer_cast<ArticleSliderViewController>(
                                navigation->topViewController())
                          : nullptr;
    }

    std::shared_ptr<ArticleViewController> currentPage() { return articlePageInFront(); }

    // Opens the article of the top-news row whose title starts with `title`, by a tap on the
    // row, and waits until its page is in.
    std::shared_ptr<ArticleViewController> openFromTopNews(const std::string& title) {
        wait(2);
        const int row = elementNumber(title);
        if (row == 0 || !tapElement(row)) return nullptr;
        waitIdle();
        wait(1);
        return currentPage();
    }

    // An update that finishes while the application is in front, as after a return to it five
    // minutes later.
    void updateOnReturn() {
        wait(301);
        enterBackground();
        becomeActive();
        waitIdle();
        wait(1);
    }

    int events(const std::string& category, const std::string& action) const {
        int count = 0;
        for (const auto& event : tracker->events())
            if (event.category == category && event.action == action) ++count;
        return count;
    }

    std::shared_ptr<CommunityCalls> community = std::make_shared<CommunityCalls>();
    std::vector<std::shared_ptr<RecordingCommentsPanel>> panels;
    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();

  private:
    CommunityScreens saved_;
};

}  // namespace kalvani::testing
