#pragma once

// The geometry of the phone's news lists, shared by the interface-file builders and the views
// that lay themselves out again at run time.
namespace kalvani::news_list_layout {

// A news row in portrait; the title's top, its height at two lines, the gap above the
// preview and the preview's greatest height.
inline constexpr float kCellPortraitHeight = 105;
inline constexpr float kTitleTop = 12;
inline constexpr float kTwoTitleLines = 32;
inline constexpr float kPreviewGap = 10;
inline constexpr float kMaxPreviewHeight = 45;

// The filter of the all-news list in portrait.
inline constexpr float kFilterHeight = 32;

}  // namespace kalvani::news_list_layout
