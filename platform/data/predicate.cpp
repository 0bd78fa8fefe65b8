/*
 * Builds, rewrites and runs predicate trees for fetches. A Predicate holds a shared, immutable
 * Node tree, and several predicates may share nodes, so every rewrite copies the nodes it changes
 * instead of editing them. The factories build leaves and groups. substitutingVariables turns
 * variable comparisons into plain ones. resolved() binds each leaf to an attribute index of one
 * entity, coerces its values to that attribute's type and records the entity on a copied root.
 * Only a resolved predicate can be turned into SQL or evaluated in memory, and both paths give the
 * same two-valued answers for null columns.
 */
#include "platform/data/predicate.h"

#include "platform/data/managed_object_model.h"
#include "platform/foundation/exception.h"

namespace platform::data {

// Which fields matter depends on kind: key, op and value for Compare; variable for
// CompareVariable; values for In; children for And, Or and Not (Not always has exactly one);
// constant for Constant.
struct Predicate::Node {
    enum class Kind { Compare, CompareVariable, IsNull, IsNotNull, In, And, Or, Not, Constant };
    Kind kind = Kind::Constant;
    Operator op = Operator::Equal;
    std::string key;
    Value value;
    std::vector<Value> values;
    std::string variable;
    std::vector<std::shared_ptr<const Node>> children;
    bool constant = false;
    // Set when resolved against an entity (the entity on the root only).
    int attribute = -1;
    // Read only on the root by requireResolved, so a subtree copied out of a resolved tree does
    // not count as resolved.
    const EntityDescription* entity = nullptr;
};

namespace {

using Node = Predicate::Node;
using Kind = Node::Kind;

std::shared_ptr<Node> makeNode(Kind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    return node;
}

const char* operatorText(Predicate::Operator op) {
    switch (op) {
        case Predicate::Operator::Equal:
            return "==";
        case Predicate::Operator::NotEqual:
            return "!=";
        case Predicate::Operator::Less:
            return "<";
        case Predicate::Operator::LessOrEqual:
            return "<=";
        case Predicate::Operator::Greater:
            return ">";
        case Predicate::Operator::GreaterOrEqual:
            return ">=";
    }
    return "?";
}

// Equal and NotEqual fall to the default, but appendNodeSql writes those with IS and IS NOT
// itself, so only the orderings reach this function.
const char* sqlOperator(Predicate::Operator op) {
    switch (op) {
        case Predicate::Operator::Less:
            return " < ?";
        case Predicate::Operator::LessOrEqual:
            return " <= ?";
        case Predicate::Operator::Greater:
            return " > ?";
        case Predicate::Operator::GreaterOrEqual:
            return " >= ?";
        default:
            return " = ?";
    }
}

std::string valueText(const Value& v) {
    return v.isNull() ? "nil" : v.description();
}

// Parentheses go only around a nested And or Or, since Not adds its own. For example
// orOf({isNull("a"), andOf({isNull("b"), isNotNull("c")})}) reads "a == nil OR (b == nil AND c !=
// nil)".
std::string describe(const Node& n) {
    switch (n.kind) {
        case Kind::Compare:
            return n.key + " " + operatorText(n.op) + " " + valueText(n.value);
        case Kind::CompareVariable:
            return n.key + " " + operatorText(n.op) + " $" + n.variable;
        case Kind::IsNull:
            return n.key + " == nil";
        case Kind::IsNotNull:
            return n.key + " != nil";
        case Kind::In: {
            std::string text = n.key + " IN {";
            for (std::size_t i = 0; i < n.values.size(); ++i)
                text += (i ? ", " : "") + valueText(n.values[i]);
            return text + "}";
        }
        case Kind::And:
        case Kind::Or: {
            std::string text;
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                const Node& child = *n.children[i];
                const bool group = child.kind == Kind::And || child.kind == Kind::Or;
                if (i) text += n.kind == Kind::And ? " AND " : " OR ";
                if (group) {
                    text += "(";
                    text += describe(child);
                    text += ")";
                } else {
                    text += describe(child);
                }
            }
            return text;
        }
        case Kind::Not:
            return "NOT (" + describe(*n.children[0]) + ")";
        case Kind::Constant:
            return n.constant ? "TRUEPREDICATE" : "FALSEPREDICATE";
    }
    return {};
}

// Matches the indices set by resolveNode. A Constant made from a null ordering, and an IsNull made
// from == nil, keep their attribute index, so they still count as using it.
bool nodeUses(const Node& n, int attribute) {
    if (n.attribute == attribute) return true;
    for (const auto& child : n.children) {
        if (nodeUses(*child, attribute)) return true;
    }
    return false;
}

// `values` is indexed by the entity's attribute indices. The answers match the SQL of
// appendNodeSql: with a null attribute, "x != 5" holds while "x == 5" and "x < 5" do not.
bool evaluateNode(const Node& n, const std::vector<Value>& values) {
    switch (n.kind) {
        case Kind::Compare: {
            // n.value is not null here, because resolveNode turned every comparison with null into
            // IsNull, IsNotNull or a false Constant.
            const Value& a = values[n.attribute];
            if (a.isNull())
                return n.op == Predicate::Operator::NotEqual;  // value is never null here
            const int c = compareValues(a, n.value);
            switch (n.op) {
                case Predicate::Operator::Equal:
                    return c == 0;
                case Predicate::Operator::NotEqual:
                    return c != 0;
                case Predicate::Operator::Less:
                    return c < 0;
                case Predicate::Operator::LessOrEqual:
                    return c <= 0;
                case Predicate::Operator::Greater:
                    return c > 0;
                case Predicate::Operator::GreaterOrEqual:
                    return c >= 0;
            }
            return false;
        }
        case Kind::IsNull:
            return values[n.attribute].isNull();
        case Kind::IsNotNull:
            return !values[n.attribute].isNull();
        case Kind::In: {
            const Value& a = values[n.attribute];
            for (const Value& v : n.values) {
                // A null attribute matches only a null entry; a non-null attribute skips null
                // entries, as the SQL below does.
                if (a.isNull() ? v.isNull() : (!v.isNull() && compareValues(a, v) == 0))
                    return true;
            }
            return false;
        }
        case Kind::And:
            for (const auto& child : n.children) {
                if (!evaluateNode(*child, values)) return false;
            }
            return true;
        case Kind::Or:
            for (const auto& child : n.children) {
                if (evaluateNode(*child, values)) return true;
            }
            return false;
        case Kind::Not:
            return !evaluateNode(*n.children[0], values);
        case Kind::Constant:
            return n.constant;
        case Kind::CompareVariable:
            return false;  // never in a resolved predicate
    }
    return false;
}

void appendNodeSql(const Node& n, const EntityDescription& entity, std::string& sql,
                   std::vector<Value>& params) {
    // Values never enter the text: each one is pushed to params in the same left-to-right order as
    // its "?" placeholder, which keeps the two aligned.
    const auto column = [&]() { return "\"" + entity.attributes()[n.attribute].name + "\""; };
    switch (n.kind) {
        case Kind::Compare:
            // Two-valued: a null column makes == and the orderings false and != true.
            if (n.op == Predicate::Operator::Equal) {
                // With a non-null parameter, IS is true only for an equal non-null column, and IS
                // NOT is true for a null column. The orderings add "IS NOT NULL AND", so a null
                // column gives 0 rather than NULL, and an enclosing NOT then gives true, as
                // evaluateNode does.
                sql += column() + " IS ?";
            } else if (n.op == Predicate::Operator::NotEqual) {
                sql += column() + " IS NOT ?";
            } else {
                sql += "(";
                sql += column();
                sql += " IS NOT NULL AND ";
                sql += column();
                sql += sqlOperator(n.op);
                sql += ")";
            }
            params.push_back(n.value);
            return;
        case Kind::IsNull:
            sql += column() + " IS NULL";
            return;
        case Kind::IsNotNull:
            sql += column() + " IS NOT NULL";
            return;
        // Null entries become an IS NULL test, because IN never matches NULL. For example {1,
        // null, 3} gives ((col IS NOT NULL AND col IN (?, ?)) OR col IS NULL) with parameters 1
        // and 3, and an empty list gives (0).
        case Kind::In: {
            std::string list;
            bool hasNull = false;
            for (const Value& v : n.values) {
                if (v.isNull()) {
                    hasNull = true;
                    continue;
                }
                list += list.empty() ? "?" : ", ?";
                params.push_back(v);
            }
            sql += "(";
            if (!list.empty()) {
                sql += "(";
                sql += column();
                sql += " IS NOT NULL AND ";
                sql += column();
                sql += " IN (";
                sql += list;
                sql += "))";
            }
            if (hasNull) sql += std::string(list.empty() ? "" : " OR ") + column() + " IS NULL";
            if (list.empty() && !hasNull) sql += "0";
            sql += ")";
            return;
        }
        case Kind::And:
        case Kind::Or:
            sql += "(";
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) sql += n.kind == Kind::And ? " AND " : " OR ";
                appendNodeSql(*n.children[i], entity, sql, params);
            }
            sql += ")";
            return;
        case Kind::Not:
            sql += "(NOT ";
            appendNodeSql(*n.children[0], entity, sql, params);
            sql += ")";
            return;
        case Kind::Constant:
        // A CompareVariable node is never in a resolved tree; its constant field stays false, so
        // it would write 0.
        case Kind::CompareVariable:
            sql += n.constant ? "1" : "0";
            return;
    }
}

