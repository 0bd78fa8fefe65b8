/*
 * Reads each network limit from the bundle's info values at the moment it is asked for. setting
 * parses a value strictly, byteSetting turns it into a whole byte count, and each public getter
 * passes its key and default through these and caps the result. Nothing is cached, so a changed
 * info value takes effect on the next call.
 */
#include "core/answer_limits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"

namespace kalvani {

namespace {

// 1,048,576 bytes; the defaults are multiples and fractions of it, such as kMiB / 4 = 262,144.
constexpr std::uint64_t kMiB = 1u << 20;

// The bundle's number under `key` when it is a positive number, else `fallback`.
double setting(const char* key, double fallback) {
    const auto text = platform::Bundle::main().infoValue(key);
    if (!text || text->empty()) return fallback;
    errno = 0;
    char* end = nullptr;
    // strtod must consume the whole text: "2.5e6" gives 2,500,000, while "10MB", "inf", "0" and
    // "-3" all give the fallback.
    const double value = std::strtod(text->c_str(), &end);
    if (errno != 0 || end == text->c_str() || *end != '\0' || !std::isfinite(value) || value <= 0)
        return fallback;
    return value;
}

std::uint64_t byteSetting(const char* key, std::uint64_t fallback) {
    // Anything above an exabyte is as good as no limit and still fits.
    const double value = std::min(setting(key, static_cast<double>(fallback)), 1e18);
    // The cast truncates, and the floor of 1 stops a value such as 0.5 from becoming a zero limit.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(value));
}

}  // namespace

std::uint64_t AnswerLimits::newsAnswerBytes() {
    return byteSetting("maxNewsAnswerBytes", 4 * kMiB);
}

std::uint64_t AnswerLimits::commentAnswerBytes() {
    return byteSetting("maxCommentAnswerBytes", 4 * kMiB);
}

std::uint64_t AnswerLimits::forumAnswerBytes() {
    return byteSetting("maxForumAnswerBytes", kMiB / 4);
}

std::uint64_t AnswerLimits::liveAnswerBytes() {
    return byteSetting("maxLiveAnswerBytes", 4 * kMiB);
}

std::uint64_t AnswerLimits::pollScriptBytes() {
    return byteSetting("maxPollScriptBytes", kMiB);
}

std::uint64_t AnswerLimits::imageBytes() {
    return byteSetting("maxImageBytes", 32 * kMiB);
}

std::size_t AnswerLimits::articleImages() {
    // A value such as 0.3 becomes 1 after clamping and truncation, and anything above a billion is
    // capped at a billion.
    return static_cast<std::size_t>(std::clamp(setting("maxArticleImages", 500), 1.0, 1e9));
}

double AnswerLimits::pollScriptsSeconds() {
    // Capped at one year, which is 31,536,000 seconds.
    return std::min(setting("pollScriptsTimeLimit", 20), 365.0 * 24 * 3600);
}

double AnswerLimits::pollScriptsDeadline() {
    return platform::Clock::now() + pollScriptsSeconds();
}

}  // namespace kalvani
