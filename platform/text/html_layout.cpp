/*
 * Turns an HTML text into positioned pieces (runs of text, images, frames and rules) for a given
 * width. The constructor parses the text, gathers the rules of every <style> element, and lets
 * Builder walk the element tree through a cascade (default sheet, author rules by specificity,
 * inline style) into a tree of Block, Paragraph and Replaced nodes. The tree is built once and
 * kept in Document, along with the id table. Each layout(width) runs a fresh Layouter over it,
 * which collapses vertical margins, sets paragraphs with layoutInlineRuns, aligns their lines and
 * rewrites the pieces and the anchor tops. pieces() and offsetTopOfElement() read what the last
 * layout() left.
 */
#include "platform/text/html_layout.h"

#include "platform/text/css_values.h"
#include "platform/text/html_document.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/ascii_text.h"

namespace platform::text {

namespace {

// ---- Small text helpers ----

using ascii::isSpace;
using ascii::lower;
using ascii::trim;

using ascii::splitOnSpaces;

// ---- Style sheets ----

// A compound selector: a tag (or any), an id, classes and the link pseudo-class.
struct Selector {
    std::string tag;  // lower case; empty for any element
    std::string id;
    std::vector<std::string> classes;
    // ":link" (or ":any-link"): a link with an address. No link counts as visited.
    bool link = false;
    // A tag adds 1, each class or link pseudo-class 100, an id 10000; "a.nav:link" scores 1 + 100
    // + 100 = 201. Only the order of matched author rules uses it.
    int specificity = 0;
};

// The declarations are shared by every selector of one comma list, so "h1, h2 {...}" makes two
// rules over one parsed vector.
struct Rule {
    Selector selector;
    std::shared_ptr<const std::vector<CssDeclaration>> declarations;
};

// Bytes of 0x80 and up count as name characters, so a UTF-8 class or id name is read whole.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// "tag", "*", ".class", "#id", ":link" and their combinations; nothing for any other selector.
std::optional<Selector> parseSelector(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    Selector selector;
    size_t pos = 0;
    // "*" matches any element and adds no specificity; a selector starting with neither "*" nor a
    // name character goes on to the loop with no tag.
    if (text[0] == '*') {
        pos = 1;
    } else if (isNameChar(text[0])) {
        while (pos < text.size() && isNameChar(text[pos])) ++pos;
        selector.tag = lower(text.substr(0, pos));
        selector.specificity += 1;
    }
    // Any character other than ':', '.' or '#' here drops the whole selector; a space between
    // compounds does that too, so descendant and child selectors ("div p", "ul > li") give no
    // rule.
    while (pos < text.size()) {
        const char kind = text[pos];
        if (kind == ':') {
            const size_t start = ++pos;
            while (pos < text.size() && isNameChar(text[pos])) ++pos;
            const std::string name = lower(text.substr(start, pos - start));
            // Only the link pseudo-classes are kept; any other (":hover", ":first-child", or a
            // colon with no name) drops the selector, so its rule never matches anything.
            if (name != "link" && name != "any-link" && name != "-webkit-any-link")
                return std::nullopt;
            selector.link = true;
            selector.specificity += 100;
            continue;
        }
        if (kind != '.' && kind != '#') return std::nullopt;
        const size_t start = ++pos;
        while (pos < text.size() && isNameChar(text[pos])) ++pos;
        // A "." or "#" with no name after it makes no selector.
        if (pos == start) return std::nullopt;
        std::string name(text.substr(start, pos - start));
        if (kind == '#') {
            // Two different ids can never both match, so the selector is dropped; the same id
            // written twice is kept and counted twice.
            if (!selector.id.empty() && selector.id != name) return std::nullopt;
            selector.id = std::move(name);
            selector.specificity += 10000;
        } else {
            selector.classes.push_back(std::move(name));
            selector.specificity += 100;
        }
    }
    return selector;
}

// Skips a {...} block with nested braces from `pos` (at the "{"); returns the position after
// it.
size_t skipBlock(std::string_view css, size_t pos) {
    // Depth rises at each "{" and the block ends at the "}" that brings it back to zero; an
    // unclosed block runs to the end of the sheet.
    int depth = 0;
    for (; pos < css.size(); ++pos) {
        if (css[pos] == '{') ++depth;
        if (css[pos] == '}' && --depth == 0) return pos + 1;
    }
    return css.size();
}

// Appends the rules of a style sheet in order.
void parseStyleSheet(std::string_view source, std::vector<Rule>& rules) {
    // Comments out; the HTML comment marks that old pages wrap style sheets in count as space.
    std::string css;
    css.reserve(source.size());
    // Each comment, "<!--" and "-->" becomes one space so the text on either side stays apart; an
    // unclosed comment swallows the rest of the sheet.
    for (size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string_view::npos ? source.size() : end + 2;
            css.push_back(' ');
        } else if (source.compare(i, 4, "<!--") == 0) {
            i += 4;
            css.push_back(' ');
        } else if (source.compare(i, 3, "-->") == 0) {
            i += 3;
            css.push_back(' ');
        } else {
            css.push_back(source[i++]);
        }
    }

    size_t pos = 0;
    while (pos < css.size()) {
        while (pos < css.size() && (isSpace(css[pos]) || css[pos] == '}' || css[pos] == ';')) ++pos;
        if (pos >= css.size()) break;
        // An at-rule with a block (@media, @font-face) is skipped with everything nested in it, so
        // rules inside @media never apply; one ending in ";" (@import, @charset) is skipped to the
        // semicolon.
        if (css[pos] == '@') {
            const size_t semicolon = css.find(';', pos);
            const size_t brace = css.find('{', pos);
            if (brace != std::string::npos && (semicolon == std::string::npos || brace < semicolon))
                pos = skipBlock(css, brace);
            else
                pos = semicolon == std::string::npos ? css.size() : semicolon + 1;
            continue;
        }
        const size_t brace = css.find('{', pos);
        if (brace == std::string::npos) break;
        // An ordinary rule ends at the first "}" after its "{", with no nesting; an unclosed rule
        // takes the rest of the sheet as declarations.
        size_t close = css.find('}', brace);
        if (close == std::string::npos) close = css.size();
        const std::string_view selectors = std::string_view(css).substr(pos, brace - pos);
        auto declarations = std::make_shared<const std::vector<CssDeclaration>>(
            parseCssDeclarations(std::string_view(css).substr(brace + 1, close - brace - 1)));
        size_t start = 0;
        // Each comma-separated part is parsed on its own; parts that make no selector, an empty
        // one among them, are skipped while the rest keep the shared declarations.
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos) comma = selectors.size();
            if (auto selector = parseSelector(selectors.substr(start, comma - start)))
                rules.push_back(Rule{std::move(*selector), declarations});
            start = comma + 1;
        }
        pos = close + 1;
    }
}

