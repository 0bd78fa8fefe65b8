#pragma once

#include "platform/graphics/geometry.h"
#include "platform/text/styled_text.h"
#include "platform/text/text_metrics.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::text {

// The natural size of an image by its source as written in the HTML (for example the size of
// the decoded file), or nothing when it is not known.
using ImageSizeProvider = std::function<std::optional<graphics::Size>(const std::string& source)>;

struct StyledTextLayoutOptions {
    // Asked for inline images whose size the HTML does not give in full. May be empty.
    ImageSizeProvider imageSize;
};

// A piece of a laid-out line: a stretch of one run's text, or one inline image.
struct LineFragment {
    size_t paragraph = 0;  // index into StyledText::paragraphs()
    size_t run = 0;        // index into that paragraph's runs
    // The bytes of the run's text (both 0 for an image). Spaces inside a line are part of the
    // fragments; spaces where a line wraps are not.
    size_t begin = 0;
    size_t end = 0;
    // Text: the box of the run's font around the baseline (ascent above, descent below), as
    // wide as the text. Image: the image, its bottom on the baseline.
    graphics::Rect frame;
    float baseline = 0;
    bool isImage = false;
};

// One line: its box (from the paragraph's left edge, as wide as its content, as high as its
// tallest content above and below the baseline) and its fragments.
struct LaidOutLine {
    graphics::Rect frame;
    float baseline = 0;
    size_t firstFragment = 0;  // index into fragments()
    size_t fragmentCount = 0;
};

// A link: the consecutive runs of one paragraph that link to the same URL. A link that wraps
// has one rectangle per line, each spanning its fragments on that line.
struct LinkArea {
    std::string url;
    std::vector<graphics::Rect> rects;
};

// The frame of a block box that has a background colour: the box's padding edge (inside its
// margins, around its padding and paragraphs).
struct BlockBackground {
    std::shared_ptr<const TextBlock> block;
    Rgba color;
    graphics::Rect frame;
};

// Where one paragraph's runs go.
struct InlineLayoutParams {
    float x = 0;
    float y = 0;
    float width = 0;
    // When set, the height of every text fragment's line box (CSS line-height), the extra
    // shared equally above and below the font's box.
    std::optional<float> lineHeight;
    // When given (one entry per run), each run's own line height in place of `lineHeight`,
    // which then applies to the strut only. Nothing in an entry means the font's.
    const std::vector<std::optional<float>>* runLineHeights = nullptr;
    // When set, every line is at least as high, above and below its baseline, as a text
    // fragment of this font (the CSS strut of the paragraph's block).
    std::optional<FontMetrics> strut;
    // False: lines break only at line breaks (preformatted text).
    bool wrap = true;
};

// Lays out the runs of one paragraph from (x, y) within `width`, appending its lines and
// fragments (fragments get paragraph index 0), and returns the y below the last line.
// - Lines wrap greedily at spaces; spaces where a line wraps hang past its end. A word (which
//   may run across runs) wider than the whole width is broken between characters. There is a
//   break opportunity before and after every image; an image wider than the line gets a line
//   of its own.
// - "\n" ends a line, and what follows it (even nothing) is the next line: "a\n" is two
//   lines, as in StyledText, whose paragraphs never end in a line break. An empty line is as
//   high as the font of the run that holds its line break. A paragraph with runs but nothing
//   to show (an empty run) is one empty line in the first run's font; a paragraph without
//   runs takes no room.
// - Text is measured with FontMetrics of the run's family, size and bold. An image run takes
//   the size given in the HTML, with a missing side from the natural size's aspect ratio
//   (the provider of `options`; square without it), or the natural size, or else a square as
//   high as the run's line.
float layoutInlineRuns(const std::vector<TextRun>& runs, const InlineLayoutParams& params,
                       const StyledTextLayoutOptions& options, std::vector<LaidOutLine>& lines,
                       std::vector<LineFragment>& fragments);

// The size at which an image run is laid out (see layoutInlineRuns).
graphics::Size inlineImageSize(const TextRun& run, const StyledTextLayoutOptions& options);

// Styled text laid out at a width: paragraphs stacked from the top, each inside the margins
// and paddings of its block boxes (a box's top margin and padding come before its first
// paragraph, its bottom padding and margin after its last; margins do not collapse), lines as
// layoutInlineRuns makes them, text aligned left.
//
// The layout keeps indices into the styled text, not the text itself: read fragments together
// with the StyledText it was made from.
class StyledTextLayout {
  public:
    StyledTextLayout() = default;
    // A width that is not a positive number lays out one character per line.
    StyledTextLayout(const StyledText& text, float width,
                     const StyledTextLayoutOptions& options = {});

    float width() const { return width_; }
    // The bottom of the last paragraph or box; 0 for empty text.
    float height() const { return height_; }

    const std::vector<LaidOutLine>& lines() const { return lines_; }
    const std::vector<LineFragment>& fragments() const { return fragments_; }
    // In the order of the text.
    const std::vector<LinkArea>& links() const { return links_; }
    // Outer boxes before the boxes inside them, in the order of the text.
    const std::vector<BlockBackground>& blockBackgrounds() const { return backgrounds_; }

    // The link with a rectangle holding the point (left and top edges in, right and bottom
    // edges out), or nullptr.
    const LinkArea* linkAt(graphics::Point point) const;

  private:
    void collectLinks(const StyledText& text);

    float width_ = 0;
    float height_ = 0;
    std::vector<LaidOutLine> lines_;
    std::vector<LineFragment> fragments_;
    std::vector<LinkArea> links_;
    std::vector<BlockBackground> backgrounds_;
};

}  // namespace platform::text
