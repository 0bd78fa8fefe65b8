/*
 * Turns HTML into styled paragraphs of text runs while HtmlDocument::read streams start tags, end
 * tags and text to StyledTextBuilder, with no tree built. The builder ignores everything before
 * the first <body> and after that body closes. It keeps a stack of open elements whose
 * ElementStyle each child copies and adjusts. Inside an element whose content is hidden, it only
 * counts nesting depth. Block elements end the current paragraph at their start and end. Those
 * with a margin, padding or background push a shared TextBlock, which every paragraph ending
 * inside them records. fromHtml seeds the body style from the options and returns the builder's
 * paragraphs after finish().
 */
#include "platform/text/styled_text.h"

#include "platform/text/html_document.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/foundation/ascii_text.h"

namespace platform::text {

namespace {

constexpr std::string_view kBlockElements[] = {
    "address", "article", "aside", "blockquote", "caption",  "center",     "dd",     "details",
    "dir",     "div",     "dl",    "dt",         "fieldset", "figcaption", "figure", "footer",
    "form",    "h1",      "h2",    "h3",         "h4",       "h5",         "h6",     "header",
    "li",      "main",    "menu",  "nav",        "ol",       "p",          "pre",    "section",
    "summary", "table",   "td",    "th",         "tr",       "ul",
};

// Elements whose content is not shown.
constexpr std::string_view kHiddenElements[] = {
    "audio", "embed",    "head",  "iframe", "object", "script",
    "style", "template", "title", "video",  "select",
};

template <size_t N>
bool contains(const std::string_view (&set)[N], std::string_view name) {
    return std::find(std::begin(set), std::end(set), name) != std::end(set);
}

using ascii::isSpace;
using ascii::lower;
using ascii::trim;

// Legacy <font size>: 1-7, or relative to 3 with a sign.
std::optional<double> fontSizeAttribute(std::string_view value) {
    // Indexed by size - 1. "+2" gives 3 + 2 = 5, which is 24. "-5" clamps to 1, which is 10. "9"
    // clamps to 7, which is 48. More than three digits, as in "+1000", gives nothing.
    static constexpr double kSizes[] = {10, 13, 16, 18, 24, 32, 48};
    value = trim(value);
    if (value.empty()) return std::nullopt;
    int base = 0, sign = 1;
    if (value.front() == '+' || value.front() == '-') {
        base = 3;
        sign = value.front() == '-' ? -1 : 1;
        value.remove_prefix(1);
    }
    if (value.empty() || value.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    const int size = std::clamp(base + sign * n, 1, 7);
    return kSizes[size - 1];
}

// An image size from an attribute or style: px or a bare number; anything relative is unknown.
std::optional<double> imageDimension(std::string_view value, double fontSize) {
    const std::string v = lower(trim(value));
    // A percentage would need the containing width, so "50%" is unknown; negative lengths are
    // rejected too.
    if (v.empty() || v.back() == '%') return std::nullopt;
    const auto size = parseCssLength(v, fontSize);
    if (!size || *size < 0) return std::nullopt;
    return size;
}

// A margin or padding length: px, pt, em, a bare number or "auto" (taken as 0).
std::optional<double> edgeLength(std::string_view value, double fontSize) {
    // "auto" reads as 0, so an auto side margin gives no centring here.
    return lower(trim(value)) == "auto" ? std::optional<double>(0)
                                        : parseCssLength(value, fontSize);
}

// A margin or padding shorthand of one to four lengths.
std::optional<EdgeInsets> edgesValue(std::string_view value, double fontSize) {
    return parseCssBoxShorthand<EdgeInsets>(
        value, [&](std::string_view part) { return edgeLength(part, fontSize); });
}

// Sets one side ("-top", "-right", ...) of `edges` from a declaration name with that suffix.
void setEdge(EdgeInsets& edges, std::string_view side, std::string_view value, double fontSize) {
    // A length that does not parse leaves that side as it was.
    if (auto length = edgeLength(value, fontSize)) setCssBoxSide(edges, side, *length);
}

// The inherited style of text.
struct ElementStyle {
    std::string fontFamily;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Set only by <pre>: line breaks become '\n' and spaces are kept as written.
    bool preserveSpace = false;
    Rgba color;
    // Set by <a href> and inherited, so text in elements nested in a link is still part of that
    // link.
    std::optional<std::string> link;
};

struct ListContext {
    bool ordered = false;
    // The number the next <li> of an ordered list shows; a start attribute sets it.
    int next = 1;
};

// Builds the paragraphs from the document as HtmlDocument::read() reports it: the content of
// its first <body>, each element styled from its parent's style.
class StyledTextBuilder : public HtmlReadHandler {
  public:
    // options_ keeps a reference, so the options must outlive the builder; fromHtml keeps them
    // alive for the whole read.
    StyledTextBuilder(const StyledTextOptions& options, ElementStyle bodyStyle)
        : options_(options), bodyStyle_(std::move(bodyStyle)) {}

    void startElement(HtmlNode element) override {
        if (body_ == Body::Before) {
            // The body element itself is not pushed. Its content therefore takes bodyStyle_, and
            // its end is recognised by the open stack being empty.
            if (ascii::equalsIgnoringCase(element.tagName(), "body")) body_ = Body::Inside;
            return;
        }
        if (body_ == Body::After) return;
        // Inside content that does not show, only the depth is counted, so the matching ends are
        // swallowed too.
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        const ElementStyle& parentStyle = open_.empty() ? bodyStyle_ : open_.back().style;
        std::optional<OpenElement> opened = openElement(element, parentStyle);
        // A start that openElement refuses begins skipping at depth 1, which swallows its own end
        // as well. This needs every reported start, void elements included, to be followed by an
        // end; otherwise skipping would never stop.
        if (opened)
            open_.push_back(std::move(*opened));
        else
            skipped_ = 1;
    }

    void endElement(HtmlNode) override {
        // Ends are paired with starts by order, not by name; an end with nothing open is the
        // body's own end.
        if (body_ != Body::Inside) return;
        if (skipped_ > 0) {
            --skipped_;
        } else if (!open_.empty()) {
            closeElement(open_.back());
            open_.pop_back();
        } else {
            body_ = Body::After;
        }
    }

    void text(std::string_view text) override {
        if (body_ != Body::Inside || skipped_ > 0) return;
        // Text takes the style of the innermost open element, or the body style directly inside
        // <body>.
        appendText(text, open_.empty() ? bodyStyle_ : open_.back().style);
    }

    std::vector<TextParagraph> finish() {
        // Elements a broken parse left open end here.
        for (; !open_.empty(); open_.pop_back()) closeElement(open_.back());
        // Runs after the unwinding, so paragraphs ended by closing elements come first and the
        // last one is flushed here.
        finishParagraph();
        return std::move(paragraphs_);
    }

  private:
    // LineStart: nothing on the line yet, so leading spaces are dropped. Space: a collapsed space
    // was just written and may be trimmed. Other: content, so the next space shows.
    enum class Last { LineStart, Space, Other };
    enum class Body { Before, Inside, After };

    // An element whose content is read, and what its end undoes.
    struct OpenElement {
        ElementStyle style;
        bool block = false;
        bool hasBox = false;
        bool list = false;
    };

    // What an element's start means; nothing when its content does not show (hidden elements,
    // display:none, and elements that stand for themselves: br, img, hr).
    std::optional<OpenElement> openElement(HtmlNode element, const ElementStyle& parentStyle);
    // The paragraph ends before the box is popped, so that paragraph still records the block it
    // sat in.
    void closeElement(const OpenElement& element) {
        if (element.list) lists_.pop_back();
        if (element.block) {
            finishParagraph();
            if (element.hasBox) boxes_.pop_back();
        }
    }

    // Reuses the last run when its style matches, so "<b>a</b><strong>b</strong>" yields one bold
    // run "ab".
    TextRun& runFor(const ElementStyle& style) {
        if (!current_.runs.empty()) {
            TextRun& last = current_.runs.back();
            // Image runs are never extended with text.
            if (!last.isImage() && matches(last, style)) return last;
        }
        current_.runs.push_back(makeRun(style));
        return current_.runs.back();
    }

    static bool matches(const TextRun& run, const ElementStyle& style) {
        return run.fontSize == style.fontSize && run.bold == style.bold &&
               run.italic == style.italic && run.underline == style.underline &&
               run.color == style.color && run.link == style.link &&
               run.fontFamily == style.fontFamily;
    }

    static TextRun makeRun(const ElementStyle& style) {
        TextRun run;
        run.fontFamily = style.fontFamily;
        run.fontSize = style.fontSize;
        run.bold = style.bold;
        run.italic = style.italic;
        run.underline = style.underline;
        run.color = style.color;
        run.link = style.link;
        return run;
    }

    void appendText(std::string_view text, const ElementStyle& style) {
        // In preserved text every character is kept, and "\r\n" counts as one break. Spaces set
        // Last::Other, so they are never trimmed.
        if (style.preserveSpace) {
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r' || text[i] == '\n') {
                    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                    appendLineBreak(style);
                } else {
                    runFor(style).text.push_back(text[i]);
                    last_ = Last::Other;
                    hasContent_ = true;
                }
            }
            return;
        }
        size_t i = 0;
        while (i < text.size()) {
            if (isSpace(text[i])) {
                // last_ carries across calls, so "a", " " and " b" arriving separately still give
                // "a b".
                if (last_ == Last::Other) {
                    runFor(style).text.push_back(' ');
                    last_ = Last::Space;
                }
                while (i < text.size() && isSpace(text[i])) ++i;
                continue;
            }
            const size_t start = i;
            while (i < text.size() && !isSpace(text[i])) ++i;
            runFor(style).text.append(text.substr(start, i - start));
            last_ = Last::Other;
            hasContent_ = true;
        }
    }