// The default style of the elements, as a browser's (the parts that move things vertically).
constexpr std::string_view kDefaultStyleSheet =
    "html, address, article, aside, blockquote, body, caption, center, dd, details, dir, div,"
    "dl, dt, fieldset, figcaption, figure, footer, form, h1, h2, h3, h4, h5, h6, header, hr,"
    "legend, main, menu, nav, ol, p, pre, section, summary, table, tbody, td, tfoot, th, thead,"
    "tr, ul { display: block }"
    "li { display: list-item }"
    "head, script, style, title, template, meta, link, base, noscript, param, datalist,"
    "area, map, audio { display: none }"
    "body { margin: 8px }"
    "p, dl { margin: 1em 0 }"
    "blockquote, figure { margin: 1em 40px }"
    "ul, ol, menu, dir { margin: 1em 0; padding-left: 40px }"
    "dd { margin-left: 40px }"
    "h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold }"
    "h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold }"
    "h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold }"
    "h4 { margin: 1.33em 0; font-weight: bold }"
    "h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold }"
    "h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold }"
    "pre { margin: 1em 0; font-family: monospace; white-space: pre }"
    "code, kbd, samp, tt { font-family: monospace }"
    "b, strong, th { font-weight: bold }"
    "i, em, cite, var, dfn, address { font-style: italic }"
    "small, sub, sup { font-size: smaller }"
    "big { font-size: larger }"
    "hr { margin: 0.5em 0 }"
    "center { text-align: center }"
    "a:link { color: #0000ee; text-decoration: underline }";

// Parsed once, on first use, by the static initializer, and shared by every layout.
const std::vector<Rule>& defaultRules() {
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> parsed;
        parseStyleSheet(kDefaultStyleSheet, parsed);
        return parsed;
    }();
    return rules;
}

// ---- Computed styles ----

enum class Display { Inline, Block, None };
// Where the lines of a paragraph sit (justified text is set flush left).
enum class TextAlign { Left, Center, Right };
// PreWrap stands for pre-wrap, pre-line and break-spaces alike: white space kept, lines wrapped.
enum class WhiteSpace { Normal, NoWrap, Pre, PreWrap };

// Normal leaves the line height to the fonts, Factor is a unitless number multiplied by each
// element's own font size, and Px is a fixed height.
struct LineHeight {
    enum class Kind { Normal, Factor, Px } kind = Kind::Normal;
    double value = 0;
};

// The inherited part of a style.
struct TextStyle {
    std::string fontFamily;
    // Replaced by HtmlLayoutOptions::defaultFontSize for the root in Builder::build.
    double fontSize = 16;
    bool bold = false;
    bool italic = false;
    LineHeight lineHeight;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    TextAlign textAlign = TextAlign::Left;
    Rgba color;
    // Drawn with a line below: set by the element or by one around it (a decoration reaches
    // the text inside and cannot be taken off there, as in CSS).
    bool underline = false;
    // Inherited with the rest of the style, so every run inside an <a href> carries its target.
    std::optional<std::string> link;  // the enclosing <a href>, as written
};

struct Length {
    double value = 0;
    bool percent = false;
    // "auto" (margins only): 0 until the layout shares out the room left beside a box.
    bool isAuto = false;

    // A percentage is taken of `base`: 50% of 320 gives 160. Auto gives 0, and only leftMargin
    // later gives an auto margin any room.
    double resolve(double base) const {
        if (isAuto) return 0;
        return percent ? value * base / 100.0 : value;
    }
};

struct BoxEdges {
    Length top, right, bottom, left;
};

// The part of a style that belongs to the element's box.
struct BoxStyle {
    Display display = Display::Inline;
    BoxEdges margin;
    BoxEdges padding;
    std::optional<Length> maxWidth;
    std::optional<Length> width;
    std::optional<Length> height;
};

// A length of a box property: px, pt, em, rem, a bare number, a percentage of the containing
// block's width, or "auto" (which the layout settles; as a margin it centres a narrower box).
std::optional<Length> boxLength(std::string_view value, double fontSize, double rootSize) {
    // The value is lower-cased first; parseCssLength gets the root font size as its base when the
    // value ends in "rem" and the element's font size otherwise.
    const std::string v = lower(trim(value));
    if (v == "auto") return Length{0, false, true};
    if (!v.empty() && v.back() == '%') {
        const auto number = parseCssLength(std::string_view(v).substr(0, v.size() - 1), 0);
        if (!number) return std::nullopt;
        return Length{*number, true};
    }
    const auto px = parseCssLength(v, v.ends_with("rem") ? rootSize : fontSize);
    if (!px) return std::nullopt;
    return Length{*px, false};
}

// A margin or padding shorthand of one to four box lengths.
std::optional<BoxEdges> edgesValue(std::string_view value, double fontSize, double rootSize) {
    return parseCssBoxShorthand<BoxEdges>(
        value, [&](std::string_view part) { return boxLength(part, fontSize, rootSize); });
}

// A size attribute of an image: "300", "300px" or "50%".
std::optional<Length> sizeAttribute(std::string_view value) {
    // A negative or unreadable size gives nothing; a bare "300" reads as 300 px.
    const std::string v = lower(trim(value));
    if (v.empty()) return std::nullopt;
    if (v.back() == '%') {
        const auto number = parseCssLength(std::string_view(v).substr(0, v.size() - 1), 0);
        if (!number || *number < 0) return std::nullopt;
        return Length{*number, true};
    }
    const auto px = parseCssLength(v, 0);
    if (!px || *px < 0) return std::nullopt;
    return Length{*px, false};
}

