#pragma once

namespace platform::graphics {

// How drawn text sits in its rectangle, numbered as the platform numbers them.
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

enum class LineBreakMode {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    HeadTruncation = 3,
    TailTruncation = 4,
    MiddleTruncation = 5,
};

}  // namespace platform::graphics
