#pragma once

#include "platform/text/css_values.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Insets of a box in px.
struct EdgeInsets {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;

    bool operator==(const EdgeInsets&) const = default;
};

// An image that sits in the text like a character. A size given in the HTML (attribute
// width="13" or width='13px', or the style's width/height in px) is kept; an absent or
// relative one ("50%") is unknown and left to the image's own size.
struct InlineImage {
    std::string source;  // the src attribute as written ("file:///.../icon_smile.gif")
    std::optional<double> width;
    std::optional<double> height;

    bool operator==(const InlineImage&) const = default;
};

// A stretch of text with one style, or one inline image.
struct TextRun {
    // UTF-8 text; a line break (<br>) is "\n". Empty for an image.
    std::string text;
    std::string fontFamily;
    double fontSize = 0;  // px
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Rgba color;
    // The target of the enclosing <a href>, as written.
    std::optional<std::string> link;
    std::optional<InlineImage> image;

    bool isImage() const { return image.has_value(); }

    bool operator==(const TextRun&) const = default;
};

// The box of a block element that draws something or moves its content: a background colour,
// padding or margin from its style (or a default indentation such as a blockquote's).
struct TextBlock {
    std::optional<Rgba> backgroundColor;
    EdgeInsets padding;
    EdgeInsets margin;
};

// One paragraph: the content of a block element up to the next block boundary.
struct TextParagraph {
    std::vector<TextRun> runs;
    // The boxes around the paragraph, outermost first. The paragraphs of one element share its
    // box object, so a quote of several paragraphs is one box (compare the pointers).
    std::vector<std::shared_ptr<const TextBlock>> blocks;

    // Distance of the text from the left and right edge: the margins and paddings of all
    // enclosing boxes.
    double leftIndent() const;
    double rightIndent() const;
    // The characters of the text runs; images add nothing.
    std::string text() const;
};

// Rendering choices for what the HTML does not say.
struct StyledTextOptions {
    std::string fontFamily = "Helvetica";
    double fontSize = 16;            // px, the browsers' medium
    Rgba textColor{0, 0, 0, 255};    // black
    Rgba linkColor{0, 0, 238, 255};  // links are this colour and underlined unless styled
};

// Styled text made from HTML with inline CSS: paragraphs of runs. It describes the text only;
// measuring and laying it out is the job of the layout code.
//
// What the HTML means here:
// - Block elements (div, p, blockquote, ul, ol, li, h1-h6, table rows and cells, pre, center,
//   hr, ...) end the paragraph before them and start a new one. Their boxes carry the style's
//   background-color, padding and margin; a blockquote is indented by 40px on both sides and a
//   list by 40px on the left. No vertical spacing is added between blocks.
// - <b>/<strong>/<th>/h1-h6 are bold, <i>/<em>/<cite> italic, <u> underlined; <a href> links
//   its content; <br> is a line break ("\n"; one at the very end of a paragraph only ends it);
//   <img src> is an image run; <font> takes color, face and size (1-7, +n, -n); a list item
//   starts with its marker ("\u2022 " or "1. ").
// - Inline style on any element: font-family (first family), font-size (px, pt, em, %,
//   keywords), font-weight, font-style, color, text-decoration, background-color/background,
//   padding, margin (and their sides), width/height of images, display:none (hides) and
//   display:block/inline. Colours as parseCssColor() reads them.
// - White space collapses as in a browser: runs of spaces, tabs and line feeds become one
//   space, none at the start or end of a line; <pre> keeps its white space. Character
//   references are decoded; "&nbsp;" stays U+00A0.
// - script, style, head, title and embedded objects show nothing.
// Consecutive runs with the same style are merged.
class StyledText {
  public:
    StyledText() = default;

    // Renders UTF-8 HTML. Text that cannot be parsed (empty) gives an empty StyledText.
    static StyledText fromHtml(std::string_view html, const StyledTextOptions& options = {});

    const std::vector<TextParagraph>& paragraphs() const { return paragraphs_; }
    bool empty() const { return paragraphs_.empty(); }

    // The text without styles: the paragraphs' texts joined by "\n".
    std::string plainText() const;

  private:
    explicit StyledText(std::vector<TextParagraph> paragraphs)
        : paragraphs_(std::move(paragraphs)) {}

    std::vector<TextParagraph> paragraphs_;
};

}  // namespace platform::text