// The line height of text in a style, in px; nothing for "normal".
std::optional<float> lineHeightOf(const TextStyle& style) {
    // A factor of 1.5 at a 16 px font gives 24 px.
    switch (style.lineHeight.kind) {
        case LineHeight::Kind::Normal:
            return std::nullopt;
        case LineHeight::Kind::Factor:
            return static_cast<float>(style.lineHeight.value * style.fontSize);
        case LineHeight::Kind::Px:
            return static_cast<float>(style.lineHeight.value);
    }
    return std::nullopt;
}

// ---- The box tree ----

// An image or embedded frame: the sizes its attributes and style give, and its natural size.
struct ImageBox {
    // An embedded frame (iframe, object, embed, video) rather than an image.
    bool frame = false;
    std::optional<Length> width;
    std::optional<Length> height;
    std::optional<Length> maxWidth;
    std::optional<graphics::Size> natural;

    // Width may be a percentage of `containingWidth`, but a percentage height is ignored. One
    // given side gets the other from the natural ratio: natural 200x100 with width 50 gives height
    // 25. Without a natural size the missing side equals the given one; with neither given the
    // natural size is used (0x0 when unknown). Max-width then shrinks both in proportion: natural
    // 800x400 capped at 320 gives 320x160.
    graphics::Size resolve(double containingWidth) const {
        std::optional<double> w, h;
        if (width) w = finiteLengthOrZero(width->resolve(containingWidth));
        if (height && !height->percent) h = finiteLengthOrZero(height->value);
        const double nw = natural ? finiteLengthOrZero(natural->width) : 0;
        const double nh = natural ? finiteLengthOrZero(natural->height) : 0;
        if (w && !h) h = nw > 0 ? *w * nh / nw : *w;
        if (h && !w) w = nh > 0 ? *h * nw / nh : *h;
        if (!w) {
            w = nw;
            h = nh;
        }
        if (maxWidth) {
            const double limit = finiteLengthOrZero(maxWidth->resolve(containingWidth));
            if (*w > limit) {
                h = *w > 0 ? *h * limit / *w : 0;
                w = limit;
            }
        }
        return {static_cast<float>(*w), static_cast<float>(*h)};
    }
};

// One struct for the three kinds of box; each kind reads only its own group of fields below, and
// the margin, padding, max-width and anchor fields above.
struct Node {
    enum class Kind { Block, Paragraph, Replaced };

    explicit Node(Kind k) : kind(k) {}

    Kind kind;
    BoxEdges margin;
    BoxEdges padding;
    std::optional<Length> maxWidth;
    // -1 when the element has no id or a repeated one; otherwise an index into
    // Document::anchorShown and anchorTops.
    int anchor = -1;  // the element's id, as an index into the anchors

    // Block: the boxes and paragraphs inside, in order.
    std::vector<std::unique_ptr<Node>> children;

    // Paragraph: the runs (image runs get their size at each layout), the block's line box.
    std::vector<TextRun> runs;
    // The index of the image's run in `runs`, with the sizes it resolves against the paragraph
    // width at each layout.
    std::vector<std::pair<size_t, ImageBox>> images;
    // Inline elements with an id: the anchor and the first run after the element's start.
    std::vector<std::pair<int, size_t>> anchors;
    // The metrics of the enclosing block's font, not of any run, handed to the inline layout for
    // every line.
    FontMetrics strut;
    std::optional<float> lineHeight;
    // Kept parallel to `runs`: entry i is run i's line height, nothing for "normal".
    std::vector<std::optional<float>> runLineHeights;
    // False for nowrap and pre, whose lines break only at line breaks in the text.
    bool wrap = true;
    TextAlign textAlign = TextAlign::Left;

    // Replaced: an image or frame, or a rule of a fixed height.
    ImageBox image;
    std::string source;               // an image's src, as written
    std::optional<std::string> link;  // the enclosing link's target
    // Set only for <hr>; it makes the box a Rule piece instead of an Image.
    std::optional<double> fixedHeight;
};

// The document as read, and the positions of the last layout.
struct Document {
    // Everything up to `anchorShown` is made once by the constructor; anchorTops, width, height
    // and pieces are rewritten by each layout().
    HtmlLayoutOptions options;
    std::unique_ptr<Node> root;
    std::unordered_map<std::string, int> ids;  // the first element of each id
    std::vector<bool> anchorShown;
    // Same length and indices as anchorShown once a layout has run; empty before the first.
    std::vector<float> anchorTops;
    float width = 0;
    float height = 0;
    std::vector<HtmlLayout::Piece> pieces;
    // Scratch space of the paragraph layout.
    std::vector<LaidOutLine> lines;
    std::vector<LineFragment> fragments;
};

// Reads the document into the box tree.
class Builder {
  public:
    Builder(Document& impl, const std::vector<Rule>& authorRules)
        : impl_(impl), authorRules_(authorRules) {}

    // The viewport is an anonymous block around the root element. A paragraph is open before the
    // root is read and flushed after it, so inline content outside any block still lands in the
    // viewport. The root goes in with isRoot so its font size becomes the base for rem.
    std::unique_ptr<Node> build(HtmlNode rootElement) {
        auto viewport = std::make_unique<Node>(Node::Kind::Block);
        block_ = viewport.get();
        TextStyle initial;
        initial.fontFamily = impl_.options.defaultFontFamily;
        initial.fontSize = finiteLengthOrZero(impl_.options.defaultFontSize);
        rootFontSize_ = initial.fontSize;
        blockStyle_ = initial;
        startParagraph();
        element(rootElement, initial, true);
        flushParagraph();
        return viewport;
    }

