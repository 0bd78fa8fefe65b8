#include "platform/simulator/screen_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "platform/foundation/network_activity.h"
#include "platform/graphics/bitmap.h"
#include "platform/text/html_layout.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/styled_text_view.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace platform::simulator {

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::View;
using ui::ViewPtr;

namespace {

// Views thinner than this are rules and separators, not pictures worth reading out.
constexpr float kSmallestImage = 6;
// Views more transparent than this do not show (as in hit-testing).
constexpr float kInvisibleAlpha = 0.01f;
// An element taller than two rows that holds other elements is read as an area of its own.
constexpr float kLargestOneLineElement = 88;
// A view this opaque (and with a background this opaque) hides what lies under it.
constexpr float kOpaqueAlpha = 0.99f;

std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(value * 10) / 10);
    return buffer;
}

std::string sizeText(Size size) {
    return number(size.width) + "x" + number(size.height);
}

// The length of the UTF-8 sequence that starts `text` at `i` and its code point, or 0 when the
// bytes there are not well-formed UTF-8 (a stray continuation byte, an overlong form, a
// surrogate, a cut sequence).
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Characters that steer a terminal or the direction of the text around them: C0 controls, DEL,
// C1 controls, the Arabic letter mark, the left-to-right and right-to-left marks, the bidi
// embeddings, overrides and isolates.
bool steersTerminal(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// "navbar@2x.png" -> "navbar"; other names lose their folder only.
std::string imageName(const graphics::Bitmap& image) {
    std::string name = image.name();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0)
        name.erase(name.size() - 3);
    return name;
}

std::string imageText(const graphics::BitmapPtr& image, Size size) {
    if (!image) return "[no image " + sizeText(size) + "]";
    const std::string name = imageName(*image);
    return "[image " + (name.empty() ? std::string() : name + " ") + sizeText(size) + "]";
}

// The text a label shows in its bounds: its lines joined, "…" where text was left out.
std::string shownText(const ui::Label& label) {
    if (label.text().empty()) return {};
    const auto metrics = text::FontMetrics::forFont(label.font());
    const auto layout = text::layoutText(label.text(), metrics, label.bounds().size,
                                         label.lineBreakMode(), label.numberOfLines());
    std::string shown;
    for (const auto& line : layout.lines) {
        if (!shown.empty()) shown += ' ';
        shown += label.text().substr(line.begin, line.end - line.begin);
        if (line.truncated) shown += "…";
    }
    return shown;
}

// A table row with the standard check mark.
bool checked(const View& view) {
    auto* cell = dynamic_cast<const ui::TableViewCell*>(&view);
    return cell && !cell->accessoryView() &&
           cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
}

bool shows(const View& view) {
    return !view.isHidden() && view.alpha() >= kInvisibleAlpha;
}

bool clips(const View& view) {
    return view.clipsToBounds() || dynamic_cast<const ui::ScrollView*>(&view) != nullptr;
}

Point middle(const Rect& rect) {
    return {rect.minX() + rect.width() / 2, rect.minY() + rect.height() / 2};
}

bool takesTouches(const View& view) {
    if (!view.isUserInteractionEnabled()) return false;
    if (auto* control = dynamic_cast<const ui::Control*>(&view)) return control->isEnabled();
    if (dynamic_cast<const ui::TextView*>(&view)) return true;
    if (auto* scroll = dynamic_cast<const ui::ScrollView*>(&view)) {
        if (scroll->isScrollEnabled() &&
            (scroll->scrollsVertically() || scroll->scrollsHorizontally()))
            return true;
    }
    if (dynamic_cast<const ui::TableViewCell*>(&view)) {
        auto table = std::dynamic_pointer_cast<ui::TableView>(view.superview());
        if (table && table->allowsSelection()) return true;
    }
    for (const auto& recognizer : view.gestureRecognizers()) {
        if (recognizer && recognizer->isEnabled()) return true;
    }
    return false;
}

// Whether the view takes touches only through its gesture recognizers (a plain view with a
// recognizer, not a control, scroll view, text view or cell).
bool takesOnlyGestures(const View& view) {
    if (dynamic_cast<const ui::Control*>(&view) || dynamic_cast<const ui::TextView*>(&view) ||
        dynamic_cast<const ui::ScrollView*>(&view) || dynamic_cast<const ui::TableViewCell*>(&view))
        return false;
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(),
                       [](const auto& r) { return r && r->isEnabled(); });
}

