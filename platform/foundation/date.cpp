#include "platform/foundation/date.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/per_thread.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// ICU keeps the default time zone itself; this mutex makes "switch the zone" and "take a copy
// of the zone for a new formatter" happen one at a time, so a formatter never sees a zone that
// is being replaced.
std::mutex& timeZoneMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<icu::TimeZone> copyOfCurrentTimeZone() {
    std::lock_guard lock(timeZoneMutex());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// Making an ICU formatter costs far more than using one, so each thread keeps the formatters it
// made, one per style pair, and makes a new one only when the current time zone has changed.
// The output is the same as with a fresh formatter on every call.
struct CachedFormatter {
    icu::DateFormat::EStyle dateStyle;
    icu::DateFormat::EStyle timeStyle;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::DateFormat> formatter;
};

icu::DateFormat* formatterFor(icu::DateFormat::EStyle dateStyle,
                              icu::DateFormat::EStyle timeStyle) {
    static PerThread<std::vector<CachedFormatter>> formatters;
    std::vector<CachedFormatter>& cache = formatters.get();
    auto zone = copyOfCurrentTimeZone();
    if (!zone) return nullptr;
    for (auto& entry : cache) {
        if (entry.dateStyle != dateStyle || entry.timeStyle != timeStyle) continue;
        if (*entry.zone == *zone) return entry.formatter.get();
        entry.formatter->setTimeZone(*zone);
        entry.zone = std::move(zone);
        return entry.formatter.get();
    }
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale("ru_RU")));
    if (!formatter) return nullptr;
    formatter->setTimeZone(*zone);
    cache.push_back({dateStyle, timeStyle, std::move(zone), std::move(formatter)});
    return cache.back().formatter.get();
}

std::string format(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                   const Date& date) {
    icu::DateFormat* formatter = formatterFor(dateStyle, timeStyle);
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(date.secondsSince1970 * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

Date Date::now() {
    return Date{Clock::now()};
}

double Date::timeIntervalSinceNow() const {
    return secondsSince1970 - Clock::now();
}

std::string formatDisplayDate(const Date& date) {
    // Relative formatting names the days around today in words ("сегодня", "вчера", ...) and
    // falls back to the medium date otherwise. ICU measures "today" by the system's clock.
    return format(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, date);
}

std::string formatShortDateTime(const Date& date) {
    return format(icu::DateFormat::kShort, icu::DateFormat::kShort, date);
}

std::string currentTimeZoneName() {
    auto zone = copyOfCurrentTimeZone();
    if (!zone) return {};
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

bool setCurrentTimeZone(const std::string& identifier) {
    std::unique_ptr<icu::TimeZone> zone;
    if (identifier.empty()) {
        zone.reset(icu::TimeZone::detectHostTimeZone());
    } else {
        zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
        // ICU answers an unknown identifier with "Etc/Unknown" (behaving as GMT); keep the
        // current zone instead of silently switching to that.
        if (!zone || *zone == icu::TimeZone::getUnknown()) return false;
    }
    if (!zone) return false;
    std::lock_guard lock(timeZoneMutex());
    icu::TimeZone::adoptDefault(zone.release());
    return true;
}

}  // namespace platform
