#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvani {

// Russian texts for numbers (noun forms after a count, byte sizes, durations) and two text
// transformations (Cyrillic-to-Latin transliteration, splitting an identifier at its capitals).
// Class operations only; safe on any thread.
class StringUtils {
  public:
    StringUtils() = delete;

    // The noun form after `count`: `nominative` after 1, 21, 101, 111... (not 11), `genitive`
    // after 2-4, 22-24, 112-114... (not 12-14), `pluralGenitive` otherwise, including 0 and
    // every negative count. The exceptions look at the count itself, not at its last two digits.
    static std::string getCase(int32_t count, std::string_view nominative,
                               std::string_view genitive, std::string_view pluralGenitive);

    // "N Гб", "N Мб", "N Кб" or "N б": the unit is the largest of 2^30, 2^20 and 1024 bytes
    // that the count reaches; the value is the count in single precision divided by the unit
    // and rounded half away from zero (1536 -> "2 Кб", 1048575 -> "1024 Кб").
    static std::string sizeToString(int64_t bytes);

    // "1 час 2 минуты", "2 минуты 5 секунд" or "21 секунда": hours and minutes, else minutes
    // and seconds, else seconds, of the whole seconds (truncated toward zero).
    static std::string timeIntervalToStringFull(double seconds);

    // "01:02:05" when there are whole hours, else "01:05".
    static std::string timeIntervalToStringShort(double seconds);

    // The text with every Cyrillic letter of the table replaced by its Latin spelling ("Щука"
    // -> "Schuka", "подъезд" -> "pod\"ezd"); Ы, ы and every other character stay. A letter
    // written in decomposed form (И + U+0306) counts as the letter. nullopt for nullopt.
    static std::optional<std::string> translit(const std::optional<std::string>& text);

    // The text cut before every capital letter (a UTF-16 code unit for which the C library's
    // isupper() holds in the current C locale: A-Z in the "C" locale), each piece lower-cased
    // ("newsViewController" -> "news", "view", "controller"). The first code unit never starts
    // a new piece. An empty text gives no pieces; nullopt for nullopt.
    static std::optional<std::vector<std::string>> splitByCapitalLetters(
        const std::optional<std::string>& text);
};

}  // namespace kalvani