// The gestures of a view as a person would name them: "drag", "double tap", "tap", "swipe".
std::string gestureNames(const View& view) {
    std::string names;
    for (const auto& recognizer : view.gestureRecognizers()) {
        if (!recognizer || !recognizer->isEnabled()) continue;
        std::string name;
        if (dynamic_cast<const ui::PanGestureRecognizer*>(recognizer.get())) {
            name = "drag";
        } else if (auto* tap = dynamic_cast<const ui::TapGestureRecognizer*>(recognizer.get())) {
            name = tap->numberOfTapsRequired() == 2 ? "double tap" : "tap";
        } else if (dynamic_cast<const ui::SwipeGestureRecognizer*>(recognizer.get())) {
            name = "swipe";
        } else {
            name = recognizer->className();
        }
        if (names.find(name) != std::string::npos) continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// The state of a control, after what it reads: " (selected)", " (disabled)" (a disabled
// control takes no touch, so it has no number; the mark says why).
std::string stateMarks(const ui::Control& control) {
    std::string marks;
    if (control.isSelected()) marks += " (selected)";
    if (!control.isEnabled()) marks += " (disabled)";
    return marks;
}

// What a touch does to an element that shows none of its texts (a row of which only an edge is
// in view): its gestures, a tap first where the element takes one of its own (a control, a row
// of a table that selects its rows).
std::string touchNames(const View& view) {
    bool tapped = dynamic_cast<const ui::Control*>(&view) != nullptr;
    if (dynamic_cast<const ui::TableViewCell*>(&view)) {
        auto table = std::dynamic_pointer_cast<ui::TableView>(view.superview());
        tapped = table && table->allowsSelection();
    }
    const std::string gestures = gestureNames(view);
    if (!tapped) return gestures;
    if (gestures.empty()) return "tap";
    if (gestures == "tap" || gestures.starts_with("tap, ") ||
        gestures.find(", tap,") != std::string::npos || gestures.ends_with(", tap"))
        return gestures;
    return "tap, " + gestures;
}

// What a view shows of its own, and whether its subviews are part of that.
struct OwnText {
    std::string text;
    bool image = false;  // a picture: read after the texts of its element
    bool coversChildren = false;
};

OwnText ownText(const View& view) {
    OwnText own;
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        own.text = shownText(*label);
        own.coversChildren = true;
    } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        const auto title = button->currentTitle();
        if (title && !title->empty()) {
            own.text = *title;
        } else if (auto image = button->currentImage()) {
            own.text = imageText(image, view.bounds().size);
        } else if (auto background = button->currentBackgroundImage()) {
            own.text = imageText(background, view.bounds().size);
        } else {
            own.text = "(button)";
        }
        own.coversChildren = true;
    } else if (auto* toggle = dynamic_cast<const ui::Switch*>(&view)) {
        own.text = toggle->isOn() ? "switch on" : "switch off";
        own.coversChildren = true;
    } else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        if (field->text().empty()) {
            own.text = "text field (" + field->placeholder() + ")";
        } else if (field->isSecureTextEntry()) {
            std::string dots;
            for (std::size_t i = 0; i < text::textWidthUnits(field->text()); ++i) dots += "•";
            own.text = "text field \"" + dots + "\"";
        } else {
            own.text = "text field \"" + field->text() + "\"";
        }
        if (field->isFirstResponder()) own.text += " (typing)";
        own.coversChildren = true;
    } else if (auto* textView = dynamic_cast<const ui::TextView*>(&view)) {
        own.text = "text view \"" + textView->text() + "\"";
        if (textView->isFirstResponder()) own.text += " (typing)";
        own.coversChildren = true;
    } else if (auto* spinner = dynamic_cast<const ui::ActivityIndicatorView*>(&view)) {
        if (spinner->isAnimating()) own.text = "(loading…)";
    } else if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        const Size size = view.bounds().size;
        const auto superview = view.superview();
        // A picture behind its siblings that fills its superview is a background.
        const bool background = superview && superview->subviews().size() > 1 &&
                                superview->subviews().front().get() == &view &&
                                view.frame() == superview->bounds();
        if (size.width >= kSmallestImage && size.height >= kSmallestImage && !background) {
            own.text = imageText(imageView->isHighlighted() && imageView->highlightedImage()
                                     ? imageView->highlightedImage()
                                     : imageView->image(),
                                 size);
            own.image = true;
        }
    }
    if (auto* control = dynamic_cast<const ui::Control*>(&view)) own.text += stateMarks(*control);
    return own;
}

// The parts of one line: texts in reading order, then pictures; and the lines that follow it
// (a styled text's further paragraphs), printed indented under it.
struct Parts {
    std::vector<std::string> texts;
    std::vector<std::string> images;
    std::vector<std::string> more;

    void add(std::string text, bool image) {
        if (text.empty()) return;
        (image ? images : texts).push_back(std::move(text));
    }
    bool empty() const { return texts.empty() && images.empty(); }
    std::string join(const char* separator) const {
        std::string line;
        for (const auto* list : {&texts, &images}) {
            for (const auto& text : *list) {
                if (!line.empty()) line += separator;
                line += text;
            }
        }
        return line;
    }
};

constexpr const char* kPartSeparator = " · ";
constexpr const char* kBarSeparator = "   ";
// Lines that continue an element's line (the further paragraphs of its styled text).
constexpr const char* kContinuationIndent = "    ";
// How a styled text marks the boxes around a paragraph: one with a background (a quote), and
// one that only indents.
constexpr const char* kBoxMark = "│ ";
constexpr const char* kIndentMark = "  ";
// The longest line read out of a styled text, in bytes: far more than any screen holds, so a
// paragraph of megabytes (a hostile comment) costs the reading no more than a screenful.
constexpr std::size_t kLongestStyledLine = 64 * 1024;

// The line of a styled text's paragraph that a fragment lies on, as the line breaks before it
// count them; asked in the order of the text, so each paragraph is read once.
class BreakCounter {
  public:
    explicit BreakCounter(const std::vector<text::TextParagraph>& paragraphs)
        : paragraphs_(paragraphs) {}