  private:
    // Declarations come out in the order they must apply, later winning: default rules in sheet
    // order, then the matching author rules sorted by specificity (stable, so ties keep sheet
    // order), then the style attribute. Class names compare case-sensitively, tag names in lower
    // case.
    std::vector<CssDeclaration> cascade(HtmlNode element, std::string_view tag) const {
        std::optional<std::string> id = element.attribute("id");
        std::vector<std::string_view> classes;
        const std::optional<std::string> classAttribute = element.attribute("class");
        if (classAttribute) classes = splitOnSpaces(*classAttribute);
        // Only an <a> or <area> with an href matches ":link"; no link is treated as visited.
        const bool isLink = (tag == "a" || tag == "area") && element.attribute("href");
        const auto matches = [&](const Selector& s) {
            if (!s.tag.empty() && s.tag != tag) return false;
            if (s.link && !isLink) return false;
            if (!s.id.empty() && (!id || *id != s.id)) return false;
            for (const std::string& c : s.classes)
                if (std::find(classes.begin(), classes.end(), c) == classes.end()) return false;
            return true;
        };

        std::vector<CssDeclaration> result;
        for (const Rule& rule : defaultRules())
            if (matches(rule.selector))
                result.insert(result.end(), rule.declarations->begin(), rule.declarations->end());
        std::vector<const Rule*> matched;
        for (const Rule& rule : authorRules_)
            if (matches(rule.selector)) matched.push_back(&rule);
        std::stable_sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
            return a->selector.specificity < b->selector.specificity;
        });
        for (const Rule* rule : matched)
            result.insert(result.end(), rule->declarations->begin(), rule->declarations->end());
        if (auto style = element.attribute("style")) {
            auto inlineDeclarations = parseCssDeclarations(*style);
            result.insert(result.end(), std::make_move_iterator(inlineDeclarations.begin()),
                          std::make_move_iterator(inlineDeclarations.end()));
        }
        return result;
    }

    // font-size is settled in a first pass so that em lengths in every other declaration use the
    // element's own size: "margin: 1em; font-size: 20px" gives a 20 px margin whatever the order.
    // Unknown properties and unreadable values leave the inherited or earlier value.
    void computeStyle(const std::vector<CssDeclaration>& declarations, const TextStyle& parent,
                      TextStyle& style, BoxStyle& box, bool isRoot) {
        for (const CssDeclaration& d : declarations)
            if (d.name == "font-size")
                if (auto size = parseCssFontSize(d.value, parent.fontSize, rootFontSize_))
                    style.fontSize = *size;
        if (isRoot) rootFontSize_ = style.fontSize;
        const double em = style.fontSize;
        // The last text-decoration of this element decides, but it is ORed with the parent's at
        // the end, so "none" cannot take off a decoration from around it.
        bool underline = false;
        for (const CssDeclaration& d : declarations) {
            const std::string& name = d.name;
            // Lower-cased for keyword comparisons; color and font declarations are handed the
            // value as written.
            const std::string value = lower(d.value);
            if (name == "text-decoration" || name == "text-decoration-line") {
                if (value.find("underline") != std::string::npos)
                    underline = true;
                else if (trim(value) == "none")
                    underline = false;
            } else if (name == "display") {
                // A value not listed here ("contents", "table-cell" aside) leaves the display as
                // it was; every table value counts as a block.
                if (value == "none")
                    box.display = Display::None;
                else if (value == "inline")
                    box.display = Display::Inline;
                else if (value == "block" || value == "list-item" || value.starts_with("table") ||
                         value == "inline-block" || value == "flex" || value == "grid" ||
                         value == "inline-table" || value == "inline-flex")
                    box.display = Display::Block;
            } else if (applyCssFontDeclaration(name, d.value, style.fontFamily, style.bold,
                                               style.italic)) {
            } else if (name == "line-height") {
                lineHeightValue(value, em, style.lineHeight);
            } else if (name == "white-space") {
                if (value == "normal")
                    style.whiteSpace = WhiteSpace::Normal;
                else if (value == "nowrap")
                    style.whiteSpace = WhiteSpace::NoWrap;
                else if (value == "pre")
                    style.whiteSpace = WhiteSpace::Pre;
                else if (value == "pre-wrap" || value == "pre-line" || value == "break-spaces")
                    style.whiteSpace = WhiteSpace::PreWrap;
            } else if (name == "text-align") {
                if (value == "center" || value == "-webkit-center")
                    style.textAlign = TextAlign::Center;
                else if (value == "right" || value == "-webkit-right" || value == "end")
                    style.textAlign = TextAlign::Right;
                else if (value == "left" || value == "justify" || value == "start" ||
                         value == "-webkit-left")
                    style.textAlign = TextAlign::Left;
            } else if (name == "color") {
                if (auto color = parseCssColor(d.value)) style.color = *color;
            } else if (name == "margin") {
                if (auto edges = edgesValue(value, em, rootFontSize_)) box.margin = *edges;
            } else if (name.starts_with("margin-")) {
                // The rest of the name after "margin" ("-top", "-left") tells setCssBoxSide which
                // edge to set.
                if (auto length = boxLength(value, em, rootFontSize_))
                    setCssBoxSide(box.margin, std::string_view(name).substr(6), *length);
            } else if (name == "padding") {
                if (auto edges = edgesValue(value, em, rootFontSize_)) box.padding = *edges;
            } else if (name.starts_with("padding-")) {
                if (auto length = boxLength(value, em, rootFontSize_))
                    setCssBoxSide(box.padding, std::string_view(name).substr(7), *length);
            } else if (name == "max-width") {
                // "auto" is not a max-width value and is ignored, keeping any earlier one; "none"
                // clears it.
                if (value == "none")
                    box.maxWidth.reset();
                else if (value != "auto")
                    if (auto length = boxLength(value, em, rootFontSize_)) box.maxWidth = length;
            } else if (name == "width" || name == "height") {
                auto& target = name == "width" ? box.width : box.height;
                if (value == "auto")
                    target.reset();
                else if (auto length = boxLength(value, em, rootFontSize_))
                    target = length;
            }
        }
        style.underline = parent.underline || underline;
    }

    // A percentage becomes a fixed px height of this element's size (150% at 16 px gives 24 px,
    // inherited as 24). A unitless number (last character a digit or ".") stays a factor that each
    // descendant multiplies by its own size. Negative values are ignored.
    static void lineHeightValue(const std::string& value, double em, LineHeight& lineHeight) {
        if (value == "normal") {
            lineHeight = LineHeight{};
            return;
        }
        const std::string_view v = trim(value);
        if (!v.empty() && v.back() == '%') {
            if (auto n = parseCssLength(v.substr(0, v.size() - 1), 0))
                if (*n >= 0) lineHeight = LineHeight{LineHeight::Kind::Px, *n * em / 100.0};
            return;
        }
        const bool unitless =
            !v.empty() && ((v.back() >= '0' && v.back() <= '9') || v.back() == '.');
        if (auto n = parseCssLength(v, em); n && *n >= 0)
            lineHeight = unitless ? LineHeight{LineHeight::Kind::Factor, *n}
                                  : LineHeight{LineHeight::Kind::Px, *n};
    }

    // The first element with a given id takes an anchor; a later one with the same id gets -1 and
    // is never found by offsetTopOfElement. Anchors are numbered in reading order.
    int anchorFor(HtmlNode element, bool shown) {
        auto id = element.attribute("id");
        if (!id || id->empty()) return -1;
        if (impl_.ids.count(*id) != 0) return -1;  // a later element with the same id
        const int anchor = static_cast<int>(impl_.anchorShown.size());
        impl_.ids.emplace(std::move(*id), anchor);
        impl_.anchorShown.push_back(shown);
        return anchor;
    }

    // The elements with ids inside a hidden element are at 0.
    void registerHidden(HtmlNode element) {
        anchorFor(element, false);
        for (HtmlNode child = element.firstChild(); child; child = child.nextSibling())
            if (child.isElement()) registerHidden(child);
    }

    void element(HtmlNode element, const TextStyle& parent, bool isRoot = false) {
        const std::string_view tag = element.tagName();
        // The child starts from a copy of the parent's text style (font, colour, link,
        // white-space, alignment) and a fresh box style.
        TextStyle style = parent;
        BoxStyle box;
        computeStyle(cascade(element, tag), parent, style, box, isRoot);
        if (tag == "a")
            if (auto href = element.attribute("href")) style.link = *href;
        // Checked before the tag cases, so a hidden <br>, image or <hr> adds nothing.
        if (box.display == Display::None) {
            registerHidden(element);
            return;
        }

        if (tag == "br") {
            inlineAnchor(element);
            appendLineBreak(style);
            return;
        }
        const bool image = tag == "img";
        if (image || tag == "iframe" || tag == "object" || tag == "embed" || tag == "video") {
            ImageBox replaced = imageBox(element, box, image);
            replaced.frame = !image;
            // An object names what it plays by "data", the others by "src".
            auto source = element.attribute(tag == "object" ? "data" : "src");
            // An image or frame styled as a block becomes a box of its own between paragraphs;
            // otherwise it is an inline run within the current paragraph.
            if (box.display == Display::Block) {
                auto node = std::make_unique<Node>(Node::Kind::Replaced);
                node->margin = box.margin;
                node->padding = box.padding;
                node->image = std::move(replaced);
                node->source = source.value_or("");
                node->link = style.link;
                addBlock(std::move(node), element);
            } else {
                inlineAnchor(element);
                appendImage(std::move(replaced), source, style);
            }
            return;
        }
        // A rule is a block whatever its display, except none, and keeps only its margins; its
        // padding is not read.
        if (tag == "hr") {
            auto node = std::make_unique<Node>(Node::Kind::Replaced);
            node->margin = box.margin;
            node->fixedHeight = 2;  // its top and bottom border
            addBlock(std::move(node), element);
            return;
        }

        // The outer block and its style are saved, the children read into the new block, its last
        // paragraph flushed while blockStyle_ still holds the inner style, and the outer state put
        // back, so text after the block forms a new paragraph of the outer block.
        if (box.display == Display::Block) {
            auto node = std::make_unique<Node>(Node::Kind::Block);
            node->margin = box.margin;
            node->padding = box.padding;
            node->maxWidth = box.maxWidth;
            Node* inner = addBlock(std::move(node), element);
            Node* const outerBlock = block_;
            const TextStyle outerStyle = blockStyle_;
            block_ = inner;
            blockStyle_ = style;
            children(element, style);
            flushParagraph();
            block_ = outerBlock;
            blockStyle_ = outerStyle;
            return;
        }

        inlineAnchor(element);
        children(element, style);
    }

    // Comments, processing instructions and other nodes that are neither text nor element are
    // skipped.
    void children(HtmlNode element, const TextStyle& style) {
        for (HtmlNode child = element.firstChild(); child; child = child.nextSibling()) {
            if (child.isText())
                appendText(child.text(), style);
            else if (child.isElement())
                this->element(child, style);
        }
    }

    // CSS width and height override the attributes. A frame gets 300x150 as its natural size, the
    // default size of a replaced element in CSS; an image gets the size options.imageSize reports
    // for its src, or none when there is no callback.
    ImageBox imageBox(HtmlNode element, const BoxStyle& box, bool image) const {
        ImageBox result;
        if (auto width = element.attribute("width")) result.width = sizeAttribute(*width);
        if (auto height = element.attribute("height")) result.height = sizeAttribute(*height);
        if (box.width) result.width = box.width;
        if (box.height) result.height = box.height;
        result.maxWidth = box.maxWidth;
        if (!image) {
            result.natural = graphics::Size{300, 150};
        } else if (auto source = element.attribute("src"); source && impl_.options.imageSize) {
            result.natural = impl_.options.imageSize(*source);
        }
        return result;
    }

    // Ends the paragraph before a block and adds the block to the current one.
    Node* addBlock(std::unique_ptr<Node> node, HtmlNode element) {
        flushParagraph();
        node->anchor = anchorFor(element, true);
        Node* added = node.get();
        block_->children.push_back(std::move(node));
        return added;
    }

    // Remembers the index the next run will have and forces a new run, so the anchor points to the
    // run that starts at the element: a <span id> after the text of run 0 records (anchor, 1).
    void inlineAnchor(HtmlNode element) {
        const int anchor = anchorFor(element, true);
        if (anchor < 0) return;
        paragraph_->anchors.emplace_back(anchor, paragraph_->runs.size());
        newRun_ = true;
    }

    // Text joins the last run when nothing forces a new run and the last run is text with the same
    // font, colour, underline, link and line height; otherwise a run is started with this style.
    TextRun& runFor(const TextStyle& style) {
        auto& runs = paragraph_->runs;
        if (!newRun_ && !runs.empty()) {
            TextRun& last = runs.back();
            if (!last.isImage() && last.fontSize == style.fontSize && last.bold == style.bold &&
                last.italic == style.italic && last.fontFamily == style.fontFamily &&
                last.color == style.color && last.underline == style.underline &&
                last.link == style.link && paragraph_->runLineHeights.back() == lineHeightOf(style))
                return last;
        }
        newRun_ = false;
        TextRun run;
        run.fontFamily = style.fontFamily;
        run.fontSize = style.fontSize;
        run.bold = style.bold;
        run.italic = style.italic;
        run.color = style.color;
        run.underline = style.underline;
        run.link = style.link;
        runs.push_back(std::move(run));
        // Trimming first keeps runLineHeights exactly parallel to runs even if it was out of step.
        paragraph_->runLineHeights.resize(runs.size() - 1);
        paragraph_->runLineHeights.push_back(lineHeightOf(style));
        return runs.back();
    }

    void appendText(std::string_view text, const TextStyle& style) {
        // Kept white space: every character is copied, and CR, LF and CR LF each become one line
        // break.
        if (style.whiteSpace == WhiteSpace::Pre || style.whiteSpace == WhiteSpace::PreWrap) {
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r' || text[i] == '\n') {
                    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                    appendLineBreak(style);
                    continue;
                }
                runFor(style).text.push_back(text[i]);
                hasContent_ = true;
                lastSpace_ = false;
            }
            return;
        }
        // Collapsing white space: each stretch of spaces becomes one space in the current style,
        // or none when the paragraph starts or the last character was a space. "a␣␣<b>␣b</b>"
        // gives "a␣" then bold "b". A space alone never sets hasContent_.
        size_t i = 0;
        while (i < text.size()) {
            if (isSpace(text[i])) {
                while (i < text.size() && isSpace(text[i])) ++i;
                if (!lastSpace_) {
                    runFor(style).text.push_back(' ');
                    lastSpace_ = true;
                }
                continue;
            }
            const size_t start = i;
            while (i < text.size() && !isSpace(text[i])) ++i;
            runFor(style).text.append(text.substr(start, i - start));
            hasContent_ = true;
            lastSpace_ = false;
        }
    }

    // A line break is content and counts as a space, so white space right after it is dropped.
    void appendLineBreak(const TextStyle& style) {
        runFor(style).text.push_back('\n');
        hasContent_ = true;
        lastSpace_ = true;
    }

    // The width and height of the InlineImage stay empty until Layouter::paragraph fills them from
    // the ImageBox; newRun_ keeps following text out of this run.
    void appendImage(ImageBox image, std::optional<std::string> source, const TextStyle& style) {
        TextRun run;
        run.fontFamily = style.fontFamily;
        run.fontSize = style.fontSize;
        run.bold = style.bold;
        run.italic = style.italic;
        run.image = InlineImage{source.value_or(std::string()), std::nullopt, std::nullopt};
        run.link = style.link;
        paragraph_->images.emplace_back(paragraph_->runs.size(), std::move(image));
        paragraph_->runs.push_back(std::move(run));
        paragraph_->runLineHeights.resize(paragraph_->runs.size() - 1);
        paragraph_->runLineHeights.push_back(lineHeightOf(style));
        hasContent_ = true;
        lastSpace_ = false;
        newRun_ = true;
    }

    void startParagraph() {
        paragraph_ = std::make_unique<Node>(Node::Kind::Paragraph);
        hasContent_ = false;
        lastSpace_ = true;
        newRun_ = false;
    }

    // Ends the paragraph being read; one with nothing to show is dropped, unless it holds an
    // element with an id.
    void flushParagraph() {
        // A paragraph of white space only is dropped; one with anchors but no content keeps no
        // runs, so its anchors are placed at the current height without taking room.
        if (hasContent_ || !paragraph_->anchors.empty()) {
            Node& p = *paragraph_;
            if (!hasContent_) {
                p.runs.clear();
                p.images.clear();
            }
            // A line break at the very end only ends the last line.
            if (!p.runs.empty() && !p.runs.back().isImage() && p.runs.back().text.ends_with('\n')) {
                p.runs.back().text.pop_back();
            }
            // Strut, line height, wrapping and alignment come from the enclosing block's style,
            // not from the inline elements inside the paragraph.
            p.strut = FontMetrics::forFamily(
                blockStyle_.fontFamily, static_cast<float>(blockStyle_.fontSize), blockStyle_.bold);
            p.lineHeight = lineHeightOf(blockStyle_);
            p.runLineHeights.resize(p.runs.size());
            p.wrap = blockStyle_.whiteSpace == WhiteSpace::Normal ||
                     blockStyle_.whiteSpace == WhiteSpace::PreWrap;
            p.textAlign = blockStyle_.textAlign;
            block_->children.push_back(std::move(paragraph_));
        }
        startParagraph();
    }

    Document& impl_;
    const std::vector<Rule>& authorRules_;
    // Replaced by the root element's computed size once it is read; the base of every rem length.
    double rootFontSize_ = 16;

    // Points into the tree being built; never null after build() starts.
    Node* block_ = nullptr;  // the block that gets the boxes and paragraphs being read
    TextStyle blockStyle_;
    std::unique_ptr<Node> paragraph_;
    bool hasContent_ = false;
    // Starts true in each paragraph so leading white space is dropped.
    bool lastSpace_ = true;  // a collapsible space would be dropped here
    bool newRun_ = false;    // the next text starts a run of its own
};