    // Text that goes in as written (list markers).
    void appendMarker(std::string_view marker, const ElementStyle& style) {
        runFor(style).text.append(marker);
        // The marker ends in a space; marking it as Space lets following source white space
        // collapse into it.
        last_ = Last::Space;
        hasContent_ = true;
    }

    void appendLineBreak(const ElementStyle& style) {
        // Trimming first keeps a space before a break off the line's end: "a <br>b" gives "a\nb".
        trimTrailingSpace();
        runFor(style).text.push_back('\n');
        last_ = Last::LineStart;
        hasContent_ = true;
    }

    void appendImage(InlineImage image, const ElementStyle& style) {
        // An image is always its own run and carries the style, so an image inside a link keeps
        // the link.
        TextRun run = makeRun(style);
        run.image = std::move(image);
        current_.runs.push_back(std::move(run));
        last_ = Last::Other;
        hasContent_ = true;
    }

    void trimTrailingSpace() {
        // Removes only the one space written by collapsing. A run left empty by that is dropped.
        if (last_ != Last::Space || current_.runs.empty()) return;
        TextRun& run = current_.runs.back();
        if (!run.isImage() && !run.text.empty() && run.text.back() == ' ') {
            run.text.pop_back();
            if (run.text.empty()) current_.runs.pop_back();
        }
        last_ = Last::Other;
    }

