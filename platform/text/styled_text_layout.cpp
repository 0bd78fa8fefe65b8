/*
 * Lays out StyledText into positioned lines, text fragments, block backgrounds and link hit areas
 * for a given width. The StyledTextLayout constructor walks the paragraphs and keeps a stack of
 * open block boxes, found by comparing each paragraph's block pointers with the stack. Boxes move
 * y by their margins and padding and narrow the room available to the text. Each paragraph's runs
 * go through layoutInlineRuns, where InlineLayouter reads characters into a word, the pending
 * spaces and the current line, and wraps or splits words to fit. Once every fragment exists,
 * collectLinks merges link fragments into rectangles that linkAt hit-tests.
 */
#include "platform/text/styled_text_layout.h"

#include "platform/text/css_values.h"
#include "platform/text/utf8_codec.h"

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Sizes are compared with this much room, so that sums of advances that land a hair above the
// width still fit.
constexpr double kFitSlack = 1e-6;

// What the layout needs of one run.
struct RunInfo {
    // Metrics of the run's family, size and weight, kept here so breakWord and finishLine reuse
    // them without asking FontMetrics again.
    FontMetrics metrics;
    // The run's text box above and below the baseline (after any CSS line height).
    double ascent = 0;
    double descent = 0;
    // Set only for image runs, with the size from inlineImageSize; an image's height counts
    // entirely above the baseline.
    bool image = false;
    double imageWidth = 0;
    double imageHeight = 0;
};

// Extents of a text box of a font, with an optional CSS line height spread equally above and
// below.
void textExtents(const FontMetrics& metrics, const std::optional<float>& lineHeight, double& ascent,
                 double& descent) {
    ascent = metrics.ascent;
    descent = metrics.descent();
    if (lineHeight) {
        // Example: a CSS line height of 20 with a font line height of 16 adds 2 above and 2 below;
        // a smaller CSS value makes halfLeading negative and shrinks the box.
        const double halfLeading = (finiteLengthOrZero(*lineHeight) - metrics.lineHeight) / 2;
        ascent += halfLeading;
        descent += halfLeading;
    }
}

// A stretch of one run's bytes, or an image.
struct Piece {
    // Index of the run in runs_, and the half-open byte range [begin, end) of its text; image
    // pieces leave the range empty.
    size_t run = 0;
    size_t begin = 0;
    size_t end = 0;
    double width = 0;
    bool image = false;
};

// Joins a text piece onto the previous one when both are from the same run and their bytes touch.
// For example, pieces 0-1 and 1-2 become 0-2 with their widths added. Image pieces are never
// merged, so each image stays a piece of its own.
void appendPiece(std::vector<Piece>& pieces, const Piece& piece) {
    if (!piece.image && !pieces.empty()) {
        Piece& last = pieces.back();
        if (!last.image && last.run == piece.run && last.end == piece.begin) {
            last.end = piece.end;
            last.width += piece.width;
            return;
        }
    }
    pieces.push_back(piece);
}

class InlineLayouter {
  public:
    InlineLayouter(const std::vector<TextRun>& runs, const InlineLayoutParams& params,
                   const StyledTextLayoutOptions& options, std::vector<LaidOutLine>& lines,
                   std::vector<LineFragment>& fragments)
        : runs_(runs), params_(params), options_(options), lines_(lines), fragments_(fragments) {
        // INFINITY is set again after the conversion so that an unbounded width stays unbounded
        // rather than becoming a finite value.
        width_ = finiteLengthOrZero(params.width);
        if (params.width == INFINITY) width_ = INFINITY;
        y_ = params.y;
        // A strut sets the least ascent and descent of every line, even lines whose runs are
        // smaller.
        if (params.strut) {
            hasStrut_ = true;
            textExtents(*params.strut, params.lineHeight, strutAscent_, strutDescent_);
        }
    }

