/*
 * Renders a StoreError as text, either as a one-line summary or as a list of its details.
 */
#include "platform/data/store_error.h"

namespace platform::data {

std::string StoreError::description() const {
    return "Error Domain=StoreErrorDomain Code=" + std::to_string(static_cast<int>(code)) + " \"" +
           message + "\"";
}

std::string StoreError::detailsDescription() const {
    std::string text = "{";
    bool first = true;
    auto add = [&](const std::string& key, const std::string& value) {
        if (!first) text += "; ";
        first = false;
        text += key + " = " + value;
    };
    // Details come out in key order, as std::map keeps them; the SQLite code is added last and
    // only when nonzero, e.g. {path = /a; sqlite = 5}.
    for (const auto& [key, value] : details) add(key, value);
    if (sqliteCode != 0) add("sqlite", std::to_string(sqliteCode));
    text += "}";
    return text;
}

}  // namespace platform::data
