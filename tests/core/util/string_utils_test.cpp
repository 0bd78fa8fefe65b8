/*
 * Checks the static text helpers of StringUtils against tables of inputs and expected outputs: the
 * noun form after a count, byte sizes with units, durations in words and as a clock,
 * Cyrillic-to-Latin transliteration and splitting identifiers at capitals. Each table test loops
 * over its rows and adds the input to any failure message. Transliteration is also called from
 * eight threads at once. The splitting test first requires the "C" character locale, because which
 * letters split a word depends on it.
 */
#include "core/util/string_utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using kalvani::StringUtils;

std::string hours(int32_t count) {
    return StringUtils::getCase(count, "час", "часа", "часов");
}

TEST(StringUtilsTest, NounFormAfterCount) {
    // The rows fix the rule: a last digit of 1 gives the first form and 2 to 4 the second. Counts
    // from 11 to 19 themselves take the third form, while 111, 112 and 114 still follow their last
    // digit. Zero, every other last digit and any negative count take the third form, and
    // INT32_MAX ends in 7.
    const std::pair<int32_t, std::string> cases[] = {
        {1, "час"},
        {21, "час"},
        {31, "час"},
        {101, "час"},
        {111, "час"},
        {211, "час"},
        {1001, "час"},
        {2, "часа"},
        {3, "часа"},
        {4, "часа"},
        {22, "часа"},
        {34, "часа"},
        {102, "часа"},
        {112, "часа"},
        {114, "часа"},
        {212, "часа"},
        {0, "часов"},
        {5, "часов"},
        {11, "часов"},
        {12, "часов"},
        {14, "часов"},
        {19, "часов"},
        {20, "часов"},
        {25, "часов"},
        {100, "часов"},
        {115, "часов"},
        {-1, "часов"},
        {-2, "часов"},
        {-21, "часов"},
        {-11, "часов"},
        {std::numeric_limits<int32_t>::min(), "часов"},
        {std::numeric_limits<int32_t>::max(), "часов"},
    };
    for (const auto& [count, form] : cases) EXPECT_EQ(hours(count), form) << count;
}