    std::size_t lineOf(const text::LineFragment& fragment) {
        if (fragment.paragraph != paragraph_) {
            paragraph_ = fragment.paragraph;
            run_ = offset_ = breaks_ = 0;
        }
        const auto& runs = paragraphs_[paragraph_].runs;
        for (; run_ < fragment.run && run_ < runs.size(); ++run_, offset_ = 0)
            count(runs[run_].text, runs[run_].text.size());
        if (run_ == fragment.run && run_ < runs.size())
            count(runs[run_].text, std::min(fragment.begin, runs[run_].text.size()));
        return breaks_;
    }

  private:
    void count(const std::string& text, std::size_t end) {
        if (end <= offset_) return;
        breaks_ += static_cast<std::size_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(offset_),
                       text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        offset_ = end;
    }

    const std::vector<text::TextParagraph>& paragraphs_;
    std::size_t paragraph_ = static_cast<std::size_t>(-1);
    std::size_t run_ = 0;
    std::size_t offset_ = 0;
    std::size_t breaks_ = 0;
};

// "file:///.../icon_smile.gif" -> "icon_smile".
std::string sourceStem(const std::string& source) {
    std::string name = source;
    if (auto query = name.find_first_of("?#"); query != std::string::npos) name.erase(query);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? source : name;
}

class Reader {
  public:
    explicit Reader(ui::Window& window) : window_(window) {}

    ScreenSnapshot read(const std::string& deviceName) {
        const auto front = ui::ViewController::frontController(window_);
        const ViewPtr base = front ? front->viewIfLoaded() : nullptr;

        std::string out = deviceName + " · " +
                          orientationName(ui::Application::shared().statusBarOrientation()) +
                          " · " + visibleText(frontTitle(front)) + "\n";

        // The window's subviews from the front screen up; those under it are covered.
        const auto& subviews = window_.subviews();
        auto first = subviews.begin();
        if (base) {
            auto found = std::find(subviews.begin(), subviews.end(), base);
            if (found != subviews.end()) first = found;
        }
        for (auto it = first; it != subviews.end(); ++it) {
            if (it == first && base && *it == base) {
                visit(*it, content_, nullptr);
            } else {
                readOverlay(*it);
            }
        }

        section(out, "navigation bar", navigation_);
        section(out, "content", content_);
        section(out, "tab bar", tabBar_);
        if (NetworkActivityIndicator::isVisible()) over_.push_back("network activity indicator");
        section(out, "over it", over_);

        ScreenSnapshot snapshot;
        snapshot.text = std::move(out);
        snapshot.elements = std::move(elements_);
        return snapshot;
    }

  private:
    static void section(std::string& out, const char* name, const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        out += "── ";
        out += name;
        out += "\n";
        // Every text of the screen passes here: what the site wrote must not drive the terminal.
        for (const auto& line : lines) out += "   " + visibleText(line) + "\n";
    }