// Vertical margins that wait to collapse with what comes next.
struct PendingMargin {
    double positive = 0;
    double negative = 0;

    void add(double margin) {
        if (margin > 0)
            positive = std::max(positive, margin);
        else
            negative = std::min(negative, margin);
    }
    double resolve() const { return positive + negative; }
};

// One Layouter serves one layout() call: y_ is the top of the next content, pending_ the margins
// not yet placed, awaiting_ the blocks whose top is still unknown, and paragraphs_ numbers the
// pieces' paragraphs.
class Layouter {
  public:
    explicit Layouter(Document& impl) : impl_(impl) {}

    // Every anchor starts at 0. The content height includes the margins still pending at the end,
    // such as body's bottom margin, and blocks still waiting for content get that bottom as their
    // top.
    double run(double width) {
        impl_.anchorTops.assign(impl_.anchorShown.size(), 0.0f);
        impl_.pieces.clear();
        if (impl_.root) block(*impl_.root, 0, width);
        const double bottom = y_ + pending_.resolve();
        for (int anchor : awaiting_) impl_.anchorTops[anchor] = static_cast<float>(bottom);
        return bottom;
    }

  private:
    // Puts the waiting margins in, at the start of content; the blocks that waited for their
    // top get it.
    void flush() {
        y_ += pending_.resolve();
        pending_ = PendingMargin();
        for (int anchor : awaiting_) impl_.anchorTops[anchor] = static_cast<float>(y_);
        awaiting_.clear();
    }

