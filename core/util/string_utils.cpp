#include "core/util/string_utils.h"

#include "core/util/canonical_text.h"
#include "platform/foundation/utf16.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace kalvani {

namespace {

constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = 1024 * kKilobyte;
constexpr int64_t kGigabyte = 1024 * kMegabyte;

// The count divided by the unit in single precision, rounded half away from zero. Kept in 64
// bits so that sizes of several thousand gigabytes still print.
long long roundedUnits(int64_t bytes, float unit) {
    const float value = static_cast<float>(bytes) / unit;
    return std::llround(value);
}

// Whole seconds, truncated toward zero to 32 bits (out-of-range values are clamped, NaN is 0).
int32_t wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(seconds), kMin, kMax));
}

struct Clock {
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
};

Clock clockOf(double interval) {
    const int32_t s = wholeSeconds(interval);
    return Clock{(s / 60) / 60, (s / 60) % 60, s % 60};
}

std::string countWith(int32_t count, std::string_view word) {
    std::string out = std::to_string(count);
    out += ' ';
    out += word;
    return out;
}

std::string hoursText(int32_t h) {
    return countWith(h, StringUtils::getCase(h, "час", "часа", "часов"));
}
std::string minutesText(int32_t m) {
    return countWith(m, StringUtils::getCase(m, "минута", "минуты", "минут"));
}
std::string secondsText(int32_t x) {
    return countWith(x, StringUtils::getCase(x, "секунда", "секунды", "секунд"));
}

using TranslitTable = std::map<std::u16string, std::string, std::less<>>;

// Keyed by the canonical decomposition of each letter, so that "Й" also matches И + U+0306.
// Built once, on first use (a function-local static is initialised exactly once, even when the
// first calls race).
const TranslitTable& translitTable() {
    static const TranslitTable table = [] {
        static constexpr std::pair<const char*, const char*> kLetters[] = {
            {"А", "A"},  {"а", "a"},  {"Б", "B"},  {"б", "b"},  {"В", "V"},   {"в", "v"},
            {"Г", "G"},  {"г", "g"},  {"Д", "D"},  {"д", "d"},  {"Е", "E"},   {"е", "e"},
            {"Ё", "Yo"}, {"ё", "yo"}, {"Ж", "Zh"}, {"ж", "zh"}, {"З", "Z"},   {"з", "z"},
            {"И", "I"},  {"и", "i"},  {"Й", "J"},  {"й", "j"},  {"К", "K"},   {"к", "k"},
            {"Л", "L"},  {"л", "l"},  {"М", "M"},  {"м", "m"},  {"Н", "N"},   {"н", "n"},
            {"О", "O"},  {"о", "o"},  {"П", "P"},  {"п", "p"},  {"Р", "R"},   {"р", "r"},
            {"С", "S"},  {"с", "s"},  {"Т", "T"},  {"т", "t"},  {"У", "U"},   {"у", "u"},
            {"Ф", "F"},  {"ф", "f"},  {"Х", "H"},  {"х", "h"},  {"Ц", "C"},   {"ц", "c"},
            {"Ч", "Ch"}, {"ч", "ch"}, {"Ш", "Sh"}, {"ш", "sh"}, {"Щ", "Sch"}, {"щ", "sch"},
            {"Ъ", "\""}, {"ъ", "\""}, {"Ь", "'"},  {"ь", "'"},  {"Э", "E"},   {"э", "e"},
            {"Ю", "Yu"}, {"ю", "yu"}, {"Я", "Ya"}, {"я", "ya"},
        };
        TranslitTable built;
        for (const auto& [letter, latin] : kLetters)
            built.emplace(utils::CanonicalText::decompose(letter), latin);
        return built;
    }();
    return table;
}

bool isCapital(char16_t unit) {
    // isupper() is defined only for unsigned char values; a wider code unit is never a capital.
    return unit <= 0xFF && std::isupper(static_cast<int>(unit)) != 0;
}

}  // namespace

std::string StringUtils::getCase(int32_t count, std::string_view nominative,
                                 std::string_view genitive, std::string_view pluralGenitive) {
    // C++ division and remainder truncate toward zero, so every negative count falls through.
    if (count % 10 == 1 && count != 11) return std::string(nominative);
    const int32_t last = count % 10;
    if (last >= 2 && last <= 4 && count / 10 != 1) return std::string(genitive);
    return std::string(pluralGenitive);
}

std::string StringUtils::sizeToString(int64_t bytes) {
    if (bytes >= kGigabyte) return std::to_string(roundedUnits(bytes, kGigabyte)) + " Гб";
    if (bytes >= kMegabyte) return std::to_string(roundedUnits(bytes, kMegabyte)) + " Мб";
    if (bytes >= kKilobyte) return std::to_string(roundedUnits(bytes, kKilobyte)) + " Кб";
    return std::to_string(roundedUnits(bytes, 1.0f)) + " б";
}

std::string StringUtils::timeIntervalToStringFull(double seconds) {
    const Clock c = clockOf(seconds);
    if (c.hours != 0) return hoursText(c.hours) + " " + minutesText(c.minutes);
    if (c.minutes != 0) return minutesText(c.minutes) + " " + secondsText(c.seconds);
    return secondsText(c.seconds);
}

std::string StringUtils::timeIntervalToStringShort(double seconds) {
    const Clock c = clockOf(seconds);
    char buffer[48];
    if (c.hours != 0)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", c.hours, c.minutes, c.seconds);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", c.minutes, c.seconds);
    return buffer;
}

std::optional<std::string> StringUtils::translit(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string& source = *text;
    const bool ascii = std::all_of(source.begin(), source.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return source;

    // Every letter of the table is one combining sequence, and no Latin spelling contains a
    // Cyrillic letter, so replacing whole sequences in one pass gives the same result as
    // replacing the letters one after another.
    const TranslitTable& table = translitTable();
    const utils::CanonicalText canonical(source);
    std::string result;
    result.reserve(source.size());
    for (const auto& segment : canonical.segments()) {
        const auto found = table.find(canonical.decomposed(segment));
        if (found != table.end())
            result += found->second;
        else
            result.append(source, segment.byteBegin, segment.byteEnd - segment.byteBegin);
    }
    return result;
}

std::optional<std::vector<std::string>> StringUtils::splitByCapitalLetters(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::u16string units = platform::toUtf16(*text);
    std::vector<std::string> pieces;
    const size_t length = units.size();
    size_t start = 0;
    for (size_t i = 1; i <= length; ++i) {
        if (i == length || isCapital(units[i])) {
            pieces.push_back(platform::toLower(
                platform::toUtf8(std::u16string_view(units).substr(start, i - start))));
            start = i;
        }
    }
    return pieces;
}

}  // namespace kalvani
