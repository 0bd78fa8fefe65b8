/*
 * Fills ServerEntity records from decoded JSON. readEntitiesArray() finds the named list in an
 * answer, and readDictionary() turns each of its objects into one record from the caller's
 * factory. Before setValueForKey(), tagNameToPropertyName() maps every member name from underscore
 * style to a field name. No state is kept between calls.
 */
#include "core/result_reader.h"

#include "core/server_entity.h"
#include "platform/foundation/utf16.h"

namespace kalvani {

namespace {

// The first letter in upper case, all the others in lower case.
std::string capitalized(const std::string& piece) {
    std::u16string units = platform::toUtf16(piece);
    if (units.empty()) return piece;
    // A character outside the Basic Multilingual Plane takes two UTF-16 units, and the first of
    // them is a high surrogate (0xD800–0xDBFF), so the first letter spans both units; an empty
    // piece comes back unchanged.
    size_t firstLength = (units.size() > 1 && (units[0] & 0xFC00) == 0xD800) ? 2 : 1;
    return platform::toUpper(platform::toUtf8(units.substr(0, firstLength))) +
           platform::toLower(platform::toUtf8(units.substr(firstLength)));
}

bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Splits at each "_", keeps the first piece as it is, and capitalizes the others with their tails
// lower-cased: THREAD_ID gives THREADId. Empty pieces vanish, so a__b gives aB.
std::string ResultReader::tagNameToPropertyName(const std::string& tagName) {
    std::string result;
    size_t start = 0;
    bool first = true;
    while (true) {
        size_t end = tagName.find('_', start);
        std::string piece =
            tagName.substr(start, end == std::string::npos ? std::string::npos : end - start);
        result += first ? piece : capitalized(piece);
        first = false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The whole name is capitalized again, tail lower-cased: init_id becomes initId and then
    // aInitid. Any name starting with these letters matches, so news gives aNews.
    if (beginsWith(result, "new") || beginsWith(result, "init")) {
        result = "a" + capitalized(result);
    }
    return result;
}

std::shared_ptr<ServerEntity> ResultReader::readDictionary(const platform::Json& object,
                                                           const Factory& makeRecord) const {
    auto record = makeRecord();
    if (!object.is_object()) return record;
    for (const auto& [key, value] : object.items()) {
        std::optional<std::string> text;
        if (value.is_string()) {
            text = value.get<std::string>();
        } else if (value.is_number_unsigned()) {
            text = std::to_string(value.get<uint64_t>());
        } else if (value.is_number_integer()) {
            text = std::to_string(value.get<int64_t>());
        } else if (value.is_number_float()) {
            text = value.dump();
        } else if (value.is_boolean()) {
            text = value.get<bool>() ? "1" : "0";
        }
        // Every member reaches setValueForKey, including one with no text reading, which passes
        // the empty optional.
        record->setValueForKey(tagNameToPropertyName(key), std::move(text));
    }
    return record;
}

std::vector<std::shared_ptr<ServerEntity>> ResultReader::readEntitiesArray(
    const std::string& listName, const Factory& makeRecord, const platform::Json* answer) const {
    std::vector<std::shared_ptr<ServerEntity>> records;
    if (!answer || !answer->is_object()) return records;
    const platform::Json* container = answer;
    // When "data" exists it replaces the answer even if it is not an object; in that case the
    // check below returns an empty list instead of looking at the top level.
    if (auto data = answer->find("data"); data != answer->end()) container = &*data;
    if (!container->is_object()) return records;
    auto list = container->find(listName);
    if (list == container->end() || !list->is_array()) return records;
    for (const auto& element : *list) records.push_back(readDictionary(element, makeRecord));
    return records;
}

}  // namespace kalvani
