#pragma once

#include "platform/text/styled_text_layout.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

struct HtmlLayoutOptions {
    // The font of text that no style sizes or names (a browser's "medium" serif).
    float defaultFontSize = 16;
    std::string defaultFontFamily = "Times";
    // The natural size of an image by its src as written (for example the decoded file's
    // size). May be empty; it is asked once per image when the document is read.
    ImageSizeProvider imageSize;
};

// A block layout of an HTML document for the web view, with the text measurement of
// FontMetrics. It is a deterministic model of a browser's normal flow, not a browser:
//
// - Styles: a small default style sheet (the block elements, body margin 8px, paragraph, list,
//   heading, quote and pre spacing, bold and italic elements, hidden head, script and style),
//   then the document's <style> sheets, then style attributes. Selectors are simple: a tag,
//   "*", ".class", "#id", ":link" and their combinations ("img.wide#top", "a:link"), in
//   selector lists; a rule with any other selector (descendants, other pseudo-classes,
//   attributes) is ignored, as are @-rules. Specificity, then order, decides. Properties:
//   display, font-size, font-family (the first family), font-weight, font-style, line-height,
//   white-space, text-align (left, center, right; justify is set flush left), color,
//   text-decoration (underline or none), margin, padding (and their sides), max-width, and
//   width and height of images and embedded frames. <center> centres its lines; links with an
//   address are blue (#0000ee) and underlined unless the document's styles say otherwise.
// - Blocks (display block, list-item, table parts, inline-block, flex) stack from the top
//   inside their parent's padding, each as wide as its parent's content less its margins and
//   no wider than its max-width; a narrower block, and a block image, is placed by its auto
//   side margins as in CSS (both auto centre it, a left one alone puts it right); tables stack
//   their cells too, and floats and positioning are ignored. Vertical margins collapse as in CSS:
//   adjoining sibling margins, and a parent's with its first or last child's where no padding
//   separates them. Blocks have no borders; <hr> is a 2-point box with margins.
// - Inline content between blocks forms paragraphs laid out by layoutInlineRuns: text wrapped
//   at its CSS font size (white space collapsed unless white-space says otherwise; "pre" does
//   not wrap), with the block's font as the strut of every line and the block's line-height,
//   if any, for every line; an overlong word breaks (as with word-wrap:break-word).
// - Images (and iframe, object, embed, video) take the width and height their attributes or
//   style give, a missing side following the natural aspect ratio (square without one), else
//   their natural size (iframes and the like 300 x 150), else nothing (0 x 0); then a
//   max-width (px, or % of the containing block's content width) scales both sides down. An
//   image with display:block is a block of its height; an inline one sits on the baseline.
// - display:none takes no room at all.
class HtmlLayout {
  public:
    // One thing the last layout placed, for drawing the page and reading it out.
    struct Piece {
        enum class Kind {
            Text,   // a stretch of one run's text on one line
            Image,  // an image or an embedded frame (inline or a block)
            Rule,   // an <hr>
        };
        Kind kind = Kind::Text;
        graphics::Rect frame;    // in document coordinates; text: its font's box on the line
        float baseline = 0;      // text: the line's baseline
        std::string text;        // text: the characters shown
        std::string source;      // image: the src attribute as written; frame: its src (an
                                 // object's data)
        bool embedded = false;   // image: an embedded frame (iframe, object, embed, video)
        std::string fontFamily;  // text
        float fontSize = 0;      // text, in points
        bool bold = false;
        bool italic = false;
        bool underline = false;  // text: drawn with a line below its baseline
        Rgba color;
        std::optional<std::string> link;  // the enclosing link's target, as written
        // Counts the paragraphs and block images from 0 in document order; pieces of one
        // paragraph share it.
        int paragraph = 0;
    };

    // An empty document: height 0, no elements.
    HtmlLayout();
    // Reads and styles the document. Text that does not parse gives an empty document.
    explicit HtmlLayout(std::string_view html, HtmlLayoutOptions options = {});
    ~HtmlLayout();
    HtmlLayout(HtmlLayout&&) noexcept;
    HtmlLayout& operator=(HtmlLayout&&) noexcept;

    // Lays the document out for a viewport of this width; it can be called again with another
    // width (a rotation). Before the first call the height is 0.
    void layout(float width);

    float width() const;
    // The height of the laid-out document: the bottom of the root element's box, its collapsed
    // bottom margin included. The empty document is 0 high.
    float contentHeight() const;
    // The top of the border box of the first element whose id attribute equals `id`, from the
    // top of the document (what summing offsetTop over the offset parents gives in a browser);
    // for an inline element, the top of the line it starts on. An element that is not shown
    // (display:none, or inside such an element) is at 0. Nothing when no element has the id.
    std::optional<float> offsetTopOfElement(std::string_view id) const;
    // Everything the last layout placed, in document order (empty before the first layout).
    const std::vector<Piece>& pieces() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::text
