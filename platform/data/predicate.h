#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/store_error.h"
#include "platform/data/value.h"

namespace platform::data {

class EntityDescription;

// A condition on an entity's attributes: comparisons of an attribute with a value (or with a
// template variable), null tests, membership in a list, and AND / OR / NOT of these.
//
// Semantics are two-valued, as for objects in memory: `key == null` holds for a missing value,
// `key != value` holds when the attribute is null and the value is not, ordering comparisons
// never hold for a null on either side, and NOT inverts exactly. The same predicate compiled to
// SQL (with every value bound as a parameter) selects the same rows.
//
// A predicate is immutable; copies share their tree.
class Predicate {
  public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    static Predicate compare(std::string key, Operator op, Value value);
    static Predicate equal(std::string key, Value value) {
        return compare(std::move(key), Operator::Equal, std::move(value));
    }
    static Predicate notEqual(std::string key, Value value) {
        return compare(std::move(key), Operator::NotEqual, std::move(value));
    }
    static Predicate less(std::string key, Value value) {
        return compare(std::move(key), Operator::Less, std::move(value));
    }
    static Predicate lessOrEqual(std::string key, Value value) {
        return compare(std::move(key), Operator::LessOrEqual, std::move(value));
    }
    static Predicate greater(std::string key, Value value) {
        return compare(std::move(key), Operator::Greater, std::move(value));
    }
    static Predicate greaterOrEqual(std::string key, Value value) {
        return compare(std::move(key), Operator::GreaterOrEqual, std::move(value));
    }
    // A comparison with a template variable ($NAME), filled in by substitutingVariables().
    static Predicate compareWithVariable(std::string key, Operator op, std::string variable);
    static Predicate isNull(std::string key);
    static Predicate isNotNull(std::string key);
    static Predicate in(std::string key, std::vector<Value> values);
    static Predicate andOf(std::vector<Predicate> predicates);
    static Predicate orOf(std::vector<Predicate> predicates);
    static Predicate notOf(Predicate predicate);

    // The predicate with each variable replaced by its value; nothing and `error` when a
    // variable has no value.
    std::optional<Predicate> substitutingVariables(const std::map<std::string, Value>& variables,
                                                   StoreError* error = nullptr) const;

    // Checks the keys and values against an entity: every key must be an attribute, and every
    // value must fit the attribute's type (integers for booleans 0/1 and the like are
    // converted). The result can be compiled and evaluated; nothing and `error` otherwise.
    std::optional<Predicate> resolved(const EntityDescription& entity,
                                      StoreError* error = nullptr) const;

    // For a resolved predicate: appends an SQL condition over the entity's columns (names from
    // the model only) and its parameters, in order.
    void appendSql(std::string& sql, std::vector<Value>& parameters) const;
    // For a resolved predicate: whether an object with these attribute values (in the entity's
    // attribute order) satisfies it.
    bool evaluate(const std::vector<Value>& attributeValues) const;
    // For a resolved predicate: whether it looks at the attribute (by its index in the entity).
    bool usesAttribute(int attribute) const;

    // "top == YES AND favorite == NO AND title != nil"
    std::string description() const;

    struct Node;

  private:
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    // The AND (or OR) of the predicates, with nested groups of the same kind flattened.
    static Predicate groupOf(std::vector<Predicate> predicates, bool conjunction);
    std::shared_ptr<const Node> node_;
};

inline Predicate operator&&(Predicate a, Predicate b) {
    return Predicate::andOf({std::move(a), std::move(b)});
}
inline Predicate operator||(Predicate a, Predicate b) {
    return Predicate::orOf({std::move(a), std::move(b)});
}
inline Predicate operator!(Predicate a) {
    return Predicate::notOf(std::move(a));
}

}  // namespace platform::data