    static std::string frontTitle(const ui::ViewControllerPtr& front) {
        auto controller = front;
        for (int depth = 0; controller && depth < 16; ++depth) {
            if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
                controller = tabs->selectedViewController();
            } else if (auto stack =
                           std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
                controller = stack->topViewController();
            } else {
                break;
            }
        }
        if (!controller) return "—";
        if (auto title = controller->navigationItem()->title(); title && !title->empty())
            return *title;
        if (auto title = controller->title(); title && !title->empty()) return *title;
        return "—";
    }

    int addElement(const ViewPtr& view, const Rect& frame, std::function<bool()> activate = {}) {
        ScreenElement element;
        element.number = static_cast<int>(elements_.size()) + 1;
        element.view = view;
        element.frame = frame;
        element.point = middle(frame);
        element.activate = std::move(activate);
        elements_.push_back(std::move(element));
        return elements_.back().number;
    }

    // Whether a touch at the middle of `frame` reaches `view` (or a view inside it).
    bool reaches(const View& view, const Rect& frame) {
        auto hit = window_.hitTest(middle(frame));
        return hit && hit->isDescendantOfView(&view);
    }

    static std::vector<ViewPtr> inReadingOrder(const View& view) {
        std::vector<std::pair<Rect, ViewPtr>> children;
        for (const auto& child : view.subviews()) {
            if (!child) continue;
            children.emplace_back(child->convertRectToView(child->bounds(), nullptr), child);
        }
        std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
            const float ay = std::round(a.first.minY()), by = std::round(b.first.minY());
            if (ay != by) return ay < by;
            return std::round(a.first.minX()) < std::round(b.first.minX());
        });
        std::vector<ViewPtr> ordered;
        for (auto& [frame, child] : children) ordered.push_back(std::move(child));
        return ordered;
    }

    // A bar is one line, read from left to right by the middles of its items: the left button,
    // the title (which may span the whole bar), the right button.
    static std::vector<ViewPtr> acrossBar(const View& bar) {
        std::vector<std::pair<float, ViewPtr>> children;
        for (const auto& child : bar.subviews()) {
            if (!child) continue;
            const Rect frame = child->convertRectToView(child->bounds(), nullptr);
            children.emplace_back(std::round(frame.midX()), child);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ViewPtr> ordered;
        for (auto& [middle, child] : children) ordered.push_back(std::move(child));
        return ordered;
    }

    void emit(std::string text, bool image, std::vector<std::string>& lines, Parts* parts) {
        if (text.empty()) return;
        if (parts) {
            parts->add(std::move(text), image);
        } else {
            lines.push_back(std::move(text));
        }
    }

    // Reads `view` and what it holds into `lines` (one line per element or text), or, inside
    // an element or a bar, into `parts` of one line.
    void visit(const ViewPtr& view, std::vector<std::string>& lines, Parts* parts) {
        if (!view || !shows(*view)) return;
        const Rect frame = visibleFrameInWindow(*view);
        const bool onScreen = !frame.isEmpty();
        if (!onScreen && (clips(*view) || view->subviews().empty())) return;

        const ui::ScreenRole role = view->screenRole();
        if (!parts && role != ui::ScreenRole::Unspecified) {
            Parts bar;
            for (const auto& child : acrossBar(*view)) visit(child, lines, &bar);
            if (!bar.empty())
                (role == ui::ScreenRole::NavigationBar ? navigation_ : tabBar_)
                    .push_back(bar.join(kBarSeparator));
            return;
        }

        if (auto label = view->accessibilityLabel()) {
            if (!onScreen) return;
            // The label stands for the view's texts; a control's state still shows after it.
            std::string text = *label;
            if (auto* control = dynamic_cast<const ui::Control*>(view.get())) {
                const std::string marks = stateMarks(*control);
                text += text.empty() && !marks.empty() ? marks.substr(1) : marks;
            }
            if (takesTouches(*view) && reaches(*view, frame))
                text = "[" + std::to_string(addElement(view, frame)) + "] " + text;
            emit(std::move(text), false, lines, parts);
            return;
        }
        if (auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
            readTable(table, frame, lines, parts);
            return;
        }
        if (auto web = std::dynamic_pointer_cast<ui::WebView>(view)) {
            readWebPage(web, lines, parts);
            return;
        }
        if (auto bar = std::dynamic_pointer_cast<ui::TabBar>(view)) {
            readTabBar(bar, lines, parts);
            return;
        }
        if (auto paging = std::dynamic_pointer_cast<ui::PagingScrollView>(view)) {
            readPagingView(paging, lines, parts);
            return;
        }
        if (auto styled = std::dynamic_pointer_cast<ui::StyledTextView>(view)) {
            if (onScreen) readStyledText(*styled, frame, lines, parts);
            return;
        }

        const OwnText own = onScreen ? ownText(*view) : OwnText{};
        if (!parts && onScreen && takesOnlyGestures(*view) &&
            frame.height() > kLargestOneLineElement && holdsElements(*view) &&
            reaches(*view, frame)) {
            // An area that takes gestures (a page that slides, an article that hides its bars):
            // a line naming them, then what it holds, line by line.
            const int n = addElement(view, frame);
            emit("[" + std::to_string(n) + "] (" + gestureNames(*view) + ")", false, lines,
                 nullptr);
            emit(own.text, own.image, lines, nullptr);
            if (!own.coversChildren) visitChildren(*view, lines, nullptr);
            return;
        }
        const auto value = onScreen ? view->accessibilityValue() : std::nullopt;
        if (onScreen && takesTouches(*view) && reaches(*view, frame)) {
            const int n = addElement(view, frame);
            if (!own.coversChildren && frame.height() > kLargestOneLineElement &&
                holdsElements(*view)) {
                // An area of its own (a scrolling area, a popup that takes taps): its line, then
                // what it holds on lines of their own.
                std::string head = own.text;
                if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view))
                    head = scrollPosition(*scroll);
                if (head.empty()) head = "(" + touchNames(*view) + ")";
                emit("[" + std::to_string(n) + "] " + head, false, lines, parts);
                visitChildren(*view, lines, parts);
                return;
            }
            Parts inside;
            if (value) inside.add(*value, false);
            inside.add(own.text, own.image);
            if (!own.coversChildren) visitChildren(*view, lines, &inside);
            if (checked(*view)) inside.add("✓", false);
            if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view))
                inside.texts.insert(inside.texts.begin(), scrollPosition(*scroll));
            std::string text =
                "[" + std::to_string(n) + "] " +
                (inside.empty() ? "(" + touchNames(*view) + ")" : inside.join(kPartSeparator));
            emit(std::move(text), false, lines, parts);
            continueLines(std::move(inside.more), lines, parts);
            return;
        }
        if (value) emit(*value, false, lines, parts);
        emit(own.text, own.image, lines, parts);
        if (!own.coversChildren) visitChildren(*view, lines, parts);
    }

    // A paged view: a line for the pages ("pages, 2 of 5"), numbered as the element that the
    // pages swipe on, then what the page in view shows, line by line.
    void readPagingView(const std::shared_ptr<ui::PagingScrollView>& paging,
                        std::vector<std::string>& lines, Parts* parts) {
        const Rect frame = visibleFrameInWindow(*paging);
        if (frame.isEmpty()) return;
        const auto& scroll = paging->scrollView();
        const int count = paging->numberOfPages();
        std::string head = count <= 0 ? "pages, none"
                                      : "pages, " + std::to_string(paging->centerPageIndex() + 1) +
                                            " of " + std::to_string(count);
        if (takesTouches(*scroll) && reaches(*scroll, frame))
            head = "[" + std::to_string(addElement(scroll, frame)) + "] " + head;
        emit(std::move(head), false, lines, parts);
        for (const auto& child : inReadingOrder(*paging)) {
            if (child == scroll) {
                if (shows(*scroll)) visitChildren(*scroll, lines, parts);
            } else {
                visit(child, lines, parts);
            }
        }
    }

    // Lines under an element's line: into the enclosing element's, or indented on their own.
    static void continueLines(std::vector<std::string> more, std::vector<std::string>& lines,
                              Parts* parts) {
        for (auto& line : more) {
            if (parts) {
                parts->more.push_back(std::move(line));
            } else {
                lines.push_back(kContinuationIndent + line);
            }
        }
    }

    // A styled text's lines that show: one line per paragraph, and another wherever a line break
    // starts one, read only when some of it is in view (a comment of thousands of lines in a
    // row that shows a few of them reads those few). The boxes around a paragraph show as marks
    // before its lines (those around the whole text aside), inline images as [image NAME WxH],
    // and each link that a tap reaches is numbered before its first text read. Inside an
    // element the first line joins the element's line and the rest follow it.
    void readStyledText(ui::StyledTextView& view, const Rect& visible,
                        std::vector<std::string>& lines, Parts* parts) {
        const auto& text = view.styledText();
        const auto& layout = view.layout();
        const auto& paragraphs = text.paragraphs();
        if (paragraphs.empty()) return;
        const auto& fragments = layout.fragments();
        const auto usable = [&](const text::LineFragment& fragment) {
            return fragment.paragraph < paragraphs.size() &&
                   fragment.run < paragraphs[fragment.paragraph].runs.size();
        };

        // The lines (paragraph, line break count before it) that have a fragment in view.
        const Rect inView = view.convertRectFromView(visible, nullptr)
                                .offsetBy(-view.textOrigin().x, -view.textOrigin().y);
        std::vector<std::pair<std::size_t, std::size_t>> shownLines;
        BreakCounter breaks(paragraphs);
        for (const auto& fragment : fragments) {
            if (!usable(fragment) || fragment.frame.intersection(inView).isEmpty()) continue;
            shownLines.emplace_back(fragment.paragraph, breaks.lineOf(fragment));
        }
        if (shownLines.empty()) return;
        std::sort(shownLines.begin(), shownLines.end());
        shownLines.erase(std::unique(shownLines.begin(), shownLines.end()), shownLines.end());
        const auto lineShows = [&](std::size_t paragraph, std::size_t line) {
            return std::binary_search(shownLines.begin(), shownLines.end(),
                                      std::pair{paragraph, line});
        };

        // For the lines read: the size of each image, and the number of each link group
        // (paragraph, first run) as the layout counts them, all groups of the text in order.
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> linkIndex;
        std::map<std::pair<std::size_t, std::size_t>, Size> imageSizes;
        std::optional<std::pair<std::size_t, std::size_t>> group;
        std::size_t groups = 0;
        BreakCounter lineBreaks(paragraphs);
        for (const auto& fragment : fragments) {
            if (!usable(fragment)) continue;
            const auto& runs = paragraphs[fragment.paragraph].runs;
            const bool inLineRead = lineShows(fragment.paragraph, lineBreaks.lineOf(fragment));
            if (fragment.isImage && inLineRead)
                imageSizes.emplace(std::pair{fragment.paragraph, fragment.run},
                                   fragment.frame.size);
            if (!runs[fragment.run].link) continue;
            std::size_t first = fragment.run;
            while (first > 0 && runs[first - 1].link == runs[fragment.run].link) --first;
            const std::pair<std::size_t, std::size_t> current{fragment.paragraph, first};
            if (group != current) {
                group = current;
                ++groups;
            }
            if (inLineRead) linkIndex.emplace(current, groups - 1);
        }

        // Boxes shared by every paragraph frame the whole text; they mark nothing.
        std::size_t shared = paragraphs.front().blocks.size();
        for (const auto& paragraph : paragraphs) {
            std::size_t same = 0;
            while (same < shared && same < paragraph.blocks.size() &&
                   paragraph.blocks[same] == paragraphs.front().blocks[same])
                ++same;
            shared = same;
        }

        std::vector<std::string> out;
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            const auto firstShown = std::lower_bound(shownLines.begin(), shownLines.end(),
                                                     std::pair<std::size_t, std::size_t>{p, 0});
            if (firstShown == shownLines.end() || firstShown->first != p) continue;
            const auto& paragraph = paragraphs[p];
            std::string marks;
            for (std::size_t b = shared; b < paragraph.blocks.size(); ++b) {
                const auto& block = paragraph.blocks[b];
                if (!block) continue;
                if (block->backgroundColor) {
                    marks += kBoxMark;
                } else if (block->margin.left + block->padding.left > 0) {
                    marks += kIndentMark;
                }
            }
            std::size_t lineNumber = 0;
            bool lineRead = lineShows(p, lineNumber);
            std::string line;
            bool cut = false;  // the line reached kLongestStyledLine and ends in "…"
            // The link whose number goes before the next text read (none when it has none).
            std::optional<std::size_t> pendingLink;
            const auto flush = [&] {
                if (!line.empty()) out.push_back(marks + line);
                line.clear();
                cut = false;
                lineRead = lineShows(p, ++lineNumber);
            };
            const auto append = [&](std::string_view piece) {
                if (line.size() + piece.size() <= kLongestStyledLine) {
                    line += piece;
                    return;
                }
                std::size_t keep =
                    kLongestStyledLine > line.size() ? kLongestStyledLine - line.size() : 0;
                while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;
                line += piece.substr(0, keep);
                line += "…";
                cut = true;
            };
            // A piece of a line that shows, after the number of the link it starts.
            const auto readPiece = [&](std::string_view piece) {
                if (!lineRead || cut || piece.empty()) return;
                if (pendingLink) {
                    append(linkNumber(view, layout, *pendingLink));
                    pendingLink.reset();
                    if (cut) return;
                }
                append(piece);
            };
            for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
                const auto& run = paragraph.runs[r];
                if (!run.link) {
                    pendingLink.reset();
                } else if (r == 0 || paragraph.runs[r - 1].link != run.link) {
                    pendingLink.reset();
                    if (auto found = linkIndex.find({p, r}); found != linkIndex.end())
                        pendingLink = found->second;
                }
                if (run.image) {
                    if (!lineRead) continue;
                    auto size = imageSizes.find({p, r});
                    const Size shown = size == imageSizes.end() ? Size{} : size->second;
                    readPiece(std::string(view.imageForSource(run.image->source) ? "[image "
                                                                                 : "[no image ") +
                              sourceStem(run.image->source) + " " + sizeText(shown) + "]");
                    continue;
                }
                const std::string_view runText = run.text;
                std::size_t start = 0;
                for (std::size_t end = runText.find('\n'); end != std::string_view::npos;
                     end = runText.find('\n', start)) {
                    readPiece(runText.substr(start, end - start));
                    flush();
                    start = end + 1;
                }
                readPiece(runText.substr(start));
            }
            if (!line.empty()) out.push_back(marks + line);
        }
        if (out.empty()) return;
        if (!parts) {
            for (auto& entry : out) lines.push_back(std::move(entry));
            return;
        }
        parts->add(std::move(out.front()), false);
        for (std::size_t i = 1; i < out.size(); ++i) parts->more.push_back(std::move(out[i]));
    }

    // "[N] " for a link whose view (laid over one of its rectangles by the view's delegate)
    // shows and takes a tap; "" otherwise.
    std::string linkNumber(ui::StyledTextView& view, const text::StyledTextLayout& layout,
                           std::size_t index) {
        if (index >= layout.links().size()) return {};
        for (const auto& laidOut : layout.links()[index].rects) {
            const Rect rect = laidOut.offsetBy(view.textOrigin().x, view.textOrigin().y);
            for (const auto& linkView : view.linkViews()) {
                if (!linkView || !(linkView->frame() == rect) || !shows(*linkView)) continue;
                const Rect frame = visibleFrameInWindow(*linkView);
                if (frame.isEmpty() || !takesTouches(*linkView) || !reaches(*linkView, frame))
                    continue;
                return "[" + std::to_string(addElement(linkView, frame)) + "] ";
            }
        }
        return {};
    }

    void visitChildren(const View& view, std::vector<std::string>& lines, Parts* parts) {
        for (const auto& child : inReadingOrder(view))
            if (!coveredBySibling(view, *child)) visit(child, lines, parts);
    }

    // Whether a view below `view` takes touches. The links of a styled text do not count: they
    // read inside its paragraphs, so a row holding one (a forum comment) stays one line.
    static bool holdsElements(const View& view) {
        for (const auto& child : view.subviews()) {
            if (!child || !shows(*child)) continue;
            if (dynamic_cast<const ui::StyledTextView*>(child.get())) continue;
            if (takesTouches(*child) || holdsElements(*child)) return true;
        }
        return false;
    }

    // Whether a sibling in front of `child` hides it: an opaque view (its background and alpha
    // full) whose frame holds the child's whole visible part, as a popup laid over a screen
    // does, or a bar over the part of a view that the window does not cut off.
    static bool coveredBySibling(const View& parent, const View& child) {
        const auto& siblings = parent.subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const ViewPtr& sibling) { return sibling.get() == &child; });
        if (it == siblings.end()) return false;
        // In the window's coordinates; a view with nothing visible of its own (its subviews
        // may still stick out) is judged by its whole frame.
        const Rect visible = visibleFrameInWindow(child);
        const Rect frame =
            visible.isEmpty() ? child.convertRectToView(child.bounds(), nullptr) : visible;
        for (++it; it != siblings.end(); ++it) {
            const View& front = **it;
            const auto& background = front.backgroundColor();
            if (!shows(front) || front.alpha() < kOpaqueAlpha || !background ||
                background->a < kOpaqueAlpha)
                continue;
            const Rect cover = front.convertRectToView(front.bounds(), nullptr);
            if (cover.minX() <= frame.minX() && cover.minY() <= frame.minY() &&
                cover.maxX() >= frame.maxX() && cover.maxY() >= frame.maxY())
                return true;
        }
        return false;
    }

    static std::string scrollPosition(const ui::ScrollView& scroll) {
        return "scroll offset " + number(scroll.contentOffset().y) + " of " +
               number(scroll.contentSize().height);
    }

    void readTable(const std::shared_ptr<ui::TableView>& table, const Rect& frame,
                   std::vector<std::string>& lines, Parts* parts) {
        int total = 0;
        std::vector<int> before;
        for (int section = 0; section < table->numberOfSections(); ++section) {
            before.push_back(total);
            total += table->numberOfRowsInSection(section);
        }
        std::string head = "table";
        // The rows in view that show on screen (a table may reach past the window's edge).
        std::vector<ui::IndexPath> visible;
        for (const auto& path : table->indexPathsForVisibleRows()) {
            const Rect row = table->convertRectToView(table->rectForRowAtIndexPath(path), nullptr);
            if (!row.intersection(frame).isEmpty()) visible.push_back(path);
        }
        if (total == 0) {
            head += ", no rows";
        } else if (visible.empty()) {
            head += ", " + std::to_string(total) + " rows, none in view";
        } else {
            auto flat = [&](const ui::IndexPath& path) {
                const std::size_t section = static_cast<std::size_t>(path.section);
                return (section < before.size() ? before[section] : 0) + path.row + 1;
            };
            head += ", rows " + std::to_string(flat(visible.front())) + "–" +
                    std::to_string(flat(visible.back())) + " of " + std::to_string(total);
        }
        if (table->contentOffset().y != 0) head += ", offset " + number(table->contentOffset().y);
        if (!frame.isEmpty() && takesTouches(*table) && reaches(*table, frame))
            head = "[" + std::to_string(addElement(table, frame)) + "] " + head;
        emit(std::move(head), false, lines, parts);
        visitChildren(*table, lines, parts);
    }

    void readTabBar(const std::shared_ptr<ui::TabBar>& bar, std::vector<std::string>& lines,
                    Parts* parts) {
        Parts items;
        const auto& list = bar->items();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& item = list[i];
            std::string text =
                item && item->title() ? *item->title() : "item " + std::to_string(i + 1);
            if (item && item->badgeValue()) text += " (" + *item->badgeValue() + ")";
            if (item && item == bar->selectedItem()) text += " (selected)";
            const Rect frame = bar->convertRectToView(bar->itemFrame(i), nullptr)
                                   .intersection(visibleFrameInWindow(*bar));
            if (!frame.isEmpty() && bar->isUserInteractionEnabled() && reaches(*bar, frame))
                text = "[" + std::to_string(addElement(bar, frame)) + "] " + text;
            items.add(std::move(text), false);
        }
        if (items.empty()) return;
        if (parts) {
            for (auto& text : items.texts) parts->add(std::move(text), false);
        } else if (!parts) {
            tabBar_.push_back(items.join(kBarSeparator));
        }
        (void)lines;
    }

    // The page's paragraphs that show in the web view, links and tappable images numbered.
    void readWebPage(const std::shared_ptr<ui::WebView>& web, std::vector<std::string>& lines,
                     Parts* parts) {
        const Rect webFrame = visibleFrameInWindow(*web);
        if (webFrame.isEmpty()) return;
        const auto& scroll = web->scrollView();
        const auto* layout = web->pageLayout();
        std::string head = web->isLoading() ? "web page (loading…)" : "web page";
        if (layout)
            head += ", offset " + number(scroll->contentOffset().y) + " of " +
                    number(layout->contentHeight());
        if (takesTouches(*scroll) && reaches(*scroll, webFrame))
            head = "[" + std::to_string(addElement(scroll, webFrame)) + "] " + head;
        emit(std::move(head), false, lines, parts);
        if (!layout) return;

        const Point offset = scroll->contentOffset();
        const Point origin = web->convertPointToView(Point{0, 0}, nullptr);
        auto toWindow = [&](const Rect& rect) {
            return rect.offsetBy(origin.x - offset.x, origin.y - offset.y);
        };
        const auto& pieces = layout->pieces();
        const auto images = web->pageImages();
        const auto videos = web->pageVideos();
        std::map<std::string, int> seen, seenVideos;
        std::size_t i = 0;
        while (i < pieces.size()) {
            const int paragraph = pieces[i].paragraph;
            std::string line;
            bool shown = false;
            float lastTop = pieces[i].frame.minY();
            while (i < pieces.size() && pieces[i].paragraph == paragraph) {
                const auto& piece = pieces[i];
                const Rect frame = toWindow(piece.frame).intersection(webFrame);
                const bool visible = !frame.isEmpty();
                shown = shown || visible;
                if (piece.frame.minY() > lastTop + 0.5f && !line.empty() && line.back() != ' ')
                    line += ' ';
                lastTop = piece.frame.minY();
                if (piece.kind == text::HtmlLayout::Piece::Kind::Rule) {
                    line += "———";
                    ++i;
                    continue;
                }
                if (piece.kind == text::HtmlLayout::Piece::Kind::Image && piece.embedded) {
                    const int index = videoIndex(videos, seenVideos, piece.source);
                    std::string text = "[video " + sourceName(piece.source) + " " +
                                       sizeText(piece.frame.size) + "]";
                    if (visible && index >= 0 && reaches(*web, frame)) {
                        std::weak_ptr<ui::WebView> weak = web;
                        const int n = addElement(web, frame, [weak, index] {
                            auto view = weak.lock();
                            return view && view->playVideo(index);
                        });
                        text = "[" + std::to_string(n) + "] " + text;
                    }
                    line += text;
                    ++i;
                    continue;
                }
                if (piece.kind == text::HtmlLayout::Piece::Kind::Image) {
                    const int index = imageIndex(images, seen, piece.source);
                    const bool loaded = web->pageImage(piece.source) != nullptr;
                    std::string text = std::string(loaded ? "[image " : "[no image ") +
                                       sourceName(piece.source) + " " + sizeText(piece.frame.size) +
                                       "]";
                    if (visible && index >= 0 && images[static_cast<std::size_t>(index)].tappable &&
                        reaches(*web, frame)) {
                        std::weak_ptr<ui::WebView> weak = web;
                        const int n = addElement(web, frame, [weak, index] {
                            auto view = weak.lock();
                            return view && view->tapImage(index);
                        });
                        text = "[" + std::to_string(n) + "] " + text;
                    }
                    line += text;
                    ++i;
                    continue;
                }
                if (piece.link) {
                    // The whole run of the link on this paragraph.
                    const std::string target = *piece.link;
                    std::string text;
                    Rect linkFrame = frame;
                    float top = piece.frame.minY();
                    while (i < pieces.size() && pieces[i].paragraph == paragraph &&
                           pieces[i].kind == text::HtmlLayout::Piece::Kind::Text &&
                           pieces[i].link == piece.link) {
                        if (pieces[i].frame.minY() > top + 0.5f && !text.empty() &&
                            text.back() != ' ')
                            text += ' ';
                        top = pieces[i].frame.minY();
                        text += pieces[i].text;
                        const Rect part = toWindow(pieces[i].frame).intersection(webFrame);
                        if (!part.isEmpty()) {
                            linkFrame = linkFrame.isEmpty() ? part : linkFrame;
                            shown = true;
                        }
                        ++i;
                    }
                    lastTop = top;
                    // A link under something else (a popup over the page) takes no touch.
                    const bool touchable = !linkFrame.isEmpty() && reaches(*web, linkFrame);
                    line += touchable ? linkElement(web, linkFrame, target) + text : text;
                    continue;
                }
                line += piece.text;
                ++i;
            }
            if (shown) emit(std::move(line), false, lines, parts);
        }
    }

    std::string linkElement(const std::shared_ptr<ui::WebView>& web, const Rect& frame,
                            const std::string& target) {
        std::weak_ptr<ui::WebView> weak = web;
        const int n = addElement(web, frame, [weak, target] {
            auto view = weak.lock();
            return view && view->tapLink(target);
        });
        return "[" + std::to_string(n) + "] ";
    }

    // The number tapImage knows an image by: the next image of that source in document order.
    static int imageIndex(const std::vector<ui::WebView::PageImageInfo>& images,
                          std::map<std::string, int>& seen, const std::string& source) {
        int skip = seen[source]++;
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (images[i].source == source && skip-- == 0) return static_cast<int>(i);
        }
        return -1;
    }

    // The number playVideo knows a video by: the next video of that source in document order.
    static int videoIndex(const std::vector<std::string>& videos, std::map<std::string, int>& seen,
                          const std::string& source) {
        int skip = seen[source]++;
        for (std::size_t i = 0; i < videos.size(); ++i) {
            if (videos[i] == source && skip-- == 0) return static_cast<int>(i);
        }
        return -1;
    }

    static std::string sourceName(const std::string& source) {
        std::string name = source;
        if (auto query = name.find_first_of("?#"); query != std::string::npos) name.erase(query);
        if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        return name.empty() ? source : name;
    }

    void readOverlay(const ViewPtr& view) {
        if (!view || !shows(*view) || visibleFrameInWindow(*view).isEmpty()) return;
        std::string kind;
        if (std::dynamic_pointer_cast<ui::AlertView>(view)) {
            kind = "alert";
        } else if (std::dynamic_pointer_cast<ui::StatusOverlay>(view)) {
            kind = "status";
        } else if (view->className() == "UIPopoverView") {
            kind = "popover";
        } else if (auto owner = view->viewController()) {
            kind = "screen";
        } else {
            kind = "overlay";
        }
        std::vector<std::string> lines;
        visit(view, lines, nullptr);
        if (lines.empty()) return;
        over_.push_back(kind + ": " + lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i) over_.push_back("  " + lines[i]);
    }

    ui::Window& window_;
    std::vector<std::string> navigation_, content_, tabBar_, over_;
    std::vector<ScreenElement> elements_;
};

}  // namespace

