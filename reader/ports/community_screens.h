#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "reader/ports/screen_context.h"

namespace kalvani {

class News;

// Told when the settings screen is done (the top-news list closes it).
class SettingsViewControllerDelegate {
  public:
    virtual ~SettingsViewControllerDelegate() = default;
    virtual void settingsViewControllerDone() = 0;
};

// The Live screen as the reading layer drives it beyond showing it: the tablet lays the
// screen's view over its pager and sends its refresh button's taps here while the screen is in
// front. The phone's fourth tab only shows it.
class LiveScreen {
  public:
    virtual ~LiveScreen() = default;
    virtual platform::ui::ViewControllerPtr viewController() = 0;
    // A fresh check before the broadcast is shown, a fetch of the live post after.
    virtual void refresh() = 0;
};

// ---- the article page's panels ---------------------------------------------------------------

// Told by the comments panel: its table scrolled (content offset y), or the reader chose to
// answer or quote a comment (the start text of the composer).
class CommentsViewControllerDelegate {
  public:
    virtual ~CommentsViewControllerDelegate() = default;
    virtual void commentsViewControllerDidScrollWithOffset(float offset) = 0;
    virtual void commentsViewControllerOpenCommentWithText(const std::string& text) = 0;
};

// The comments panel as the article page hosts it. Its controller's root view goes into the
// article view; that view's first subview is the comments table (a scroll view).
class CommentsPanel {
  public:
    virtual ~CommentsPanel() = default;
    virtual platform::ui::ViewControllerPtr viewController() = 0;
    // Loads the thread's comments the first time (later calls keep what is loaded).
    virtual void prepareWithThreadId(std::int64_t threadId) = 0;
    // Loads the last page again (a sent comment appears).
    virtual void reloadLastPage() = 0;
    // Stops the requests in flight.
    virtual void cancel() = 0;
    // Reports the table's scroll position to the delegate again.
    virtual void reportScrollPosition() = 0;
    // This panel was made for the same thread in place of `previous` (the article page was
    // built anew): it shows at once the comments `previous` had loaded, the same ones in view,
    // and then loads them again. Nothing by default.
    virtual void takeOverFromPanel(CommentsPanel& /*previous*/) {}
};

// Told by the comment composer that the comment was sent.
class CommentViewControllerDelegate {
  public:
    virtual ~CommentViewControllerDelegate() = default;
    virtual void commentViewControllerDidSendComment() = 0;
};

// The sharing popup of one article.
class SharingPopup {
  public:
    virtual ~SharingPopup() = default;
    virtual void show() = 0;
    virtual void close() = 0;
};

// The screens and services of the community layer that the reading screens open. The reading
// layer cannot name the community classes (the layers depend one way), so the community layer
// hands in how to make them, once, before the application starts (registerCommunityScreens()
// in community/, called by the program and the screen tests). Until then each maker gives a
// plain stand-in screen, so that the reading layer runs on its own. Each maker takes the
// context of the screen that asks, and hands it on to what it makes.
struct CommunityScreens {
    // The Live screen, root of the phone's fourth tab and laid over the tablet's news; it is a
    // LiveScreen.
    std::function<platform::ui::ViewControllerPtr(const ScreenContext& context)>
        makeLiveViewController;
    // The settings screen; with showOnlyLogin only its login part (the forum login). In a
    // popover (the tablet) it asks for 510 points of height (contentSizeForViewInPopover).
    std::function<platform::ui::ViewControllerPtr(
        const ScreenContext& context, bool showOnlyLogin,
        std::weak_ptr<SettingsViewControllerDelegate> delegate)>
        makeSettingsViewController;
    // Hands the sharing kit the application's sharing configuration.
    std::function<void()> configureSharing;
    // The comments panel of an article page, its delegate the page.
    std::function<std::shared_ptr<CommentsPanel>(const ScreenContext& context,
                                                 std::weak_ptr<CommentsViewControllerDelegate>)>
        makeCommentsPanel;
    // Opens the comment composer over `root` for the thread with a start text (asks for the
    // login first when none is stored).
    std::function<void(const ScreenContext& context, platform::ui::ViewControllerPtr root,
                       std::weak_ptr<CommentViewControllerDelegate> delegate, std::int64_t threadId,
                       std::string initialText)>
        showCommentComposer;
    // The sharing popup of the item (not shown yet).
    std::function<std::shared_ptr<SharingPopup>(const ScreenContext& context,
                                                std::shared_ptr<News> news)>
        makeSharingView;
};

// The makers in use (stand-ins for those not handed in).
const CommunityScreens& communityScreens();
// Replaces the makers that `screens` holds; empty ones keep what was there.
void setCommunityScreens(CommunityScreens screens);

}  // namespace kalvani
