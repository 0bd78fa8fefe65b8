#pragma once

// Small stateless helpers over vectors, sets and texts, used all over the application: filter
// and map collections, pick or pop elements, test and trim texts, defer a step to the next turn
// of the main run loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalvani::utils {

namespace detail {
// A uniform 32-bit random number modulo `count` (plain remainder). `count` must not be 0.
size_t randomIndex(size_t count);
}  // namespace detail

// ---- vectors ------------------------------------------------------------------------------

// The element at index 0; nullopt when the vector is empty.
template <class T, class A>
std::optional<T> firstObject(const std::vector<T, A>& v) {
    if (v.empty()) return std::nullopt;
    return v.front();
}

// The element at a random index; nullopt when the vector is empty.
template <class T, class A>
std::optional<T> randomObject(const std::vector<T, A>& v) {
    if (v.empty()) return std::nullopt;
    return v[detail::randomIndex(v.size())];
}

// The same elements in random order: each element, taken in order, is inserted into the result
// at a random index from 0 (first) to the result's current length (appended).
template <class T, class A>
std::vector<T, A> shuffled(const std::vector<T, A>& v) {
    std::vector<T, A> result;
    result.reserve(v.size());
    for (const T& element : v) {
        const size_t index = detail::randomIndex(result.size() + 1);
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(index), element);
    }
    return result;
}

// Whether the vector holds at least one element.
template <class T, class A>
bool any(const std::vector<T, A>& v) {
    return !v.empty();
}

// The elements for which `predicate` holds, in order. The predicate is called once per element
// and must not change the vector.
template <class T, class A, class Predicate>
std::vector<T, A> where(const std::vector<T, A>& v, Predicate&& predicate) {
    std::vector<T, A> result;
    for (const T& element : v)
        if (std::invoke(predicate, element)) result.push_back(element);
    return result;
}

// The result of `mapping` for each element, in order, one per element.
template <class T, class A, class Mapping>
auto select(const std::vector<T, A>& v, Mapping&& mapping) {
    using R = std::decay_t<std::invoke_result_t<Mapping&, const T&>>;
    std::vector<R> result;
    result.reserve(v.size());
    for (const T& element : v) result.push_back(std::invoke(mapping, element));
    return result;
}

// Whether `predicate` holds for some element; stops at the first element for which it does.
template <class T, class A, class Predicate>
bool any(const std::vector<T, A>& v, Predicate&& predicate) {
    for (const T& element : v)
        if (std::invoke(predicate, element)) return true;
    return false;
}

// Removes and returns the last element; nullopt (and no change) when empty.
template <class T, class A>
std::optional<T> popObject(std::vector<T, A>& v) {
    if (v.empty()) return std::nullopt;
    std::optional<T> element(std::move(v.back()));
    v.pop_back();
    return element;
}

// Removes and returns the element at index 0; nullopt (and no change) when empty.
template <class T, class A>
std::optional<T> popFirstObject(std::vector<T, A>& v) {
    if (v.empty()) return std::nullopt;
    std::optional<T> element(std::move(v.front()));
    v.erase(v.begin());
    return element;
}

// Removes and returns the element at a random index; nullopt (and no change) when empty.
template <class T, class A>
std::optional<T> popRandomObject(std::vector<T, A>& v) {
    if (v.empty()) return std::nullopt;
    const auto index = static_cast<std::ptrdiff_t>(detail::randomIndex(v.size()));
    std::optional<T> element(std::move(v[static_cast<size_t>(index)]));
    v.erase(v.begin() + index);
    return element;
}

// ---- sets ---------------------------------------------------------------------------------

// Whether the set holds at least one member.
template <class T, class C, class A>
bool any(const std::set<T, C, A>& s) {
    return !s.empty();
}

// The members for which `predicate` holds.
template <class T, class C, class A, class Predicate>
std::set<T, C, A> where(const std::set<T, C, A>& s, Predicate&& predicate) {
    std::set<T, C, A> result(s.key_comp(), s.get_allocator());
    for (const T& member : s)
        if (std::invoke(predicate, member)) result.insert(result.end(), member);
    return result;
}

// The result of `mapping` for each member, in the set's order, as a vector: equal results are
// all kept.
template <class T, class C, class A, class Mapping>
auto select(const std::set<T, C, A>& s, Mapping&& mapping) {
    using R = std::decay_t<std::invoke_result_t<Mapping&, const T&>>;
    std::vector<R> result;
    result.reserve(s.size());
    for (const T& member : s) result.push_back(std::invoke(mapping, member));
    return result;
}

// Whether `predicate` holds for some member, in the set's order; stops at the first that does.
template <class T, class C, class A, class Predicate>
bool any(const std::set<T, C, A>& s, Predicate&& predicate) {
    for (const T& member : s)
        if (std::invoke(predicate, member)) return true;
    return false;
}

// ---- texts --------------------------------------------------------------------------------
//
// Texts are UTF-8. Searches are case-sensitive, run from the start and treat canonically
// equivalent sequences as equal (a precomposed "é" matches "e" + U+0301); a match never starts
// or ends inside a combining sequence, so "e" is not found in "e\u0301". An empty argument is
// never found. Locations and lengths count UTF-16 code units.

// Whether `target` occurs in `text`.
bool containsString(std::string_view text, std::string_view target);

// Whether the first occurrence of `target` begins at location 0.
bool startsWith(std::string_view text, std::string_view target);

// Whether the first occurrence of `target` ends at the end of `text`: its location plus the
// length of `target` equals the length of `text`. Only the first occurrence counts, so "a#b#"
// does not end with "#" (first occurrence at 1) while "ab#" does.
bool endsWith(std::string_view text, std::string_view target);

// `text` without whitespace and line breaks at both ends: tab, every Unicode separator (Zs, Zl,
// Zp), U+000A to U+000D and U+0085. Inner characters stay.
std::string stringByTrimming(std::string_view text);

// Replaces every occurrence of `target` in `text` with `replacement`, left to right, without
// overlap ("aaa" with "aa" -> "b" gives "ba"). An empty target changes nothing. `target` and
// `replacement` may view into `text`.
void replaceOccurrencesOfString(std::string& text, std::string_view target,
                                std::string_view replacement);

// The last component of a path or of an address's path, by bytes: what follows the last "/",
// trailing "/" ignored; "/" for a text of slashes only ("/", "//"), the whole text when it has no
// "/". Views into `text`.
std::string_view lastPathComponent(std::string_view text);

// ---- run loop -----------------------------------------------------------------------------

// Compares two texts the way the platform's numeric string comparison does, as version numbers
// are compared ("4.3" < "5.0" < "5.1" < "10.0"): runs of digits compare by their numeric value,
// other characters one by one. Answers -1, 0 or 1.
int compareNumeric(std::string_view a, std::string_view b);

// Runs `step` on the next turn of the main run loop, after the event being handled now. Called
// on the main thread.
void performAfterRunLoop(std::function<void()> step);

}  // namespace kalvani::utils
