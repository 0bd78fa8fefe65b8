#pragma once

#include <string>

namespace platform {

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;

    static Date now();  // from the installed Clock
    static Date fromSeconds(double s) { return Date{s}; }
    double timeIntervalSinceNow() const;
    double timeIntervalSince(const Date& other) const {
        return secondsSince1970 - other.secondsSince1970;
    }
    Date addingSeconds(double s) const { return Date{secondsSince1970 + s}; }

    auto operator<=>(const Date&) const = default;
};

// The display-date rule: locale "ru_RU", the current time zone, medium date style, short time
// style, relative days on ("сегодня", "вчера" from ICU's data). Made anew on every call.
// Which day is "today" follows the system's real clock (as ICU reads it), not an installed
// manual Clock.
std::string formatDisplayDate(const Date& date);

// Short date and short time in "ru_RU" and the current time zone.
std::string formatShortDateTime(const Date& date);

// The current time zone's identifier (for example "Europe/Moscow").
std::string currentTimeZoneName();

// Sets the process's current time zone (tests, the simulator). Empty restores the system's.
// An identifier that names no known zone leaves the current zone as it is and answers false.
bool setCurrentTimeZone(const std::string& identifier);

}  // namespace platform
