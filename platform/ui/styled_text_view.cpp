/*
 * Lays out styled text at the view's width less its side insets and caches one layout until the
 * text, insets or loader change, or until the width differs. Drawing paints block backgrounds,
 * then text and image fragments, skipping those outside the clip. Inline images come through a
 * loader whose results, failures included, are cached per source. Link views come from a weakly
 * held delegate and are rebuilt on the next layout pass. layout(), heightForWidth() and imageFor()
 * are const but fill mutable caches.
 */
#include "platform/ui/styled_text_view.h"

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/foundation/bundle.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"

namespace platform::ui {

namespace {

constexpr std::string_view kFileScheme = "file://";
// How far glyphs may reach past their fragment's box (points).
constexpr float kGlyphOverhang = 16;

}  // namespace

// Styled text comes from outside (forum comments); its only local images are the application's
// own resources (the smileys). Any other file, or a path that leaves the resource folder, draws
// nothing.
graphics::BitmapPtr StyledTextView::loadBundleImage(const std::string& source) {
    if (source.compare(0, kFileScheme.size(), kFileScheme) != 0) return nullptr;
    const std::filesystem::path path(source.substr(kFileScheme.size()));
    // A relative path would resolve against the working directory, so it is refused.
    if (path.empty() || !path.is_absolute()) return nullptr;
    for (const auto& part : path)
        if (part == "..") return nullptr;
    std::error_code error;
    // weakly_canonical resolves links in the parts that exist, so both sides are compared in their
    // real locations; any file-system error refuses the source.
    const auto resources = std::filesystem::weakly_canonical(Bundle::main().resourcePath(), error);
    if (error) return nullptr;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error) return nullptr;
    const auto relative = canonical.lexically_relative(resources);
    // The file must lie under the resource folder: relative to /res, /res/smile.png gives
    // smile.png and is accepted, while /other/x.png gives ../other/x.png and is refused.
    if (relative.empty() || *relative.begin() == "..") return nullptr;
    return graphics::Bitmap::imageWithContentsOfFile(canonical.string());
}

