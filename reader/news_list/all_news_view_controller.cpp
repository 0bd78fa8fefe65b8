/*
 * Implements the all-news list. postsArray narrows the model's non-top posts to the chosen prefix,
 * and currentSource picks the thread source that pages in more rows. updateLogo puts a fresh
 * filter in the navigation bar on each appearance and rotation. A choice in that filter comes back
 * through newsFilterViewDidUpdateWithPrefix, which stores prefix_, scrolls to the top and reloads,
 * so the next postsArray call sees the new prefix.
 */
#include "reader/news_list/all_news_view_controller.h"

#include "core/local_model.h"
#include "core/post.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/ui/navigation_item.h"
#include "reader/news_list/news_list_layout.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

// Compared with prefix_ as a whole string; any other prefix, or none, gets the all-news source.
constexpr const char* kCydiaPrefix = "Cydia";
using news_list_layout::kFilterHeight;
// Used instead of kFilterHeight while landscape() holds, so the filter fits the shorter bar.
constexpr float kFilterLandscapeHeight = 28;

}  // namespace

AllNewsViewController::AllNewsViewController(ScreenContext context,
                                             std::optional<std::string> nibName)
    : NewsViewController(std::move(context), std::move(nibName)) {}

std::shared_ptr<AllNewsViewController> AllNewsViewController::fromNib(
    const ScreenContext& context) {
    return std::make_shared<AllNewsViewController>(context,
                                                   utils::classNameOf<AllNewsViewController>());
}

void AllNewsViewController::viewWillAppear(bool animated) {
    NewsViewController::viewWillAppear(animated);
    Analytics::trackPageView("News");
    // Rebuilt on each appearance, so the filter also shows a prefix that setPrefix stored while
    // the list was hidden.
    updateLogo();
}

void AllNewsViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation fromOrientation) {
    NewsViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The filter's height depends on the orientation, so it is rebuilt at the height that matches.
    updateLogo();
}

std::vector<std::shared_ptr<Post>> AllNewsViewController::postsArray() {
    auto model = context().localModel();
    // Without a model the list is empty.
    if (!model) return {};
    auto posts = model->notTopPosts();
    if (!prefix_) return posts;
    return utils::where(
        posts, [this](const std::shared_ptr<Post>& post) { return post->prefix() == *prefix_; });
}

std::optional<ThreadSource> AllNewsViewController::currentSource() {
    // An optional compared with a string is equal only when it holds that value, so no prefix
    // gives the all-news source.
    return prefix_ == kCydiaPrefix ? ThreadSource::cydiaSource() : ThreadSource::allNewsSource();
}

void AllNewsViewController::updateLogo() {
    auto filter = NewsFilterView::fromNib();
    // shared_from_this needs the controller to be owned by a shared_ptr already, as fromNib makes
    // it; the filter keeps only a weak link.
    filter->setDelegate(std::dynamic_pointer_cast<NewsFilterViewDelegate>(shared_from_this()));
    filter->setSelectedPrefix(prefix_);
    utils::setHeight(*filter, utils::landscape() ? kFilterLandscapeHeight : kFilterHeight);
    navigationItem()->setTitleView(filter);
}

void AllNewsViewController::newsFilterViewDidUpdateWithPrefix(
    const std::optional<std::string>& prefix) {
    // A choice of all news is logged with an empty label.
    Analytics::trackEvent("NewsFilter", prefix.value_or(""));
    prefix_ = prefix;
    // Resets the scroll position before the reload, so the newly filtered list is shown from its
    // first row.
    if (tableView()) tableView()->setContentOffset({0, 0}, /*animated=*/false);
    reloadData();
}

}  // namespace kalvani
