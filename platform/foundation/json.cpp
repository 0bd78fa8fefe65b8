#include "platform/foundation/json.h"

namespace platform {

namespace {

// Counts values, object members and levels without building anything, and stops at the first
// one past the bound. (The DOM parser's own filtering callback rescans each list for every
// object in it, which is quadratic in the length of a list.)
class ValueCounter {
  public:
    explicit ValueCounter(std::size_t maxValues) : left_(maxValues) {}

    bool null() { return take(); }
    bool boolean(bool) { return take(); }
    bool number_integer(Json::number_integer_t) { return take(); }
    bool number_unsigned(Json::number_unsigned_t) { return take(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return take(); }
    bool string(Json::string_t&) { return take(); }
    bool binary(Json::binary_t&) { return take(); }
    bool start_object(std::size_t) { return take(); }
    bool key(Json::string_t&) { return take(); }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return take(); }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    bool take() {
        if (left_ == 0) return false;
        --left_;
        return true;
    }

    std::size_t left_;
};

}  // namespace

std::optional<Json> parseJson(std::string_view bytes, std::size_t maxValues) {
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        ValueCounter counter(maxValues);
        if (!Json::sax_parse(bytes.begin(), bytes.end(), &counter)) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return parseJson(bytes);
}

std::optional<Json> parseJson(std::string_view bytes) {
    // The parser takes a NUL byte for the end of the input; JSON has no place for a raw NUL
    // (not even inside strings), so a body holding one is not JSON.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    // The parser reports malformed input (including ill-formed UTF-8 inside strings) as a
    // discarded value; the try/catch only keeps any other failure, such as running out of
    // memory on a huge body, from escaping to the caller.
    try {
        Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