// Carries the entity used for lookups and adds its name to each InvalidRequest error.
struct Resolver {
    const EntityDescription& entity;
    StoreError* error;

    bool failWith(std::string message) {
        if (error)
            *error = StoreError{
                StoreErrorCode::InvalidRequest, std::move(message), {{"entity", entity.name()}}};
        return false;
    }
};

bool failRequest(StoreError* error, std::string message) {
    if (error) *error = StoreError{StoreErrorCode::InvalidRequest, std::move(message), {}};
    return false;
}

// Copies only the groups on the way down and the variable nodes it fills in; other leaves are
// shared. The first missing variable stops the walk with nullptr and an error. The result is still
// unresolved.
std::shared_ptr<const Node> substitute(const std::shared_ptr<const Node>& n,
                                       const std::map<std::string, Value>& variables,
                                       StoreError* error) {
    if (n->kind == Kind::CompareVariable) {
        auto it = variables.find(n->variable);
        if (it == variables.end()) {
            failRequest(error, "no value for the variable $" + n->variable);
            return nullptr;
        }
        auto copy = std::make_shared<Node>(*n);
        copy->kind = Kind::Compare;
        copy->value = it->second;
        copy->variable.clear();
        return copy;
    }
    if (n->children.empty()) return n;
    auto copy = std::make_shared<Node>(*n);
    for (auto& child : copy->children) {
        child = substitute(child, variables, error);
        if (!child) return nullptr;
    }
    return copy;
}