    void setTop(int anchor, double y) {
        if (anchor >= 0) impl_.anchorTops[anchor] = static_cast<float>(y);
    }

    void layoutChild(Node& node, double x, double width) {
        switch (node.kind) {
            case Node::Kind::Block:
                block(node, x, width);
                break;
            case Node::Kind::Paragraph:
                paragraph(node, x, width);
                break;
            case Node::Kind::Replaced:
                replaced(node, x, width);
                break;
        }
    }

    // The left margin of a box `boxWidth` wide (margins excluded) once its auto margins have
    // the room left beside it, as in CSS: both auto centre the box, a left one alone pushes it
    // to the right. A box as wide as its containing block, or wider, keeps its margins.
    static double leftMargin(const BoxEdges& margin, double containingWidth, double boxWidth) {
        const double left = margin.left.resolve(containingWidth);
        const double room =
            containingWidth - left - margin.right.resolve(containingWidth) - boxWidth;
        if (!margin.left.isAuto || !(room > 0)) return left;
        return margin.right.isAuto ? left + room / 2 : left + room;
    }

    // Auto margins resolve to 0 here, so a block fills its containing width and auto margins
    // centre it only when max-width narrows it. Percentage padding is taken of the containing
    // width. Top padding ends margin collapsing: the pending margins are placed and the block's
    // top is above the padding. Without it the block's top waits for its first content.
    void block(Node& node, double x, double containingWidth) {
        const double marginLeft = node.margin.left.resolve(containingWidth);
        const double marginRight = node.margin.right.resolve(containingWidth);
        const double paddingTop = node.padding.top.resolve(containingWidth);
        const double paddingBottom = node.padding.bottom.resolve(containingWidth);
        const double paddingLeft = node.padding.left.resolve(containingWidth);
        const double paddingRight = node.padding.right.resolve(containingWidth);
        double contentWidth =
            containingWidth - marginLeft - marginRight - paddingLeft - paddingRight;
        if (node.maxWidth)
            contentWidth = std::min(contentWidth, node.maxWidth->resolve(containingWidth));
        contentWidth = std::max(0.0, contentWidth);
        const double contentX =
            x +
            leftMargin(node.margin, containingWidth, paddingLeft + contentWidth + paddingRight) +
            paddingLeft;

        pending_.add(node.margin.top.resolve(containingWidth));
        if (paddingTop > 0) {
            flush();
            setTop(node.anchor, y_);
            y_ += paddingTop;
        } else if (node.anchor >= 0) {
            awaiting_.push_back(node.anchor);
        }
        for (auto& child : node.children) layoutChild(*child, contentX, contentWidth);
        // Empty, without padding: its margins collapse through it.
        if (node.anchor >= 0) {
            auto waiting = std::find(awaiting_.begin(), awaiting_.end(), node.anchor);
            if (waiting != awaiting_.end()) {
                setTop(node.anchor, y_ + pending_.resolve());
                awaiting_.erase(waiting);
            }
        }
        // Bottom padding likewise stops the children's bottom margins from collapsing with this
        // block's own.
        if (paddingBottom > 0) {
            flush();
            y_ += paddingBottom;
        }
        pending_.add(node.margin.bottom.resolve(containingWidth));
    }

