#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/date.h"

namespace platform::data {

// The kinds of attribute the store keeps. (Declared before the type `Bytes`, so that the
// enumerator does not shadow it.)
enum class AttributeType { Text, Int64, Double, Bool, Date, Bytes };

using Bytes = std::vector<std::uint8_t>;

// One attribute value, or null. Holds exactly one of the attribute types.
class Value {
  public:
    Value() = default;
    Value(std::nullopt_t) {}
    Value(std::string text) : v_(std::move(text)) {}
    Value(const char* text) : v_(std::string(text)) {}
    Value(std::int64_t number) : v_(number) {}
    Value(int number) : v_(static_cast<std::int64_t>(number)) {}
    Value(long long number) : v_(static_cast<std::int64_t>(number)) {}
    Value(double number) : v_(number) {}
    Value(bool flag) : v_(flag) {}
    Value(platform::Date date) : v_(date) {}
    Value(Bytes bytes) : v_(std::move(bytes)) {}
    template <typename T>
    Value(const std::optional<T>& value) {
        if (value) *this = Value(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    // The type of a non-null value.
    std::optional<AttributeType> type() const;

    const std::string* text() const { return std::get_if<std::string>(&v_); }
    const std::int64_t* int64() const { return std::get_if<std::int64_t>(&v_); }
    const double* real() const { return std::get_if<double>(&v_); }
    const bool* flag() const { return std::get_if<bool>(&v_); }
    const platform::Date* date() const { return std::get_if<platform::Date>(&v_); }
    const Bytes* bytes() const { return std::get_if<Bytes>(&v_); }

    // The value as the attribute type wants it, when it converts without loss of meaning:
    // integers and booleans are interchangeable (0/1), dates and doubles take integers and
    // each other. Null stays null. Nothing when the kinds do not fit (text for a number...).
    std::optional<Value> coercedTo(AttributeType type) const;

    // A short text for messages ("null", "12", "\"abc\"").
    std::string description() const;

    bool operator==(const Value& other) const = default;

  private:
    std::variant<std::monostate, std::string, std::int64_t, double, bool, platform::Date, Bytes> v_;
};

// The order the store sorts by (SQLite's): null first, then numbers (integers, doubles,
// booleans and dates compared by value), then texts (byte order), then bytes (byte order).
int compareValues(const Value& a, const Value& b);

const char* attributeTypeName(AttributeType type);

}  // namespace platform::data