// Every node is copied, so the attribute indices written here never reach a tree that another
// predicate shares. A CompareVariable left unsubstituted fails here.
std::shared_ptr<const Node> resolveNode(const Node& n, Resolver& r) {
    auto copy = std::make_shared<Node>(n);
    if (!n.children.empty()) {
        for (auto& child : copy->children) {
            child = resolveNode(*child, r);
            if (!child) return nullptr;
        }
        return copy;
    }
    if (n.kind == Kind::Constant) return copy;
    if (n.kind == Kind::CompareVariable) {
        r.failWith("the variable $" + n.variable + " has no value");
        return nullptr;
    }
    copy->attribute = r.entity.attributeIndex(n.key);
    if (copy->attribute < 0) {
        r.failWith("unknown attribute \"" + n.key + "\" in a predicate on " + r.entity.name());
        return nullptr;
    }
    const AttributeType type = r.entity.attributes()[copy->attribute].type;
    // Converts a value to the attribute's type. When coercedTo fails it sets the error and returns
    // nothing, so the caller can stop.
    const auto fit = [&](const Value& v) -> std::optional<Value> {
        auto coerced = v.coercedTo(type);
        if (!coerced) {
            r.failWith("the value " + v.description() + " cannot be compared with the " +
                       attributeTypeName(type) + " attribute \"" + n.key + "\"");
        }
        return coerced;
    };
    if (n.kind == Kind::Compare) {
        // x == nil becomes IsNull and x != nil becomes IsNotNull; an ordering against nil becomes
        // a false Constant, and its node keeps the attribute index set above.
        if (n.value.isNull()) {
            // Comparing with null: == and != become null tests; orderings never hold.
            if (n.op == Predicate::Operator::Equal)
                copy->kind = Kind::IsNull;
            else if (n.op == Predicate::Operator::NotEqual)
                copy->kind = Kind::IsNotNull;
            else {
                copy->kind = Kind::Constant;
                copy->constant = false;
            }
            return copy;
        }
        auto v = fit(n.value);
        if (!v) return nullptr;
        copy->value = std::move(*v);
    } else if (n.kind == Kind::In) {
        // Each listed value is coerced in place on the copy; the first one that cannot be
        // converted fails the whole predicate.
        for (Value& v : copy->values) {
            auto fitted = fit(v);
            if (!fitted) return nullptr;
            v = std::move(*fitted);
        }
    }
    return copy;
}