    void finishParagraph() {
        trimTrailingSpace();
        // Spaces never set hasContent_, so "<p> </p>" adds no paragraph; repeated block boundaries
        // add no empty ones either.
        if (hasContent_) {
            // A line break at the very end only ends the line: it adds no empty line. The run is
            // kept, though empty, when it is all there is, so that an empty line has a font.
            TextRun& last = current_.runs.back();
            if (!last.isImage() && !last.text.empty() && last.text.back() == '\n') {
                last.text.pop_back();
                if (last.text.empty() && current_.runs.size() > 1) current_.runs.pop_back();
            }
            // The paragraph copies the pointers of all boxes open at its end; paragraphs of one
            // block share the same TextBlock objects.
            current_.blocks = boxes_;
            paragraphs_.push_back(std::move(current_));
        }
        // The next paragraph starts clean at a line start.
        current_ = TextParagraph();
        last_ = Last::LineStart;
        hasContent_ = false;
    }

    const StyledTextOptions& options_;
    const ElementStyle bodyStyle_;
    Body body_ = Body::Before;
    std::vector<OpenElement> open_;
    int skipped_ = 0;  // elements open inside one whose content does not show
    std::vector<TextParagraph> paragraphs_;
    TextParagraph current_;
    Last last_ = Last::LineStart;
    bool hasContent_ = false;
    // The blocks now open that have a box, outermost first.
    std::vector<std::shared_ptr<const TextBlock>> boxes_;
    std::vector<ListContext> lists_;
};

// Steps in order: the hidden check, the tag's own meaning, the inline font-size, the other
// declarations, the elements that stand for themselves (br, img, hr), and then block, box, list
// and list-item handling.
std::optional<StyledTextBuilder::OpenElement> StyledTextBuilder::openElement(
    HtmlNode element, const ElementStyle& parentStyle) {
    const std::string_view tag = element.tagName();
    if (contains(kHiddenElements, tag)) return std::nullopt;

    // Each child starts from a copy of its parent's style, so every property is inherited unless
    // changed below.
    ElementStyle style = parentStyle;
    bool block = contains(kBlockElements, tag);
    TextBlock box;

    // What the elements mean before any style.
    if (tag == "b" || tag == "strong" || tag == "th") {
        style.bold = true;
    } else if (tag == "i" || tag == "em" || tag == "cite" || tag == "var" || tag == "dfn") {
        style.italic = true;
    } else if (tag == "u" || tag == "ins") {
        style.underline = true;
    } else if (tag == "a") {
        // An <a> without href is plain text: no link, colour or underline.
        if (auto href = element.attribute("href")) {
            style.link = std::move(*href);
            style.color = options_.linkColor;
            style.underline = true;
        }
    } else if (tag == "font") {
        if (auto color = element.attribute("color"))
            if (auto parsed = parseCssColor(*color)) style.color = *parsed;
        if (auto face = element.attribute("face")) {
            std::string family = cssFirstFontFamily(*face);
            if (!family.empty()) style.fontFamily = std::move(family);
        }
        if (auto size = element.attribute("size"))
            if (auto parsed = fontSizeAttribute(*size)) style.fontSize = *parsed;
    } else if (tag == "small") {
        // Relative to the parent: in 16-point text, small gives about 13.33.
        style.fontSize /= 1.2;
    } else if (tag == "big") {
        style.fontSize *= 1.2;
    } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
        // Factors of the parent size: in 16-point text h1 gives 32 and h6 about 10.72.
        static constexpr double kScale[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
        style.bold = true;
        style.fontSize *= kScale[tag[1] - '1'];
    } else if (tag == "pre" || tag == "code" || tag == "tt" || tag == "kbd" || tag == "samp") {
        style.fontFamily = "Courier";
        // Only pre keeps white space; code, tt, kbd and samp only change the font.
        if (tag == "pre") style.preserveSpace = true;
    } else if (tag == "blockquote") {
        // These defaults form a box, so a blockquote or a list always pushes one; style margins or
        // padding below can replace them.
        box.margin.left = box.margin.right = 40;
    } else if (tag == "ul" || tag == "ol" || tag == "dir" || tag == "menu") {
        box.padding.left = 40;
    } else if (tag == "dd") {
        box.margin.left = 40;
    }

    // The inline style: the font size first, since em lengths of the others refer to it.
    std::vector<CssDeclaration> declarations;
    if (auto css = element.attribute("style")) declarations = parseCssDeclarations(*css);
    // With "margin-left:1em; font-size:20px" the margin is still 20, because font-size is applied
    // before any other declaration whatever its place.
    for (const CssDeclaration& d : declarations)
        if (d.name == "font-size")
            if (auto size = parseCssFontSize(d.value, parentStyle.fontSize, parentStyle.fontSize))
                style.fontSize = *size;
    std::optional<double> styleWidth, styleHeight;
    for (const CssDeclaration& d : declarations) {
        const std::string& name = d.name;
        // Lower-cased for keyword matches, while font declarations get d.value as written so
        // family names keep their case.
        const std::string value = lower(d.value);
        if (name == "display") {
            // display:none returns before br, img and hr are handled, so a hidden image adds
            // nothing and a hidden br no break.
            if (value == "none") return std::nullopt;
            // Any other display value keeps the tag's default, so a span with display:flex stays
            // inline.
            if (value == "block" || value == "list-item" || value == "table") block = true;
            if (value == "inline" || value == "inline-block") block = false;
        } else if (applyCssFontDeclaration(name, d.value, style.fontFamily, style.bold,
                                           style.italic)) {
        } else if (name == "color") {
            if (auto color = parseCssColor(value)) style.color = *color;
        } else if (name == "text-decoration" || name == "text-decoration-line") {
            // "underline overline" underlines, and "none" clears an underline inherited from a
            // link; other values leave it.
            if (value.find("underline") != std::string::npos)
                style.underline = true;
            else if (value == "none")
                style.underline = false;
        } else if (name == "background-color") {
            if (auto color = parseCssColor(value)) box.backgroundColor = *color;
        } else if (name == "background") {
            // The shorthand: the first part that reads as a colour.
            size_t pos = 0;
            // Tries each space-separated word in turn, keeping the first that parseCssColor
            // accepts.
            while (pos < value.size()) {
                size_t end = value.find(' ', pos);
                if (end == std::string::npos) end = value.size();
                if (auto color = parseCssColor(std::string_view(value).substr(pos, end - pos))) {
                    box.backgroundColor = *color;
                    break;
                }
                pos = end + 1;
            }
        } else if (name == "padding") {
            if (auto edges = edgesValue(value, style.fontSize)) box.padding = *edges;
        } else if (name.starts_with("padding-")) {
            // substr(7) keeps the "-", giving "-top" and the like as setEdge expects.
            setEdge(box.padding, std::string_view(name).substr(7), value, style.fontSize);
        } else if (name == "margin") {
            if (auto edges = edgesValue(value, style.fontSize)) box.margin = *edges;
        } else if (name.starts_with("margin-")) {
            setEdge(box.margin, std::string_view(name).substr(6), value, style.fontSize);
        } else if (name == "width") {
            // Used only for images. A later declaration replaces an earlier one, even when it does
            // not parse.
            styleWidth = imageDimension(value, style.fontSize);
        } else if (name == "height") {
            styleHeight = imageDimension(value, style.fontSize);
        }
    }

    if (tag == "br") {
        // The break uses the element's own style, so its run carries that font.
        appendLineBreak(style);
        return std::nullopt;
    }
    if (tag == "img") {
        auto source = element.attribute("src");
        // An image without src adds nothing.
        if (!source) return std::nullopt;
        InlineImage image{std::move(*source), std::nullopt, std::nullopt};
        if (auto width = element.attribute("width"))
            image.width = imageDimension(*width, style.fontSize);
        if (auto height = element.attribute("height"))
            image.height = imageDimension(*height, style.fontSize);
        // Style width and height override the attributes.
        if (styleWidth) image.width = styleWidth;
        if (styleHeight) image.height = styleHeight;
        appendImage(std::move(image), style);
        return std::nullopt;
    }
    if (tag == "hr") {
        // A rule only ends the paragraph; several in a row add no empty paragraphs.
        finishParagraph();
        return std::nullopt;
    }

    const bool hasBox = box.backgroundColor.has_value() || box.padding != EdgeInsets() ||
                        box.margin != EdgeInsets();
    if (block) {
        // The paragraph ends before the box is pushed, so text before the block does not get the
        // block's box. An inline element with margins pushes no box.
        finishParagraph();
        if (hasBox) boxes_.push_back(std::make_shared<const TextBlock>(box));
    }
    const bool list = tag == "ul" || tag == "ol" || tag == "dir" || tag == "menu";
    if (list) {
        ListContext context{tag == "ol", 1};
        if (auto start = element.attribute("start"))
            if (auto n = parseCssLength(*start, 0))
                context.next = static_cast<int>(std::lround(*n));
        lists_.push_back(context);
    }
    if (tag == "li") {
        // An li outside any list, or in an unordered one, gets a bullet. Numbers count up per item
        // of the innermost ordered list. The li is a block, so its marker begins a new paragraph.
        if (!lists_.empty() && lists_.back().ordered)
            appendMarker(std::to_string(lists_.back().next++) + ". ", style);
        else
            appendMarker("\u2022 ", style);
    }

    return OpenElement{std::move(style), block, hasBox, list};
}

}  // namespace