TEST(StringUtilsTest, SizeWithUnit) {
    const int64_t kGb = int64_t{1} << 30;
    // The unit is chosen from the exact byte count, by steps of 1024, before rounding. So 1048575
    // bytes stays in kilobytes and rounds up to 1024 Кб. INT64_MAX over 2^30 is 8589934591.99…,
    // which rounds to 8589934592. Negative counts are never scaled.
    const std::pair<int64_t, std::string> cases[] = {
        {0, "0 б"},
        {-5, "-5 б"},
        {1023, "1023 б"},
        {1024, "1 Кб"},
        {1535, "1 Кб"},
        {1536, "2 Кб"},  // halves round away from zero
        {1048575, "1024 Кб"},
        {1048576, "1 Мб"},
        {1572864, "2 Мб"},
        {1073741823, "1024 Мб"},
        {kGb, "1 Гб"},
        {1610612736, "2 Гб"},
        {5 * kGb, "5 Гб"},  // beyond 32 bits
        {5000 * kGb, "5000 Гб"},
        {std::numeric_limits<int64_t>::max(), "8589934592 Гб"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808 б"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(StringUtils::sizeToString(bytes), text) << bytes;
}

struct DurationCase {
    double seconds;
    std::string full;
    std::string clock;
};

TEST(StringUtilsTest, Durations) {
    // Seconds are truncated first. Below an hour the full form names minutes and seconds. From
    // 3600 on it names hours and minutes and drops the seconds, so 3725 gives 1 hour 2 minutes
    // while the clock keeps 01:02:05. Hours are not limited to two digits.
    const DurationCase cases[] = {
        {0, "0 секунд", "00:00"},
        {1, "1 секунда", "00:01"},
        {21, "21 секунда", "00:21"},
        {22, "22 секунды", "00:22"},
        {59.9, "59 секунд", "00:59"},  // truncated, not rounded
        {60, "1 минута 0 секунд", "01:00"},
        {65, "1 минута 5 секунд", "01:05"},
        {125, "2 минуты 5 секунд", "02:05"},
        {3599.99, "59 минут 59 секунд", "59:59"},
        {3600, "1 час 0 минут", "01:00:00"},
        {3725, "1 час 2 минуты", "01:02:05"},
        {7200, "2 часа 0 минут", "02:00:00"},
        {18000 + 21 * 60, "5 часов 21 минута", "05:21:00"},
        {360000, "100 часов 0 минут", "100:00:00"},
        {-0.5, "0 секунд", "00:00"},
        {std::nan(""), "0 секунд", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::timeIntervalToStringFull(c.seconds), c.full) << c.seconds;
        EXPECT_EQ(StringUtils::timeIntervalToStringShort(c.seconds), c.clock) << c.seconds;
    }
}

TEST(StringUtilsTest, DurationsOutsideThirtyTwoBitsDoNotFail) {
    // Clamped to the 32-bit range: 2147483647 s = 596523 h 14 min 7 s.
    EXPECT_EQ(StringUtils::timeIntervalToStringShort(1e300), "596523:14:07");
    // Infinity clamps the same way; 596523 ends in 3, so the hour noun takes its second form.
    EXPECT_EQ(StringUtils::timeIntervalToStringFull(std::numeric_limits<double>::infinity()),
              "596523 часа 14 минут");
}

TEST(StringUtilsTest, Transliteration) {
    // One letter may map to several Latin ones, and a capital capitalises only the first of them,
    // as ЭЮЯ gives EYuYa. Anything without an entry, including a byte that is not UTF-8, is copied
    // unchanged while the letters around it are still converted.
    const std::pair<std::string, std::string> cases[] = {
        {"Щука", "Schuka"},
        {"Ёж", "Yozh"},
        {"подъезд", "pod\"ezd"},
        {"Подъём", "Pod\"yom"},
        {"Мышь", "Mыsh'"},  // ы has no entry
        {"ЫЫ", "ЫЫ"},
        {"Съешь же ещё этих мягких французских булок, да выпей чаю",
         "S\"esh' zhe eschyo etih myagkih francuzskih bulok, da vыpej chayu"},
        {"ЭЮЯ ЧШЦ ХФУ ЬЪ", "EYuYa ChShC HFU '\""},
        {"abc 123 !?-_", "abc 123 !?-_"},
        {"", ""},
        {"Ελλάδα 日本 ü", "Ελλάδα 日本 ü"},
        // Й, й and Ё written as a base letter and a combining mark are the same letters.
        {"\u0418\u0306\u043e\u0434", "Jod"},
        {"\u0435\u0308\u0436", "yozh"},
        // A letter with a further mark is a different character and stays.
        {"\u0430\u0301", "\u0430\u0301"},
        {"\xff"
         "да",
         "\xff"
         "da"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringUtils::translit(text), expected) << text;
    EXPECT_EQ(StringUtils::translit(std::nullopt), std::nullopt);
}

TEST(StringUtilsTest, TransliterationTableIsBuiltOnceAcrossThreads) {
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector sized before any thread starts, so the test
    // needs no lock.
    std::vector<std::optional<std::string>> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = StringUtils::translit("Жук"); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "Zhuk");
}

TEST(StringUtilsTest, SplitByCapitalLetters) {
    using Pieces = std::vector<std::string>;
    // Each capital A to Z starts a new piece and every piece is lower-cased. So a run of capitals
    // splits into single letters, and digits stay with the piece before them. Other capitals are
    // lower-cased but never split.
    const std::pair<std::string, Pieces> cases[] = {
        {"newsViewController", {"news", "view", "controller"}},
        {"ABC", {"a", "b", "c"}},
        {"abc", {"abc"}},
        {"A", {"a"}},
        {"a", {"a"}},
        {"Ж", {"ж"}},  // one code unit, lower-cased
        {"", {}},
        {"URLCache", {"u", "r", "l", "cache"}},
        {"aB", {"a", "b"}},
        {"Ab", {"ab"}},
        {"x1Y2", {"x1", "y2"}},
        // Only A-Z are capitals in the "C" locale: Cyrillic and accented capitals stay inside.
        {"новостиПоСайту", {"новостипосайту"}},
        {"ПриветМир", {"приветмир"}},
        {"caféÉcole", {"caféécole"}},
        {"aÀb", {"aàb"}},
        {"smile😀Face", {"smile😀", "face"}},
        {"ÄrgerBeiSTRASSE", {"ärger", "bei", "s", "t", "r", "a", "s", "s", "e"}},
    };
    // Querying with nullptr only reads the locale; the rows below hold in the "C" locale alone.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(StringUtils::splitByCapitalLetters(text), pieces) << text;
    EXPECT_EQ(StringUtils::splitByCapitalLetters(std::nullopt), std::nullopt);
}

}  // namespace
