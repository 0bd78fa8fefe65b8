/*
 * Parses leading decimal digits into a 64-bit value; the 32-bit reader clamps that result.
 */
#include "platform/foundation/number_text.h"

#include <climits>

namespace platform {

namespace {

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::int64_t longLongValue(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::uint64_t value = 0;
    // A negative result may reach one past INT64_MAX in magnitude, so INT64_MIN itself is
    // reachable.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(INT64_MAX) + 1
                                         : static_cast<std::uint64_t>(INT64_MAX);
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(s[i] - '0');
        // Checked before multiplying so the unsigned value never wraps: after 922337203685477580,
        // digit 7 still fits but digit 8 saturates.
        if (value > (limit - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    // Negating the limit itself would overflow int64, hence the direct INT64_MIN.
    if (negative) return value == limit ? INT64_MIN : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

std::int32_t intValue(std::string_view text) {
    const std::int64_t value = longLongValue(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace platform
