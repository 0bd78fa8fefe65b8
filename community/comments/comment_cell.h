#pragma once

#include <memory>
#include <string>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/styled_text_table_view_cell.h"

namespace platform::ui {
class Button;
class TapGestureRecognizer;
class WebView;
}  // namespace platform::ui

namespace kalvani {

class CommentCell;
class PostServerEntity;

// Told by a comment cell what the reader did with it (the comments panel).
class CommentCellDelegate {
  public:
    virtual ~CommentCellDelegate() = default;
    virtual void commentCellDidTapAtQuote(CommentCell& cell) = 0;
    virtual void commentCellDidTapAtAnswer(CommentCell& cell) = 0;
    virtual void commentCellDidShowActions(CommentCell& cell) = 0;
    virtual void commentCellDidHideActions(CommentCell& cell) = 0;
    // A link in the comment's text was tapped. Unless answered, the link opens through the
    // article page's link router with nowhere to push: any address but a thread's asks before
    // leaving the application.
    virtual void commentCellDidTapLink(CommentCell& cell, const std::string& url);
};

// One forum comment in the comments panel: its styled text (quotes drawn as rounded boxes,
// links tappable), and two actions, Answer and Quote, that a horizontal swipe reveals over the
// cell. While the actions show, a clear view covers the table's visible area; a tap on it
// outside the buttons hides them again.
class CommentCell : public platform::ui::StyledTextTableViewCell,
                    public platform::ui::StyledTextViewDelegate,
                    public platform::ui::GestureRecognizerDelegate {
  public:
    static constexpr const char* kReuseIdentifier = "CommentCell";
    // How long the actions take to show and to hide.
    static constexpr double kActionsAnimationDuration = 0.3;

    // A new cell, ready for a comment: the only way cells are made.
    static std::shared_ptr<CommentCell> create();

    // Use create(); the constructor only does the base cell's part.
    CommentCell();
    ~CommentCell() override;

    void updateWithComment(const PostServerEntity& comment);
    // Even rows are white, odd rows light grey.
    void setGray(bool gray);

    // The swipe's action: shows the actions on the next turn of the run loop.
    void showActionsAfterDelay();
    void showActions();
    void hideActions();
    // Puts the actions over the cell's rectangle in the covering view.
    void relocateActions();
    void quote();
    void answer();
    // Every tapped link of a comment is reported to the delegate, which opens it.
    void openCommentLink(const std::string& url);

    void layoutSubviews() override;

    // Styled-text view delegate: a tappable clear view over each link; quote boxes drawn here.
    platform::ui::ViewPtr viewForLink(platform::ui::StyledTextView& view, const std::string& url,
                                      const std::string& identifier,
                                      const platform::graphics::Rect& frame) override;
    bool shouldDrawBackgroundForTextBlock(platform::ui::StyledTextView& view,
                                          const platform::text::TextBlock& block,
                                          const platform::graphics::Rect& frame,
                                          platform::graphics::GraphicsContext& context,
                                          const platform::text::StyledTextLayout& layout) override;

    // Gesture-recognizer delegate of the covering view's tap.
    bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer,
        platform::ui::GestureRecognizer& other) override;
    bool shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                            const platform::ui::Touch& touch) override;

    std::shared_ptr<CommentCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CommentCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<platform::ui::WebView> webView) {
        webView_ = std::move(webView);
    }
    const platform::ui::ViewPtr& actionsView() const { return actionsView_; }
    const platform::ui::ViewPtr& foregroundView() const { return foregroundView_; }
    const std::shared_ptr<platform::ui::Button>& quoteButton() const { return quoteButton_; }
    const std::shared_ptr<platform::ui::Button>& answerButton() const { return answerButton_; }
    // Whether the actions show (the covering view is in the table).
    bool actionsShown() const;

    std::string className() const override { return "CommentCell"; }

  private:
    void prepareActionsView();
    std::shared_ptr<platform::ui::Button> makeActionButton(const char* imageName, const char* label,
                                                           void (CommentCell::*action)());
    std::shared_ptr<CommentCell> self();

    std::weak_ptr<CommentCellDelegate> delegate_;
    std::shared_ptr<platform::ui::WebView> webView_;
    platform::ui::ViewPtr actionsView_;
    platform::ui::ViewPtr foregroundView_;
    std::shared_ptr<platform::ui::Button> quoteButton_;
    std::shared_ptr<platform::ui::Button> answerButton_;
};

using CommentCellPtr = std::shared_ptr<CommentCell>;

}  // namespace kalvani
