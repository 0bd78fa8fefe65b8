#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::ui {
class View;
class Window;
}  // namespace platform::ui

namespace platform::simulator {

// One element of the screen that takes a touch, by its number in the screen text.
struct ScreenElement {
    int number = 0;
    std::weak_ptr<ui::View> view;
    // Window coordinates: the visible part of the element and the point a tap goes to (its
    // middle).
    graphics::Rect frame;
    graphics::Point point;
    // For elements that are not views of their own (a web page's links and images): what a
    // tap on them does. Empty: a touch at `point`.
    std::function<bool()> activate;
};

// The screen as text, and the table of its numbered elements.
struct ScreenSnapshot {
    std::string text;
    std::vector<ScreenElement> elements;
    // The element with that number, or nullptr.
    const ScreenElement* element(int number) const;
};

// Reads the key window as a person sees it (docs/simulator.md):
//   - the first line: the device name, the orientation and the title of the front screen;
//   - "navigation bar", "content", "tab bar": the front screen, top to bottom in reading order
//     (a view's screenRole puts it in the bar sections);
//   - "over it": what lies over that screen (alerts, popovers, the status overlay and other
//     views over the whole window), then the network-activity indicator when it shows.
// Hidden, fully transparent, off-screen and covered views are left out (a screen presented
// modally covers the screens under it). Every element that takes a touch gets a number [N]
// in reading order, so the same screen state gives the same numbers: controls, table rows,
// scroll views, views with gesture recognizers, text views, tab-bar items, and a web page's
// links and tappable images. An element counts only when a touch at its middle reaches it.
// A view's accessibilityLabel is read in place of its own texts and its subviews'; its
// accessibilityValue before them. A paging view reads as "pages, C of N" and then its page in
// view, line by line.
//
// Main thread only.
ScreenSnapshot readScreen(ui::Window& window, const std::string& deviceName);

// `text` as the screen text shows it: every character that could steer a terminal or turn the
// direction of the text (C0 controls, line breaks among them, DEL, C1 controls, bidi marks,
// embeddings, overrides and isolates) becomes a visible escape ("\x1b", "\u202e"), and so does
// each byte that is not well-formed UTF-8. Everything else stays as it is.
std::string visibleText(std::string_view text);

// "portrait", "upside-down", "landscape-left", "landscape-right" for the status bar's numbers
// (1 to 4; anything else is "portrait").
std::string orientationName(int orientation);

// The visible frame of a view in window coordinates: its bounds clipped by the window and by
// every clipping ancestor (scroll views clip); an empty rectangle when nothing of it shows.
graphics::Rect visibleFrameInWindow(const ui::View& view);

}  // namespace platform::simulator