const ScreenElement* ScreenSnapshot::element(int n) const {
    for (const auto& element : elements) {
        if (element.number == n) return &element;
    }
    return nullptr;
}

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buffer[16];
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, i, c);
        if (length == 0) {
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += buffer;
            ++i;
            continue;
        }
        if (steersTerminal(c)) {
            std::snprintf(buffer, sizeof buffer, c < 0x80 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string orientationName(int orientation) {
    switch (orientation) {
        case 2:
            return "upside-down";
        case 3:
            return "landscape-right";
        case 4:
            return "landscape-left";
        default:
            return "portrait";
    }
}

Rect visibleFrameInWindow(const View& view) {
    Rect frame = view.convertRectToView(view.bounds(), nullptr);
    const View* root = &view;
    for (auto up = view.superview(); up; up = up->superview()) {
        if (clips(*up)) frame = frame.intersection(up->convertRectToView(up->bounds(), nullptr));
        root = up.get();
        if (frame.isEmpty()) return Rect();
    }
    // The root (the window) bounds what shows at all.
    frame = frame.intersection(Rect(Point{}, root->bounds().size));
    return frame.isEmpty() ? Rect() : frame;
}

ScreenSnapshot readScreen(ui::Window& window, const std::string& deviceName) {
    return Reader(window).read(deviceName);
}

}  // namespace platform::simulator