// Throws instead of returning an error, because using an unresolved predicate is a mistake in the
// calling code, not bad input.
const EntityDescription& requireResolved(const Node& root) {
    if (!root.entity) {
        throw platform::Exception("NSInternalInconsistencyException",
                                  "predicate used before it was resolved");
    }
    return *root.entity;
}

}  // namespace

Predicate Predicate::compare(std::string key, Operator op, Value value) {
    auto n = makeNode(Kind::Compare);
    n->key = std::move(key);
    n->op = op;
    n->value = std::move(value);
    return Predicate(n);
}

Predicate Predicate::compareWithVariable(std::string key, Operator op, std::string variable) {
    auto n = makeNode(Kind::CompareVariable);
    n->key = std::move(key);
    n->op = op;
    n->variable = std::move(variable);
    return Predicate(n);
}

Predicate Predicate::isNull(std::string key) {
    auto n = makeNode(Kind::IsNull);
    n->key = std::move(key);
    return Predicate(n);
}

Predicate Predicate::isNotNull(std::string key) {
    auto n = makeNode(Kind::IsNotNull);
    n->key = std::move(key);
    return Predicate(n);
}

Predicate Predicate::in(std::string key, std::vector<Value> values) {
    auto n = makeNode(Kind::In);
    n->key = std::move(key);
    n->values = std::move(values);
    return Predicate(n);
}

Predicate Predicate::andOf(std::vector<Predicate> predicates) {
    return groupOf(std::move(predicates), /*conjunction=*/true);
}

Predicate Predicate::orOf(std::vector<Predicate> predicates) {
    return groupOf(std::move(predicates), /*conjunction=*/false);
}

// Flattens one level: andOf({andOf({a, b}), c}) becomes AND[a, b, c], while an Or inside stays a
// single child. Since inner groups were flattened when they were built, one level is enough.
Predicate Predicate::groupOf(std::vector<Predicate> predicates, bool conjunction) {
    const Kind kind = conjunction ? Kind::And : Kind::Or;
    auto n = makeNode(kind);
    for (auto& p : predicates) {
        // Flatten nested groups of the same kind so that a && b && c compiles to one group.
        if (p.node_->kind == kind) {
            n->children.insert(n->children.end(), p.node_->children.begin(),
                               p.node_->children.end());
        } else {
            n->children.push_back(p.node_);
        }
    }
    // An empty AND holds for everything, an empty OR for nothing.
    if (n->children.empty()) {
        n->kind = Kind::Constant;
        n->constant = conjunction;
    }
    return Predicate(n);
}

Predicate Predicate::notOf(Predicate predicate) {
    auto n = makeNode(Kind::Not);
    n->children.push_back(std::move(predicate.node_));
    return Predicate(n);
}

// Missing variables fail with InvalidRequest and no entity in the error's info. The result must
// still be resolved before use.
std::optional<Predicate> Predicate::substitutingVariables(
    const std::map<std::string, Value>& variables, StoreError* error) const {
    auto node = substitute(node_, variables, error);
    if (!node) return std::nullopt;
    return Predicate(node);
}

// The root is copied once more, so the entity pointer sits only on this predicate's root. The
// entity is held by a plain pointer, so it must outlive the predicate.
std::optional<Predicate> Predicate::resolved(const EntityDescription& entity,
                                             StoreError* error) const {
    Resolver resolver{entity, error};
    auto node = resolveNode(*node_, resolver);
    if (!node) return std::nullopt;
    auto root = std::make_shared<Node>(*node);
    root->entity = &entity;
    return Predicate(std::move(root));
}

// Appends only the condition, with no WHERE, and adds one parameter per placeholder in order.
void Predicate::appendSql(std::string& sql, std::vector<Value>& parameters) const {
    appendNodeSql(*node_, requireResolved(*node_), sql, parameters);
}

// attributeValues must have an entry for every attribute index the predicate uses, in the entity's
// attribute order.
bool Predicate::evaluate(const std::vector<Value>& attributeValues) const {
    requireResolved(*node_);
    return evaluateNode(*node_, attributeValues);
}

bool Predicate::usesAttribute(int attribute) const {
    return nodeUses(*node_, attribute);
}

std::string Predicate::description() const {
    return describe(*node_);
}

}  // namespace platform::data