namespace {

Color toColor(const text::Rgba& rgba) {
    return Color::fromBytes(rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

graphics::Font fontOf(const text::TextRun& run) {
    std::string name = run.fontFamily;
    // The family takes a style suffix: family Sans, bold and italic, gives Sans-BoldItalic.
    if (run.bold && run.italic) {
        name += "-BoldItalic";
    } else if (run.bold) {
        name += "-Bold";
    } else if (run.italic) {
        name += "-Italic";
    }
    return graphics::Font::fontWithName(name, static_cast<float>(run.fontSize));
}

// Heights come out of sums of floats; a hair above a whole point is that point.
float roundUpHeight(float height) {
    // Zero, negative and NaN heights give 0; 20.00003 gives 20, and 20.2 gives 21.
    if (!(height > 0)) return 0;
    return std::ceil(height - 1e-4f);
}

}  // namespace

ViewPtr StyledTextViewDelegate::viewForLink(StyledTextView&, const std::string&, const std::string&,
                                            const Rect&) {
    return nullptr;
}

bool StyledTextViewDelegate::shouldDrawBackgroundForTextBlock(StyledTextView&,
                                                              const text::TextBlock&, const Rect&,
                                                              graphics::GraphicsContext&,
                                                              const text::StyledTextLayout&) {
    return true;
}

StyledTextView::StyledTextView() : StyledTextView(Rect()) {}

StyledTextView::StyledTextView(const Rect& frame) : View(frame), imageLoader_(loadBundleImage) {}

StyledTextView::~StyledTextView() = default;

void StyledTextView::setStyledText(text::StyledText text) {
    text_ = std::move(text);
    invalidate();
}

void StyledTextView::setDelegate(std::weak_ptr<StyledTextViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The layout is kept, since only the link views depend on the delegate.
    linkViewsValid_ = false;
    setNeedsLayout();
    setNeedsDisplay();
}

void StyledTextView::setImageLoader(ImageLoader loader) {
    imageLoader_ = std::move(loader);
    // Cached images, failures included, came from the old loader; re-layout follows because image
    // sizes feed the layout.
    images_.clear();
    invalidate();
}

void StyledTextView::invalidate() {
    layout_.reset();
    linkViewsValid_ = false;
    setNeedsLayout();
    setNeedsDisplay();
}

graphics::BitmapPtr StyledTextView::imageFor(const std::string& source) const {
    auto found = images_.find(source);
    if (found != images_.end()) return found->second;
    // A failed load is cached as nullptr too, so each source is tried once per view.
    graphics::BitmapPtr image = imageLoader_ ? imageLoader_(source) : nullptr;
    images_.emplace(source, image);
    return image;
}

text::StyledTextLayoutOptions StyledTextView::layoutOptions() const {
    text::StyledTextLayoutOptions options;
    // The callback captures this, so it must not outlive the view; an image that did not load
    // gives no size.
    options.imageSize = [this](const std::string& source) -> std::optional<Size> {
        if (auto image = imageFor(source)) return image->size();
        return std::nullopt;
    };
    return options;
}

void StyledTextView::setEdgeInsets(const graphics::EdgeInsets& insets) {
    if (insets == edgeInsets_) return;
    edgeInsets_ = insets;
    invalidate();
}

float StyledTextView::textWidthFor(float width) const {
    return std::max(0.0f, width - edgeInsets_.left - edgeInsets_.right);
}

const text::StyledTextLayout& StyledTextView::layout() const {
    const float width = textWidthFor(bounds().size.width);
    // Rebuilt when missing or when the bounds' width changed: a 320-wide view with 5-point side
    // insets lays out at 310.
    if (!layout_ || layout_->width() != width) layout_.emplace(text_, width, layoutOptions());
    return *layout_;
}

float StyledTextView::heightForWidth(float width) const {
    if (text_.empty()) return 0;
    const float textWidth = textWidthFor(width);
    const float vertical = edgeInsets_.top + edgeInsets_.bottom;
    // Another width gets a throwaway layout and leaves the cache alone. At width 300 with 5-point
    // insets all round, the text is laid out at 290; a height of 41.2 rounds to 42, giving 52.
    if (layout_ && layout_->width() == textWidth)
        return roundUpHeight(layout_->height()) + vertical;
    return roundUpHeight(text::StyledTextLayout(text_, textWidth, layoutOptions()).height()) +
           vertical;
}

Size StyledTextView::sizeThatFits(Size size) const {
    // Zero or negative widths fall back to the bounds' width.
    float width = size.width > 0 ? size.width : bounds().size.width;
    return Size{width, heightForWidth(width)};
}

void StyledTextView::layoutSubviews() {
    const auto& current = layout();
    if (linkViewsValid_ && linkViewsWidth_ == current.width()) return;
    rebuildLinkViews();
}

void StyledTextView::rebuildLinkViews() {
    for (const auto& view : linkViews_) view->removeFromSuperview();
    linkViews_.clear();
    const auto& current = layout();
    // Marked valid even without a delegate, so nothing is rebuilt until an invalidation;
    // setDelegate() causes one.
    linkViewsValid_ = true;
    linkViewsWidth_ = current.width();
    auto delegate = delegate_.lock();
    if (!delegate) return;
    for (std::size_t index = 0; index < current.links().size(); ++index) {
        const auto& link = current.links()[index];
        // All rectangles of one link share its identifier, so a third link wrapping over two lines
        // asks the delegate twice with link-2.
        std::string identifier = "link-" + std::to_string(index);
        for (const auto& rect : link.rects) {
            // Layout rectangles are relative to the text origin; the insets move them into view
            // coordinates.
            const Rect frame = rect.offsetBy(edgeInsets_.left, edgeInsets_.top);
            ViewPtr view = delegate->viewForLink(*this, link.url, identifier, frame);
            if (!view) continue;
            view->setFrame(frame);
            addSubview(view);
            linkViews_.push_back(view);
        }
    }
}

void StyledTextView::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    if (!context || text_.empty()) return;
    const auto& current = layout();
    const auto& paragraphs = text_.paragraphs();
    auto delegate = delegate_.lock();

    context->saveGState();
    context->translateCTM(edgeInsets_.left, edgeInsets_.top);
    // Only what meets the clip is drawn: a text many screens long draws one screen's worth.
    // (Glyphs may reach a little past their fragment's box: accents, descenders, italics.)
    const Rect visible = context->clipBoundingBox().insetBy(-kGlyphOverhang, -kGlyphOverhang);
    for (const auto& background : current.blockBackgrounds()) {
        if (!background.frame.intersects(visible)) continue;
        // Backgrounds without a block are always filled; the delegate is asked only about those
        // that have one.
        if (delegate && background.block &&
            !delegate->shouldDrawBackgroundForTextBlock(*this, *background.block, background.frame,
                                                        *context, current)) {
            continue;
        }
        context->setFillColor(toColor(background.color));
        context->fillRect(background.frame);
    }

    for (const auto& fragment : current.fragments()) {
        if (!fragment.frame.intersects(visible)) continue;
        // Paragraph and run indices outside the current text skip the fragment rather than read
        // out of range.
        if (fragment.paragraph >= paragraphs.size()) continue;
        const auto& runs = paragraphs[fragment.paragraph].runs;
        if (fragment.run >= runs.size()) continue;
        const auto& run = runs[fragment.run];
        if (fragment.isImage) {
            if (run.image) {
                if (auto image = imageFor(run.image->source))
                    context->drawImage(fragment.frame, image);
            }
            continue;
        }
        // begin and end are offsets into the run's text; empty or out-of-range spans draw nothing.
        if (fragment.end <= fragment.begin || fragment.end > run.text.size()) continue;
        Color color = toColor(run.color);
        context->setFillColor(color);
        context->drawText(run.text.substr(fragment.begin, fragment.end - fragment.begin),
                          fragment.frame, fontOf(run), graphics::LineBreakMode::Clip,
                          graphics::TextAlignment::Left);
        if (run.underline) {
            context->fillRect(
                Rect(fragment.frame.minX(), fragment.baseline + 1, fragment.frame.width(), 1));
        }
    }
    context->restoreGState();
}

std::string StyledTextView::description() const {
    return describe("text = '" + text_.plainText() + "'");
}

}  // namespace platform::ui