    // Returns the y just below the last line. With no runs it emits no line and returns the
    // starting y.
    double layout() {
        if (runs_.empty()) return y_;
        infos_.reserve(runs_.size());
        // All runs are described first because finishLine and breakWord look up metrics and sizes
        // by run index.
        for (size_t r = 0; r < runs_.size(); ++r) infos_.push_back(describe(r));

        for (size_t r = 0; r < runs_.size(); ++r) {
            const TextRun& run = runs_[r];
            // An image is a word of its own: the word before it is flushed, then the image is
            // flushed alone. A line may break before or after it, but the image is never split.
            if (run.isImage()) {
                endWord();
                word_.push_back(Piece{r, 0, 0, infos_[r].imageWidth, true});
                wordWidth_ = infos_[r].imageWidth;
                endWord();
                continue;
            }
            const std::string_view text = run.text;
            const FontMetrics& metrics = infos_[r].metrics;
            size_t pos = 0;
            while (pos < text.size()) {
                const size_t start = pos;
                const char32_t c = utf8::next(text, pos);
                if (isLineBreakCharacter(c)) {
                    // A "\r\n" pair is consumed as one break, so it ends only one line.
                    if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
                    endWord();
                    // Spaces just before a break are discarded, so they never widen the line's
                    // frame.
                    dropPending();
                    // Passing the break's run makes an empty line, such as one between two breaks,
                    // take that run's height.
                    finishLine(r);
                    continue;
                }
                const double width = characterWidth(c, metrics);
                if (isBreakingSpace(c)) {
                    endWord();
                    // A breaking space ends the word and waits in pending_; its width reaches the
                    // line only if another piece is committed after it.
                    appendPiece(pending_, Piece{r, start, pos, width, false});
                    pendingWidth_ += width;
                    continue;
                }
                appendPiece(word_, Piece{r, start, pos, width, false});
                wordWidth_ += width;
            }
        }
        endWord();
        dropPending();
        // A last line is always emitted. If it is empty after a trailing break, it takes the first
        // run's height.
        finishLine(std::nullopt);
        return y_;
    }

  private:
    // Uses the per-run line height from runLineHeights when that list exists and covers this
    // index; otherwise it uses the paragraph's lineHeight.
    RunInfo describe(size_t index) const {
        const TextRun& run = runs_[index];
        RunInfo info;
        const FontMetrics metrics =
            FontMetrics::forFamily(run.fontFamily, static_cast<float>(run.fontSize), run.bold);
        info.metrics = metrics;
        const auto* own = params_.runLineHeights;
        textExtents(metrics,
                    own != nullptr && index < own->size() ? (*own)[index] : params_.lineHeight,
                    info.ascent, info.descent);
        if (run.isImage()) {
            const graphics::Size size = inlineImageSize(run, options_);
            info.image = true;
            info.imageWidth = size.width;
            info.imageHeight = size.height;
        }
        return info;
    }

    // Without wrap everything fits. Otherwise, for example, a width of 100 accepts a sum of
    // 100.0000005.
    bool fits(double width) const { return !params_.wrap || width <= width_ + kFitSlack; }

    void endWord() {
        if (word_.empty()) return;
        if (line_.empty()) {
            // Spaces at the start of a line (only after a line break) count.
            if (fits(pendingWidth_ + wordWidth_)) {
                commitWord();
                return;
            }
        } else if (fits(lineWidth_ + pendingWidth_ + wordWidth_)) {
            commitWord();
            return;
        } else {
            // Wrap: the spaces before the word hang at the end of this line.
            dropPending();
            finishLine(std::nullopt);
            if (fits(wordWidth_)) {
                commitWord();
                return;
            }
        }
        breakWord();
    }

    // Spaces are committed only in front of a following piece, which keeps the spaces between
    // words and drops those at the end of a line.
    void commitPending() {
        for (const Piece& piece : pending_) appendPiece(line_, piece);
        lineWidth_ += pendingWidth_;
        dropPending();
    }

    void dropPending() {
        pending_.clear();
        pendingWidth_ = 0;
    }

    void commit(const Piece& piece) {
        commitPending();
        appendPiece(line_, piece);
        lineWidth_ += piece.width;
    }

    void commitWord() {
        for (const Piece& piece : word_) commit(piece);
        word_.clear();
        wordWidth_ = 0;
    }

    // Places a word wider than the line character by character; each line takes at least one
    // character (with the zero-width ones after it).
    void breakWord() {
        std::vector<Piece> word;
        word.swap(word_);
        wordWidth_ = 0;
        for (const Piece& piece : word) {
            if (piece.image) {
                if (!line_.empty() && !fits(lineWidth_ + pendingWidth_ + piece.width)) {
                    dropPending();
                    finishLine(std::nullopt);
                }
                commit(piece);
                continue;
            }
            const std::string_view text = runs_[piece.run].text;
            const FontMetrics& metrics = infos_[piece.run].metrics;
            size_t pos = piece.begin;
            while (pos < piece.end) {
                const size_t start = pos;
                // Each character is measured together with the zero-width characters after it, so
                // combining marks stay with their base character. The cluster's width is that of
                // the first character.
                const double width = characterWidth(utf8::next(text, pos), metrics);
                while (pos < piece.end) {
                    size_t after = pos;
                    if (characterWidthUnits(utf8::next(text, after)) != 0) break;
                    pos = after;
                }
                // The line is finished only when it already holds something, so every line
                // receives at least one cluster and the loop always makes progress.
                if (!line_.empty() && !fits(lineWidth_ + pendingWidth_ + width)) {
                    dropPending();
                    finishLine(std::nullopt);
                }
                commit(Piece{piece.run, start, pos, width, false});
            }
        }
    }

