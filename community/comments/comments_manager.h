#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalvani {

class PostServerEntity;
class Server;

// How a reply ended, as the send action is told.
enum class CommentSendStatus : int {
    Sent = 0,        // the site took the reply
    NeedsLogin = 1,  // no stored login, or the site refused the stored login
    Failed = 2,      // the reply failed; the message says why
};

// The forum comments of one thread, paged in from the site, and the replies to it.
//
// Pages (20 comments each, numbered from 1) are loaded one at a time by a job on the global
// queue; the thread's head post, which opens page 1, is never kept as a comment. A request made
// while a page loads is dropped with its action. Every action runs on the main queue.
//
// Callers use the manager on the main thread only. While a page loads, the page state
// (comments, lastPortion, currentPage) belongs to the job; hasMoreComments may be read at any
// time.
class CommentsManager : public std::enable_shared_from_this<CommentsManager> {
  public:
    using Comments = std::vector<std::shared_ptr<PostServerEntity>>;
    using Action = std::function<void()>;
    // Run exactly once per send, on the main queue; the message only with Failed.
    using SendAction = std::function<void(CommentSendStatus, std::optional<std::string> message)>;

    static constexpr int kPerPage = 20;

    explicit CommentsManager(std::uint64_t threadId);
    ~CommentsManager();
    CommentsManager(const CommentsManager&) = delete;
    CommentsManager& operator=(const CommentsManager&) = delete;

    // Loads the page after currentPage, then runs the action on the main queue. Dropped, with
    // its action, while a page loads.
    void loadNextPageWithAction(Action action);
    // Loads again, past the response cache, the last page that returned records (page 1 when
    // none did), putting its fresh records in place of the old ones at the end of the list;
    // then runs the action. Dropped whole while a page loads.
    void reloadLastPageWithAction(Action action);
    // A copy of the comments loaded so far, for showing.
    Comments allComments() const;
    // Drops the pending action (it never runs) and stops the page request in flight.
    void cancel();
    // Runs the pending action once, if there is one.
    void performCurrentAction();

    // Appends the application's signature and sends the text as a reply to the thread, with
    // one new login and one more try when the site refuses the reply. The action hears how it
    // ended. A send is never stopped by cancel().
    void sendComment(const std::string& text, SendAction action);

    // The start text of an answer to the comment: its author in bold, then a line feed.
    static std::string answerTextForComment(const PostServerEntity& comment);
    // The start text of a quote of the comment: its text as plain lines (without the
    // application's signature) in a quote block naming the author and the post.
    static std::string quoteTextForComment(const PostServerEntity& comment);
    // The text a reply sends: `text` followed by the application's signature.
    static std::string signedText(const std::string& text);

    std::uint64_t threadId() const { return threadId_; }
    const std::shared_ptr<Server>& server() const { return server_; }
    const Comments& comments() const { return comments_; }
    const Comments& lastPortion() const { return lastPortion_; }
    bool hasMoreComments() const { return hasMoreComments_.load(); }
    int currentPage() const { return currentPage_; }
    bool loading() const { return loading_.load(); }
    bool forceReloadPage() const { return forceReloadPage_; }
    const Action& currentAction() const { return currentAction_; }
    // Replaces the action of the page request in flight (a panel built in place of the one
    // that asked takes the manager over with it).
    void setCurrentAction(Action action) { currentAction_ = std::move(action); }

  private:
    void loadCommentsPage();
    void finishCommentsPage();
    void sendSignedText(const std::string& text, const SendAction& action);
    void resendAfterLogin(const std::shared_ptr<Server>& server, const std::string& text,
                          const SendAction& action);
    static void report(const SendAction& action, CommentSendStatus status,
                       std::optional<std::string> message = std::nullopt);

    const std::uint64_t threadId_;
    Comments comments_;
    Comments lastPortion_;
    std::atomic<bool> hasMoreComments_{true};
    std::shared_ptr<Server> server_;
    Action currentAction_;
    int currentPage_ = 0;
    std::atomic<bool> loading_{false};
    bool forceReloadPage_ = false;
};

}  // namespace kalvani