    // Image sizes are resolved against the paragraph width each time, so percentage widths follow
    // the layout width. layoutInlineRuns returns the bottom of the last line, which becomes the
    // new y_.
    void paragraph(Node& node, double x, double width) {
        // An anchor-only paragraph places its anchors without flushing, so margins around it still
        // collapse.
        if (node.runs.empty()) {
            for (const auto& [anchor, run] : node.anchors) setTop(anchor, y_ + pending_.resolve());
            return;
        }
        for (auto& [run, image] : node.images) {
            const graphics::Size size = image.resolve(width);
            node.runs[run].image->width = size.width;
            node.runs[run].image->height = size.height;
        }
        flush();
        InlineLayoutParams params;
        params.x = static_cast<float>(x);
        params.y = static_cast<float>(y_);
        params.width = static_cast<float>(width);
        params.lineHeight = node.lineHeight;
        params.runLineHeights = &node.runLineHeights;
        params.strut = node.strut;
        params.wrap = node.wrap;
        impl_.lines.clear();
        impl_.fragments.clear();
        y_ = layoutInlineRuns(node.runs, params, {}, impl_.lines, impl_.fragments);
        align(node.textAlign, params.width);
        recordPieces(node);

        // An anchor takes the top of the first line that holds a fragment of its run or of a later
        // one; past every fragment it takes the last line's top, or y_ when there are no lines.
        for (const auto& [anchor, firstRun] : node.anchors) {
            std::optional<float> top;
            for (const LaidOutLine& line : impl_.lines) {
                for (size_t f = 0; f < line.fragmentCount && !top; ++f)
                    if (impl_.fragments[line.firstFragment + f].run >= firstRun)
                        top = line.frame.origin.y;
                if (top) break;
            }
            if (!top)
                top = impl_.lines.empty() ? static_cast<float>(y_)
                                          : impl_.lines.back().frame.origin.y;
            setTop(anchor, *top);
        }
    }

    // Moves each line just laid out (and its fragments) within the width as the paragraph's
    // alignment says; a line as wide as the width stays.
    void align(TextAlign alignment, float width) {
        if (alignment == TextAlign::Left) return;
        for (LaidOutLine& line : impl_.lines) {
            const float room = width - line.frame.width();
            if (!(room > 0)) continue;
            const float shift = alignment == TextAlign::Center ? room / 2 : room;
            line.frame.origin.x += shift;
            for (size_t f = 0; f < line.fragmentCount; ++f)
                impl_.fragments[line.firstFragment + f].frame.origin.x += shift;
        }
    }

