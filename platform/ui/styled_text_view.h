#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/text/styled_text.h"
#include "platform/text/styled_text_layout.h"
#include "platform/ui/view.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {

class StyledTextView;

// What the owner of a styled-text view decides. Every method is optional; the defaults are
// what the view does on its own.
class StyledTextViewDelegate {
  public:
    virtual ~StyledTextViewDelegate() = default;

    // A view to lay over one rectangle of a link (view coordinates): the URL as written, an
    // identifier shared by all rectangles of that link (a link that wraps has one rectangle
    // per line, so it is asked once per line), and the rectangle. The styled-text view sets the
    // returned view's frame to the rectangle and adds it as a subview. nullptr: no view (the
    // default).
    virtual ViewPtr viewForLink(StyledTextView& view, const std::string& url,
                                const std::string& identifier, const Rect& frame);

    // Asked before a text block's background is drawn, with the block, its frame (layout
    // coordinates: the context is moved to the view's textOrigin()), the context being drawn into
    // and the layout of the whole text. The delegate may draw into the context itself. False: the
    // view draws no background for the block. The default answers true.
    virtual bool shouldDrawBackgroundForTextBlock(StyledTextView& view,
                                                  const text::TextBlock& block, const Rect& frame,
                                                  graphics::GraphicsContext& context,
                                                  const text::StyledTextLayout& layout);
};

// Shows styled text (platform/text/styled_text.h) laid out at the view's width from its
// top-left corner: block backgrounds behind the text, then the text fragments in their runs'
// fonts and colours (underlined runs get a 1-point line below the baseline), then the inline
// images. The view's own background colour and alpha are the View's.
//
// Links get views from the delegate, placed over their rectangles; they are made again on the
// layout pass after the text, the width or the delegate changes.
//
// Inline images are found by their source through the image loader. The default loader reads
// only "file://" sources (local files, such as bundled smileys), each once per view; anything
// else shows no image but keeps its room in the layout.
class StyledTextView : public View {
  public:
    using ImageLoader = std::function<graphics::BitmapPtr(const std::string& source)>;

    StyledTextView();
    explicit StyledTextView(const Rect& frame);
    ~StyledTextView() override;

    const text::StyledText& styledText() const { return text_; }
    void setStyledText(text::StyledText text);

    std::shared_ptr<StyledTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<StyledTextViewDelegate> delegate);

    // Replaces the image loader (an empty function loads nothing); forgets the images loaded.
    void setImageLoader(ImageLoader loader);
    // The default loader: a "file://" source inside the main bundle's resource folder (after
    // resolving links and ".."), decoded; nullptr for anything else.
    static graphics::BitmapPtr loadBundleImage(const std::string& source);

    // Room kept free between the view's edges and the text (none by default). The layout's
    // frames are relative to textOrigin(), the top left corner of the text inside the view.
    const graphics::EdgeInsets& edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(const graphics::EdgeInsets& insets);
    Point textOrigin() const { return Point{edgeInsets_.left, edgeInsets_.top}; }

    // The text laid out at the current width less the side insets (made on demand, kept until
    // something changes).
    const text::StyledTextLayout& layout() const;

    // The view's height that shows the whole text at view width `width`: the text's height at
    // that width less the side insets, rounded up to a whole point, plus the top and bottom
    // insets; 0 for empty text.
    float heightForWidth(float width) const;
    // Keeps the width asked for (the current width when it is not a positive number) and
    // answers the text's height at that width.
    Size sizeThatFits(Size size) const override;

    // The image of an inline image's source as the loader gave it (loaded once per view);
    // nullptr when it did not load.
    graphics::BitmapPtr imageForSource(const std::string& source) const { return imageFor(source); }

    // The views the delegate gave for the links, in the order of the text.
    const std::vector<ViewPtr>& linkViews() const { return linkViews_; }

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "StyledTextView"; }
    std::string description() const override;

  private:
    graphics::BitmapPtr imageFor(const std::string& source) const;
    text::StyledTextLayoutOptions layoutOptions() const;
    // The width the text is laid out at in a view `width` wide.
    float textWidthFor(float width) const;
    // Forgets the layout and asks for new link views on the next layout pass.
    void invalidate();
    void rebuildLinkViews();

    text::StyledText text_;
    std::weak_ptr<StyledTextViewDelegate> delegate_;
    ImageLoader imageLoader_;
    mutable std::map<std::string, graphics::BitmapPtr> images_;
    mutable std::optional<text::StyledTextLayout> layout_;
    std::vector<ViewPtr> linkViews_;
    bool linkViewsValid_ = false;
    float linkViewsWidth_ = 0;
    graphics::EdgeInsets edgeInsets_;
};

using StyledTextViewPtr = std::shared_ptr<StyledTextView>;

}  // namespace platform::ui
