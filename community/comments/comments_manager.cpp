#include "community/comments/comments_manager.h"

#include <algorithm>
#include <utility>

#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/user_info.h"
#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/text/html_utils.h"

namespace kalvani {

namespace {

// The pause between the new login and the second try of a refused reply.
constexpr double kResendDelay = 0.5;

constexpr const char* kAnswerOpen = "[B]";
constexpr const char* kAnswerClose = "[/B]\n";
constexpr const char* kQuotePaddingMark = "$QUOTE_PADDING$";
// Line breaks of the quoted HTML are carried through the plain-text conversion (which turns
// every break into a space) as this character.
constexpr const char* kLineBreakStandIn = "\u00B1";
constexpr const char* kSignaturePlainText = "Сообщение отправлено из мобильного приложения Kalvani";

std::string storePageUrl() {
    return platform::Bundle::main().infoValue("storePageUrl").value_or("");
}

}  // namespace

CommentsManager::CommentsManager(std::uint64_t threadId)
    : threadId_(threadId), server_(std::make_shared<Server>()) {}

CommentsManager::~CommentsManager() = default;

// ---- pages --------------------------------------------------------------------------------------

void CommentsManager::loadNextPageWithAction(Action action) {
    if (loading_.load()) return;
    loading_ = true;
    currentAction_ = std::move(action);
    auto self = shared_from_this();
    platform::GlobalQueue::async([self] { self->loadCommentsPage(); });
}

void CommentsManager::reloadLastPageWithAction(Action action) {
    if (loading_.load()) return;
    if (!lastPortion_.empty()) {
        // The same record objects: the fresh copy of the page replaces exactly them.
        std::erase_if(comments_, [this](const auto& comment) {
            return std::find(lastPortion_.begin(), lastPortion_.end(), comment) !=
                   lastPortion_.end();
        });
    }
    if (currentPage_ > 0) --currentPage_;
    forceReloadPage_ = true;
    loadNextPageWithAction(std::move(action));
}

// On the global queue.
void CommentsManager::loadCommentsPage() {
    ++currentPage_;
    Comments page = server_->loadComments(threadId_, kPerPage, currentPage_,
                                          /*fromCache=*/!forceReloadPage_);
    if (!page.empty()) {
        lastPortion_ = page;
        hasMoreComments_ = true;
        comments_.insert(comments_.end(), page.begin(), page.end());
        // The first record of page 1 is the thread's head post: the article itself.
        if (currentPage_ <= 1 && !comments_.empty()) comments_.erase(comments_.begin());
    } else {
        // No answer counts as the end: the counter names the last page that returned records.
        hasMoreComments_ = false;
        --currentPage_;
    }
    auto self = shared_from_this();
    platform::dispatchMainAsync([self] { self->finishCommentsPage(); });
}

void CommentsManager::finishCommentsPage() {
    performCurrentAction();
    loading_ = false;
}

CommentsManager::Comments CommentsManager::allComments() const {
    return comments_;
}

void CommentsManager::cancel() {
    currentAction_ = nullptr;
    server_->cancel();
}

void CommentsManager::performCurrentAction() {
    if (!currentAction_) return;
    Action action = std::move(currentAction_);
    currentAction_ = nullptr;
    action();
}

// ---- replies ------------------------------------------------------------------------------------

std::string CommentsManager::signedText(const std::string& text) {
    return text + "\n\n[SIZE=\"1\"]Сообщение отправлено из мобильного приложения [URL=\"" +
           storePageUrl() + "\"]Kalvani[/URL][/SIZE]";
}

void CommentsManager::sendComment(const std::string& text, SendAction action) {
    auto self = shared_from_this();
    platform::GlobalQueue::async([self, text = signedText(text), action = std::move(action)] {
        self->sendSignedText(text, action);
    });
}

// On the global queue.
void CommentsManager::sendSignedText(const std::string& text, const SendAction& action) {
    const auto login = UserInfo::loadUserInfo();
    // A server of its own, so that cancel() of the pages never stops a reply.
    auto server = std::make_shared<Server>();
    if (!login) {
        report(action, CommentSendStatus::NeedsLogin);
        return;
    }
    const auto refusal = server->sendMessage(text, threadId_);
    if (!refusal) {
        report(action, CommentSendStatus::Sent);
        return;
    }
    if (refusal->code == ServerError::kNoAnswer) {
        report(action, CommentSendStatus::Failed, refusal->message());
        return;
    }
    // The site refused the reply, most likely because its login session ended: log in again
    // with the stored login and try once more.
    if (server->loginWithInfo(*login)) {
        report(action, CommentSendStatus::NeedsLogin);
        return;
    }
    auto self = shared_from_this();
    platform::dispatchAfter(kResendDelay, [self, server, text, action] {
        platform::GlobalQueue::async(
            [self, server, text, action] { self->resendAfterLogin(server, text, action); });
    });
}

// On the global queue.
void CommentsManager::resendAfterLogin(const std::shared_ptr<Server>& server,
                                       const std::string& text, const SendAction& action) {
    if (const auto refusal = server->sendMessage(text, threadId_)) {
        report(action, CommentSendStatus::Failed, refusal->message());
    } else {
        report(action, CommentSendStatus::Sent);
    }
}

// The job waits until the action has run on the main queue.
void CommentsManager::report(const SendAction& action, CommentSendStatus status,
                             std::optional<std::string> message) {
    platform::dispatchMainSync([&] {
        if (action) action(status, std::move(message));
    });
}

// ---- start texts --------------------------------------------------------------------------------

std::string CommentsManager::answerTextForComment(const PostServerEntity& comment) {
    return kAnswerOpen + comment.username().value_or("") + kAnswerClose;
}

std::string CommentsManager::quoteTextForComment(const PostServerEntity& comment) {
    std::string html = comment.text().value_or("");
    utils::replaceOccurrencesOfString(html, kQuotePaddingMark, "0");
    utils::replaceOccurrencesOfString(html, "<br/>", kLineBreakStandIn);
    std::string text = platform::text::htmlToPlainText(html);
    utils::replaceOccurrencesOfString(text, kSignaturePlainText, "");
    utils::replaceOccurrencesOfString(text, kLineBreakStandIn, "\n");
    text = utils::stringByTrimming(text);
    return "[QUOTE=" + comment.username().value_or("") + ";" + comment.postId().value_or("") + "]" +
           text + "[/QUOTE]\n";
}

}  // namespace kalvani
