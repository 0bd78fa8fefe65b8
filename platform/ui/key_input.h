#pragma once

#include <cstddef>
#include <string>

namespace platform::ui {

// A range of text in UTF-16 code units (what the platform's text delegates count).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A view that takes typed text while it is the first responder (text fields, text views).
// The caret is at the end of the text.
class KeyInput {
  public:
    virtual ~KeyInput() = default;
    // Types `text` at the caret (one keystroke); returns whether the text changed.
    virtual bool insertText(const std::string& text) = 0;
    // Deletes the character before the caret (one keystroke); whether the text changed.
    virtual bool deleteBackward() = 0;
    // The return key.
    virtual void insertReturn() = 0;
    virtual bool hasText() const = 0;
};

// The UTF-16 length of the last character of a UTF-8 text (0 when empty).
std::size_t lastCharacterUtf16Units(const std::string& utf8);
// Replaces `range` (UTF-16 units, clamped to the text) of a UTF-8 text with `replacement`.
std::string replaceUtf16Range(const std::string& utf8, TextRange range,
                              const std::string& replacement);

}  // namespace platform::ui