    // The fragments just laid out, as pieces of one paragraph.
    void recordPieces(const Node& node) {
        const int paragraph = paragraphs_++;
        for (const LineFragment& fragment : impl_.fragments) {
            const TextRun& run = node.runs[fragment.run];
            HtmlLayout::Piece piece;
            piece.frame = fragment.frame;
            piece.baseline = fragment.baseline;
            piece.link = run.link;
            piece.paragraph = paragraph;
            if (fragment.isImage) {
                piece.kind = HtmlLayout::Piece::Kind::Image;
                if (run.image) piece.source = run.image->source;
                for (const auto& [index, box] : node.images)
                    if (index == fragment.run) piece.embedded = box.frame;
            } else {
                piece.text = run.text.substr(fragment.begin, fragment.end - fragment.begin);
                if (piece.text.empty() || piece.text == "\n") continue;
                piece.fontFamily = run.fontFamily;
                piece.fontSize = static_cast<float>(run.fontSize);
                piece.bold = run.bold;
                piece.italic = run.italic;
                piece.underline = run.underline;
                piece.color = run.color;
            }
            impl_.pieces.push_back(std::move(piece));
        }
    }

    // A replaced box takes its top margin and ends collapsing at once. An image is sized against
    // the width inside its margins, with auto margins as 0, and then placed by leftMargin, so auto
    // margins centre it. Its piece starts below the top padding and is the image's height, while
    // y_ advances by image plus vertical padding. A rule spans the whole available width, 2 high,
    // at its plain left margin.
    void replaced(Node& node, double x, double containingWidth) {
        const double marginLeft = node.margin.left.resolve(containingWidth);
        const double marginRight = node.margin.right.resolve(containingWidth);
        pending_.add(node.margin.top.resolve(containingWidth));
        flush();
        setTop(node.anchor, y_);
        double height = 0;
        if (node.fixedHeight) {
            height = *node.fixedHeight;
        } else {
            const double available = std::max(0.0, containingWidth - marginLeft - marginRight);
            height = node.image.resolve(available).height;
            height += node.padding.top.resolve(containingWidth) +
                      node.padding.bottom.resolve(containingWidth);
        }
        HtmlLayout::Piece piece;
        piece.kind =
            node.fixedHeight ? HtmlLayout::Piece::Kind::Rule : HtmlLayout::Piece::Kind::Image;
        const double available = std::max(0.0, containingWidth - marginLeft - marginRight);
        const double width = node.fixedHeight ? available : node.image.resolve(available).width;
        const double top = node.fixedHeight ? y_ : y_ + node.padding.top.resolve(containingWidth);
        const double boxHeight = node.fixedHeight ? height : node.image.resolve(available).height;
        const double left =
            node.fixedHeight ? marginLeft : leftMargin(node.margin, containingWidth, width);
        piece.frame = graphics::Rect(static_cast<float>(x + left), static_cast<float>(top),
                                     static_cast<float>(width), static_cast<float>(boxHeight));
        piece.source = node.source;
        piece.embedded = node.image.frame;
        piece.link = node.link;
        piece.paragraph = paragraphs_++;
        impl_.pieces.push_back(std::move(piece));
        y_ += height;
        pending_.add(node.margin.bottom.resolve(containingWidth));
    }

    Document& impl_;
    double y_ = 0;
    int paragraphs_ = 0;
    PendingMargin pending_;
    std::vector<int> awaiting_;  // blocks whose top is where the next content starts
};

}  // namespace

// HtmlLayout's hidden state is the Document itself, so the Builder and Layouter work on it
// directly.
struct HtmlLayout::Impl : Document {};

HtmlLayout::HtmlLayout() : impl_(std::make_unique<Impl>()) {}

// A text that parses to no document, or to one without a root, leaves an empty layout with no
// tree; layout() then gives no pieces and a height of 0.
HtmlLayout::HtmlLayout(std::string_view html, HtmlLayoutOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    const auto document = HtmlDocument::parse(html);
    if (!document) return;
    const HtmlNode root = document->root();
    if (!root) return;
    // Every <style> below the root, in the head or the body, hidden or not, adds its rules in
    // document order. The vector lives only here: the Builder holds a reference to it during
    // build().
    std::vector<Rule> authorRules;
    for (const HtmlNode& style : root.elementsByTagName("style"))
        parseStyleSheet(style.textContent(), authorRules);
    Builder builder(*impl_, authorRules);
    impl_->root = builder.build(root);
}

HtmlLayout::~HtmlLayout() = default;
HtmlLayout::HtmlLayout(HtmlLayout&&) noexcept = default;
HtmlLayout& HtmlLayout::operator=(HtmlLayout&&) noexcept = default;

// Positions are recomputed from the kept tree at each call. A negative or NaN width is taken as 0.
void HtmlLayout::layout(float width) {
    if (!impl_) impl_ = std::make_unique<Impl>();  // a moved-from layout is empty
    double w = width;
    if (!(w > 0)) w = 0;
    impl_->width = static_cast<float>(w);
    Layouter layouter(*impl_);
    impl_->height = static_cast<float>(layouter.run(w));
}

float HtmlLayout::width() const {
    return impl_ ? impl_->width : 0;
}

float HtmlLayout::contentHeight() const {
    return impl_ ? impl_->height : 0;
}

// A moved-from layout answers with an empty vector that lives as long as the program.
const std::vector<HtmlLayout::Piece>& HtmlLayout::pieces() const {
    static const std::vector<Piece> kNone;
    return impl_ ? impl_->pieces : kNone;
}

// An unknown id gives nothing; an id inside a hidden element gives 0, as does any id before the
// first layout, when anchorTops is still empty.
std::optional<float> HtmlLayout::offsetTopOfElement(std::string_view id) const {
    if (!impl_) return std::nullopt;
    const auto found = impl_->ids.find(std::string(id));
    if (found == impl_->ids.end()) return std::nullopt;
    const int anchor = found->second;
    if (!impl_->anchorShown[anchor]) return 0.0f;
    if (static_cast<size_t>(anchor) >= impl_->anchorTops.size()) return 0.0f;
    return impl_->anchorTops[anchor];
}

}  // namespace platform::text