    // The line's ascent and descent are the largest over its pieces, the break run, and the strut.
    // Both start at 0, so a line's height is never negative. Example: text with ascent 12 and
    // descent 4 next to a 20-high image gives ascent 20, descent 4 and a height of 24, and the
    // image's top meets the line's top.
    void finishLine(std::optional<size_t> breakRun) {
        double ascent = 0, descent = 0;
        const auto include = [&](double a, double d) {
            ascent = std::max(ascent, a);
            descent = std::max(descent, d);
        };
        for (const Piece& piece : line_) {
            const RunInfo& info = infos_[piece.run];
            include(piece.image ? info.imageHeight : info.ascent, info.descent);
        }
        if (breakRun) include(infos_[*breakRun].ascent, infos_[*breakRun].descent);
        // A line with no pieces and no break run, such as the final call on an empty line, takes
        // the first run's extents so that it still has a height.
        if (line_.empty() && !breakRun) include(infos_[0].ascent, infos_[0].descent);
        if (hasStrut_) include(strutAscent_, strutDescent_);

        const double top = y_;
        const double baseline = top + ascent;
        // The line refers to its fragments as one contiguous range, starting at this index in
        // fragments_.
        const size_t first = fragments_.size();
        double x = params_.x;
        for (const Piece& piece : line_) {
            const RunInfo& info = infos_[piece.run];
            LineFragment fragment;
            fragment.run = piece.run;
            fragment.baseline = static_cast<float>(baseline);
            fragment.isImage = piece.image;
            if (piece.image) {
                // An image stands on the baseline. A text frame spans its run's own ascent and
                // descent, so frames of different sizes on one line share the baseline but not
                // their tops.
                fragment.frame = graphics::Rect(
                    static_cast<float>(x), static_cast<float>(baseline - info.imageHeight),
                    static_cast<float>(info.imageWidth), static_cast<float>(info.imageHeight));
            } else {
                fragment.begin = piece.begin;
                fragment.end = piece.end;
                fragment.frame = graphics::Rect(static_cast<float>(x),
                                                static_cast<float>(baseline - info.ascent),
                                                static_cast<float>(piece.width),
                                                static_cast<float>(info.ascent + info.descent));
            }
            fragments_.push_back(fragment);
            x += piece.width;
        }
        LaidOutLine line;
        // The frame's width is lineWidth_, which leaves out the dropped trailing spaces.
        line.frame =
            graphics::Rect(params_.x, static_cast<float>(top), static_cast<float>(lineWidth_),
                           static_cast<float>(ascent + descent));
        line.baseline = static_cast<float>(baseline);
        line.firstFragment = first;
        line.fragmentCount = fragments_.size() - first;
        lines_.push_back(line);

        y_ = top + ascent + descent;
        line_.clear();
        lineWidth_ = 0;
    }

    // These are references, so the layouter must not outlive the runs, parameters, options or
    // output vectors passed to its constructor.
    const std::vector<TextRun>& runs_;
    const InlineLayoutParams& params_;
    const StyledTextLayoutOptions& options_;
    std::vector<LaidOutLine>& lines_;
    std::vector<LineFragment>& fragments_;

    // Parallel to runs_: infos_[r] describes runs_[r].
    std::vector<RunInfo> infos_;
    double width_ = 0;
    double y_ = 0;
    bool hasStrut_ = false;
    double strutAscent_ = 0;
    double strutDescent_ = 0;

    std::vector<Piece> line_;  // committed to the current line
    // Each width here is the sum of the widths of the pieces beside it and is reset together with
    // them.
    double lineWidth_ = 0;
    std::vector<Piece> pending_;  // spaces after the line's last word
    double pendingWidth_ = 0;
    std::vector<Piece> word_;  // the word being read
    double wordWidth_ = 0;
};

// Left and top edges are inside and right and bottom edges are outside, so a point on the edge
// shared by two adjacent rectangles hits only one of them.
bool rectContains(const graphics::Rect& rect, graphics::Point point) {
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width &&
           point.y >= rect.origin.y && point.y < rect.origin.y + rect.size.height;
}

