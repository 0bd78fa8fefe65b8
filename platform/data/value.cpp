/*
 * Implements Value's type queries, its conversions between attribute kinds, its text for messages
 * and a total order after SQLite's storage classes. compareValues ranks by storage class through
 * storageRank first, then compares within the class, with numeric bringing integers, doubles,
 * booleans and dates onto one scale.
 */
#include "platform/data/value.h"

#include <cmath>
#include <cstring>

namespace platform::data {

namespace {

// Rank of a value's storage class in the sort order.
int storageRank(const Value& v) {
    // Text ranks 2 and bytes 3; every other non-null kind is numeric and ranks 1.
    if (v.isNull()) return 0;
    if (v.text()) return 2;
    if (v.bytes()) return 3;
    return 1;
}

// Booleans count as 0 and 1 and dates as their seconds since 1970, so true equals the integer 1
// and a date compares with a plain number of seconds.
long double numeric(const Value& v) {
    if (auto i = v.int64()) return static_cast<long double>(*i);
    if (auto d = v.real()) return *d;
    if (auto b = v.flag()) return *b ? 1 : 0;
    if (auto t = v.date()) return t->secondsSince1970;
    return 0;
}

}  // namespace

std::optional<AttributeType> Value::type() const {
    // The cases follow the order of the variant's alternatives; index 0, the monostate of null,
    // gives nothing.
    switch (v_.index()) {
        case 1:
            return AttributeType::Text;
        case 2:
            return AttributeType::Int64;
        case 3:
            return AttributeType::Double;
        case 4:
            return AttributeType::Bool;
        case 5:
            return AttributeType::Date;
        case 6:
            return AttributeType::Bytes;
        default:
            return std::nullopt;
    }
}

std::optional<Value> Value::coercedTo(AttributeType target) const {
    if (isNull()) return *this;
    // type() has a value here, since null returned just above.
    const AttributeType from = *type();
    if (from == target) return *this;
    switch (target) {
        case AttributeType::Int64:
            if (auto b = flag()) return Value(static_cast<std::int64_t>(*b ? 1 : 0));
            return std::nullopt;
        case AttributeType::Bool:
            // Only 0 and 1 become booleans; 2 gives nothing rather than true.
            if (auto i = int64(); i && (*i == 0 || *i == 1)) return Value(*i == 1);
            return std::nullopt;
        case AttributeType::Double:
            if (auto i = int64()) return Value(static_cast<double>(*i));
            // A date becomes its seconds since 1970 as a double.
            if (auto t = date()) return Value(t->secondsSince1970);
            return std::nullopt;
        case AttributeType::Date:
            if (auto i = int64()) return Value(platform::Date{static_cast<double>(*i)});
            if (auto d = real()) return Value(platform::Date{*d});
            return std::nullopt;
        case AttributeType::Text:
        case AttributeType::Bytes:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string Value::description() const {
    if (isNull()) return "null";
    if (auto s = text()) return "\"" + *s + "\"";
    if (auto i = int64()) return std::to_string(*i);
    if (auto d = real()) return std::to_string(*d);
    if (auto b = flag()) return *b ? "YES" : "NO";
    if (auto t = date()) return std::string("date(") + std::to_string(t->secondsSince1970) + ")";
    return std::string("<") + std::to_string(bytes()->size()) + " bytes>";
}

int compareValues(const Value& a, const Value& b) {
    const int ra = storageRank(a), rb = storageRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0:
            return 0;
        case 1: {
            // Two integers compare directly; mixed numbers go through numeric, e.g. integer 1
            // against double 1.5 gives -1, and true against integer 1 gives 0.
            if (auto x = a.int64(), y = b.int64(); x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
            const long double x = numeric(a), y = numeric(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 2: {
            const int c = a.text()->compare(*b.text());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: {
            const Bytes& x = *a.bytes();
            const Bytes& y = *b.bytes();
            const std::size_t n = std::min(x.size(), y.size());
            // With n zero, memcmp is skipped, since an empty vector's data() may be null.
            const int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
            if (c != 0) return c < 0 ? -1 : 1;
            // On an equal prefix the shorter array comes first, e.g. {1, 2} before {1, 2, 3}.
            return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
        }
    }
}

const char* attributeTypeName(AttributeType type) {
    switch (type) {
        case AttributeType::Text:
            return "text";
        case AttributeType::Int64:
            return "int64";
        case AttributeType::Double:
            return "double";
        case AttributeType::Bool:
            return "bool";
        case AttributeType::Date:
            return "date";
        case AttributeType::Bytes:
            return "bytes";
    }
    return "?";
}

}  // namespace platform::data