double TextParagraph::leftIndent() const {
    double indent = 0;
    // Sums margin and padding of every enclosing box: an item of a ul inside a blockquote gets 40
    // + 40 = 80.
    for (const auto& block : blocks) indent += block->margin.left + block->padding.left;
    return indent;
}

double TextParagraph::rightIndent() const {
    double indent = 0;
    for (const auto& block : blocks) indent += block->margin.right + block->padding.right;
    return indent;
}

std::string TextParagraph::text() const {
    std::string out;
    // Image runs add nothing, as their text stays empty.
    for (const TextRun& run : runs) out.append(run.text);
    return out;
}

StyledText StyledText::fromHtml(std::string_view html, const StyledTextOptions& options) {
    ElementStyle style;
    style.fontFamily = options.fontFamily;
    style.fontSize = options.fontSize;
    style.color = options.textColor;
    // Read as the parser goes: a text of many thousand elements never stands as a whole tree.
    StyledTextBuilder builder(options, std::move(style));
    // A document that does not parse gives an empty StyledText.
    if (!HtmlDocument::read(html, builder)) return StyledText();
    return StyledText(builder.finish());
}

std::string StyledText::plainText() const {
    std::string out;
    for (size_t i = 0; i < paragraphs_.size(); ++i) {
        // Paragraphs are joined by one '\n', the same character as line breaks inside a paragraph,
        // so the result does not tell the two apart.
        if (i > 0) out.push_back('\n');
        out.append(paragraphs_[i].text());
    }
    return out;
}

}  // namespace platform::text