// The smallest rectangle holding both a and b.
graphics::Rect unite(const graphics::Rect& a, const graphics::Rect& b) {
    const float left = std::min(a.origin.x, b.origin.x);
    const float top = std::min(a.origin.y, b.origin.y);
    const float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return graphics::Rect(left, top, right - left, bottom - top);
}

}  // namespace

// A non-image run gets a zero size. When width and height are both given, they are used as they
// are. When one is given, the other follows the natural aspect ratio: width 20 with a natural size
// of 40x30 gives height 15. Without a usable natural size the image is square, and with no size
// given at all it uses the natural size or a square of the font's line height.
graphics::Size inlineImageSize(const TextRun& run, const StyledTextLayoutOptions& options) {
    if (!run.image) return {};
    const InlineImage& image = *run.image;
    std::optional<double> width, height;
    if (image.width) width = finiteLengthOrZero(*image.width);
    if (image.height) height = finiteLengthOrZero(*image.height);
    if (width && height) return {static_cast<float>(*width), static_cast<float>(*height)};

    std::optional<graphics::Size> natural;
    if (options.imageSize) natural = options.imageSize(image.source);
    if (natural) {
        natural->width = static_cast<float>(finiteLengthOrZero(natural->width));
        natural->height = static_cast<float>(finiteLengthOrZero(natural->height));
    }
    if (width) {
        const double h =
            natural && natural->width > 0 ? *width * natural->height / natural->width : *width;
        return {static_cast<float>(*width), static_cast<float>(h)};
    }
    if (height) {
        const double w =
            natural && natural->height > 0 ? *height * natural->width / natural->height : *height;
        return {static_cast<float>(w), static_cast<float>(*height)};
    }
    if (natural) return *natural;
    const float side =
        FontMetrics::forFamily(run.fontFamily, static_cast<float>(run.fontSize), run.bold)
            .lineHeight;
    return {side, side};
}

// Appends the paragraph's lines and fragments to the given vectors and returns the y below the
// paragraph.
float layoutInlineRuns(const std::vector<TextRun>& runs, const InlineLayoutParams& params,
                       const StyledTextLayoutOptions& options, std::vector<LaidOutLine>& lines,
                       std::vector<LineFragment>& fragments) {
    InlineLayouter layouter(runs, params, options, lines, fragments);
    return static_cast<float>(layouter.layout());
}

StyledTextLayout::StyledTextLayout(const StyledText& text, float width,
                                   const StyledTextLayoutOptions& options)
    : width_(width) {
    const double fullWidth = width == INFINITY ? INFINITY : finiteLengthOrZero(width);

    // Room from the start for a line per paragraph and per line break, and for a fragment per
    // run and per line break in it (what a text without wrapped lines takes), so that a text of
    // many thousand lines does not hold its lines twice over while the vectors grow.
    size_t leastLines = 0;
    size_t leastFragments = 0;
    for (const TextParagraph& paragraph : text.paragraphs()) {
        // A paragraph with no runs produces no line, so it is not counted.
        if (!paragraph.runs.empty()) ++leastLines;
        for (const TextRun& run : paragraph.runs) {
            const auto breaks =
                static_cast<size_t>(std::count(run.text.begin(), run.text.end(), '\n'));
            leastLines += breaks;
            leastFragments += breaks + 1;
        }
    }
    lines_.reserve(leastLines);
    fragments_.reserve(leastFragments);

    // The boxes open around the current paragraph, outermost first.
    struct OpenBox {
        std::shared_ptr<const TextBlock> block;
        double top = 0;  // padding edge
        double x = 0;
        double width = 0;
        double contentX = 0;
        double contentWidth = 0;
        std::optional<size_t> background;  // index into backgrounds_
    };
    std::vector<OpenBox> open;
    double y = 0;

    // Closes the innermost box. Its background spans from the padding top to just after the bottom
    // padding, so margins are never painted. Margins of neighbouring boxes add up: a bottom margin
    // of 10 followed by a top margin of 10 gives 20.
    const auto closeBox = [&] {
        const OpenBox& box = open.back();
        y += box.block->padding.bottom;
        if (box.background) {
            backgrounds_[*box.background].frame =
                graphics::Rect(static_cast<float>(box.x), static_cast<float>(box.top),
                               static_cast<float>(box.width), static_cast<float>(y - box.top));
        }
        y += box.block->margin.bottom;
        open.pop_back();
    };

    for (size_t p = 0; p < text.paragraphs().size(); ++p) {
        const TextParagraph& paragraph = text.paragraphs()[p];
        // Finds how many outer boxes this paragraph shares with the previous one, compared by
        // pointer. Boxes deeper than that are closed innermost first, so consecutive paragraphs of
        // one element stay inside one box.
        size_t common = 0;
        while (common < open.size() && common < paragraph.blocks.size() &&
               open[common].block == paragraph.blocks[common])
            ++common;
        while (open.size() > common) closeBox();
        for (size_t b = common; b < paragraph.blocks.size(); ++b) {
            const auto& block = paragraph.blocks[b];
            if (!block) continue;
            const double outerX = open.empty() ? 0 : open.back().contentX;
            const double outerWidth = open.empty() ? fullWidth : open.back().contentWidth;
            OpenBox box;
            box.block = block;
            y += block->margin.top;
            box.top = y;
            // Example: outer content 300 wide, margin-left 40 and right 0, padding 10 on each
            // side. The box is 260 wide at outerX + 40, and its content is 240 wide at outerX +
            // 50. Widths are clamped at zero.
            box.x = outerX + block->margin.left;
            box.width = std::max(0.0, outerWidth - block->margin.left - block->margin.right);
            box.contentX = box.x + block->padding.left;
            box.contentWidth =
                std::max(0.0, box.width - block->padding.left - block->padding.right);
            y += block->padding.top;
            if (block->backgroundColor) {
                // The background is recorded when the box opens so that backgrounds stay in
                // outermost-first order; its frame is filled in by closeBox.
                box.background = backgrounds_.size();
                backgrounds_.push_back(BlockBackground{block, *block->backgroundColor, {}});
            }
            open.push_back(std::move(box));
        }

        InlineLayoutParams params;
        // The text is placed in the innermost open box's content area, or across the full width
        // when no box is open.
        params.x = static_cast<float>(open.empty() ? 0 : open.back().contentX);
        params.y = static_cast<float>(y);
        params.width = static_cast<float>(open.empty() ? fullWidth : open.back().contentWidth);
        const size_t firstFragment = fragments_.size();
        y = layoutInlineRuns(paragraph.runs, params, options, lines_, fragments_);
        // layoutInlineRuns knows only runs, so the paragraph index is written into its new
        // fragments here; collectLinks depends on it.
        for (size_t f = firstFragment; f < fragments_.size(); ++f) fragments_[f].paragraph = p;
    }
    while (!open.empty()) closeBox();
    height_ = static_cast<float>(y);
    collectLinks(text);
}

