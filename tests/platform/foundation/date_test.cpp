/*
 * Tests display formatting of dates by comparing with ICU in the ru_RU locale, then zone
 * switching, formatting during switches on another thread, and Date arithmetic with an installed
 * clock. SetUp selects Europe/Moscow for each test. TearDown restores the system zone and removes
 * any installed clock.
 */
#include "platform/foundation/date.h"

#include "platform/foundation/clock.h"

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using platform::Date;

// 2020-03-15 12:34:00 UTC.
constexpr double kOldDate = 1584275640.0;

// Formats with ICU directly, in ru_RU and ICU's default time zone, as the reference.
std::string icuFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                      const Date& date) {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale("ru_RU")));
    icu::UnicodeString text;
    // ICU takes milliseconds since 1970, hence seconds × 1000.
    formatter->format(date.secondsSince1970 * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU's relative word for the day of the date ("today", "yesterday" in Russian).
std::string icuRelativeDay(const Date& date) {
    return icuFormat(icu::DateFormat::kMediumRelative, icu::DateFormat::kNone, date);
}

class DateTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform::setCurrentTimeZone("Europe/Moscow")); }
    void TearDown() override {
        platform::setCurrentTimeZone("");
        platform::Clock::install(nullptr);
    }
};

TEST_F(DateTest, TodayAndYesterdayUseIcuRelativeWords) {
    const Date now = Date::now();
    // One day back is 86400 seconds.
    const Date yesterday = now.addingSeconds(-86400);

    const std::string today = platform::formatDisplayDate(now);
    // Today's text is a relative medium date plus a short time.
    EXPECT_EQ(today, icuFormat(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, now));
    const std::string todayWord = icuRelativeDay(now);
    EXPECT_NE(today.find(todayWord), std::string::npos) << today << " / " << todayWord;
    // Relative formatting is really on: the plain medium date is not what comes out.
    EXPECT_NE(today, icuFormat(icu::DateFormat::kMedium, icu::DateFormat::kShort, now));

    const std::string before = platform::formatDisplayDate(yesterday);
    EXPECT_EQ(before,
              icuFormat(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, yesterday));
    const std::string yesterdayWord = icuRelativeDay(yesterday);
    // Makes sure the two relative words differ, so the yesterday check below tests something.
    EXPECT_NE(yesterdayWord, todayWord);
    EXPECT_NE(before.find(yesterdayWord), std::string::npos) << before;
}

TEST_F(DateTest, OlderDateHasDateYearAndTimeInCurrentZone) {
    const Date old = Date::fromSeconds(kOldDate);
    const std::string text = platform::formatDisplayDate(old);
    EXPECT_EQ(text, icuFormat(icu::DateFormat::kMedium, icu::DateFormat::kShort, old));
    EXPECT_NE(text.find("2020"), std::string::npos) << text;
    // 12:34 UTC plus three hours in Moscow is 15:34.
    EXPECT_NE(text.find("15:34"), std::string::npos) << text;  // UTC+3
    EXPECT_EQ(platform::formatShortDateTime(old), "15.03.2020, 15:34");
}

TEST_F(DateTest, SwitchingTimeZoneChangesTheHour) {
    const Date old = Date::fromSeconds(kOldDate);
    struct ZoneCase {
        const char* zone;
        const char* shortText;
    };
    // From 12:34 UTC: Tokyo +9 gives 21:34. New York, already on daylight time at −4, gives 08:34.
    // Kiritimati +14 gives 02:34 on the next day, 16.03.
    const ZoneCase cases[] = {
        {"Europe/Moscow", "15.03.2020, 15:34"},
        {"Asia/Tokyo", "15.03.2020, 21:34"},
        {"America/New_York", "15.03.2020, 08:34"},  // daylight saving time already on
        {"Pacific/Kiritimati", "16.03.2020, 02:34"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::setCurrentTimeZone(c.zone));
        EXPECT_EQ(platform::currentTimeZoneName(), c.zone);
        EXPECT_EQ(platform::formatShortDateTime(old), c.shortText) << c.zone;
        // substr(12) skips "dd.MM.yyyy, " and leaves the time, e.g. "15:34".
        EXPECT_NE(platform::formatDisplayDate(old).find(std::string(c.shortText).substr(12)),
                  std::string::npos)
            << c.zone;
    }
}

TEST_F(DateTest, UnknownZoneIsRefusedAndEmptyRestoresTheSystemZone) {
    // A refused zone leaves the current one, Moscow from SetUp, in place.
    EXPECT_FALSE(platform::setCurrentTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(platform::currentTimeZoneName(), "Europe/Moscow");

    ASSERT_TRUE(platform::setCurrentTimeZone(""));
    // The caller owns the host zone ICU returns. Its ID is compared with the name the platform
    // reports.
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    std::string hostName;
    id.toUTF8String(hostName);
    EXPECT_EQ(platform::currentTimeZoneName(), hostName);
}

TEST_F(DateTest, FormattingWhileTheZoneSwitchesStaysWellFormed) {
    const Date old = Date::fromSeconds(kOldDate);
    std::atomic<bool> stop{false};
    // While the main thread flips the zone 200 times, each string must be one of the two full
    // results. A failed ASSERT ends only this thread.
    std::thread formatter([&] {
        while (!stop) {
            const std::string text = platform::formatShortDateTime(old);
            ASSERT_TRUE(text == "15.03.2020, 15:34" || text == "15.03.2020, 21:34") << text;
        }
    });
    for (int i = 0; i < 200; ++i)
        platform::setCurrentTimeZone(i % 2 ? "Europe/Moscow" : "Asia/Tokyo");
    stop = true;
    formatter.join();
}

TEST_F(DateTest, ArithmeticAndTheInstalledClock) {
    // now() reads the installed manual clock, which starts at 1,000,000 s.
    auto clock = std::make_shared<platform::ManualClock>(1'000'000.0);
    platform::Clock::install(clock);
    EXPECT_EQ(Date::now(), Date::fromSeconds(1'000'000.0));

    const Date later = Date::fromSeconds(1'000'090.5);
    // 1,000,090.5 − 1,000,000 = 90.5. After advance(100) the clock reads 1,000,100, giving −9.5.
    EXPECT_DOUBLE_EQ(later.timeIntervalSinceNow(), 90.5);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(later.timeIntervalSinceNow(), -9.5);

    const Date a = Date::fromSeconds(100);
    EXPECT_EQ(a.addingSeconds(-30), Date::fromSeconds(70));
    // 100 − 160 = −60. The comparisons show that even 0.001 s orders two dates.
    EXPECT_DOUBLE_EQ(a.timeIntervalSince(Date::fromSeconds(160)), -60);
    EXPECT_LT(a, a.addingSeconds(0.001));
    EXPECT_GT(a, a.addingSeconds(-1));
}

}  // namespace
