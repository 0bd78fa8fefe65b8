#pragma once

#include <string>

namespace platform::graphics {

// A font: a family, a size in points, bold and italic. It carries no metrics; text measurement
// reads the family and the size.
//
// The system font is the "Helvetica" family ("Helvetica", "Helvetica-Bold",
// "Helvetica-Oblique"). A named font takes its family from the part of the name before the
// first "-", and bold and italic from the style after it ("Georgia-Bold" is Georgia, bold;
// "Georgia-BoldItalic" is bold and italic; "Oblique" counts as italic). Any name is accepted,
// as there is no font registry to refuse an unknown one; an empty name gives the system font.
// A size that is not a positive finite number becomes 12 points, the platform's default size.
class Font {
  public:
    static Font systemFont(float size);
    static Font boldSystemFont(float size);
    static Font italicSystemFont(float size);
    static Font fontWithName(const std::string& name, float size);

    // The same font at another size.
    Font fontWithSize(float size) const;

    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    float pointSize() const { return pointSize_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }

    friend bool operator==(const Font&, const Font&) = default;

    // The system font of 12 points.
    Font();

  private:
    Font(std::string name, float size);

    std::string fontName_;
    std::string familyName_;
    float pointSize_ = 12;
    bool bold_ = false;
    bool italic_ = false;
};

}  // namespace platform::graphics