// Each link group becomes one LinkArea. Its fragments on the same line are united into one
// rectangle, and each further line adds a rectangle, so a link wrapped over two lines yields two
// rectangles. Runs [A, A, none, A] have group starts [0, 0, 2, 3], so the last run forms a second
// area even though its URL is the same.
void StyledTextLayout::collectLinks(const StyledText& text) {
    // The first run of each run's link group: the consecutive runs that link to one URL.
    std::vector<std::vector<size_t>> groupStart(text.paragraphs().size());
    for (size_t p = 0; p < text.paragraphs().size(); ++p) {
        const auto& runs = text.paragraphs()[p].runs;
        groupStart[p].resize(runs.size());
        for (size_t r = 0; r < runs.size(); ++r)
            groupStart[p][r] = r > 0 && runs[r].link == runs[r - 1].link ? groupStart[p][r - 1] : r;
    }

    std::optional<std::pair<size_t, size_t>> currentGroup;
    size_t currentLine = 0;
    for (size_t l = 0; l < lines_.size(); ++l) {
        const LaidOutLine& line = lines_[l];
        for (size_t f = line.firstFragment; f < line.firstFragment + line.fragmentCount; ++f) {
            const LineFragment& fragment = fragments_[f];
            const TextRun& run = text.paragraphs()[fragment.paragraph].runs[fragment.run];
            if (!run.link) continue;
            const std::pair<size_t, size_t> group{fragment.paragraph,
                                                  groupStart[fragment.paragraph][fragment.run]};
            // Any change of paragraph or group starts a new area.
            if (currentGroup != group) {
                links_.push_back(LinkArea{*run.link, {fragment.frame}});
                currentGroup = group;
            } else if (currentLine != l) {
                links_.back().rects.push_back(fragment.frame);
            } else {
                links_.back().rects.back() = unite(links_.back().rects.back(), fragment.frame);
            }
            currentLine = l;
        }
    }
}

// Scans the areas in the order collectLinks built them and returns the first one containing the
// point, or nullptr when none does.
const LinkArea* StyledTextLayout::linkAt(graphics::Point point) const {
    for (const LinkArea& link : links_)
        for (const graphics::Rect& rect : link.rects)
            if (rectContains(rect, point)) return &link;
    return nullptr;
}

}  // namespace platform::text
