/*
 * Keeps a JSON value behind a shared pointer and hands it out as typed Qt values. fromJson first
 * rebuilds its input through normalized, so the getters, equality and toJson work on a tree
 * without unsigned, binary or discarded values. Each typed getter checks kind() and gives nullopt
 * on a mismatch, with no conversion between kinds. toMap and toArray wrap their elements with
 * fromJson again.
 */
#include "AnyCodable.h"

#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>

namespace {

// `value` as AnyCodable keeps it: integers above the 64-bit signed range as
// doubles, binary and discarded values as null, at every depth; arrays and
// objects nested deeper than JsonNestingError::maxDepth are refused.
nlohmann::json normalized(const nlohmann::json &value, int depth)
{
    // The root has depth 0, so maxDepth containers inside one another pass and the next one
    // throws, while a scalar at that depth is still kept. Checking before the recursion bounds the
    // stack it uses.
    if (value.is_structured() && depth >= JsonNestingError::maxDepth)
        throw JsonNestingError();
    switch (value.type()) {
    case nlohmann::json::value_t::number_unsigned:
        // INT64_MAX itself, 9223372036854775807, stays an integer; 9223372036854775808 becomes a
        // double, since a cast to int64_t could not hold it.
        if (value.get<uint64_t>() > uint64_t(INT64_MAX))
            return value.get<double>();
        // The parser stores non-negative integers as unsigned; they become signed here, so one
        // integer type is left in the tree.
        return int64_t(value.get<uint64_t>());
    case nlohmann::json::value_t::object: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto &[key, element] : value.items())
            out[key] = normalized(element, depth + 1);
        return out;
    }
    case nlohmann::json::value_t::array: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto &element : value)
            out.push_back(normalized(element, depth + 1));
        return out;
    }
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
        return nullptr;
    default:
        return value;
    }
}

}  // namespace

AnyCodable AnyCodable::fromJson(const nlohmann::json &value)
{
    AnyCodable out;
    out.m_value = std::make_shared<const nlohmann::json>(normalized(value, 0));
    return out;
}

nlohmann::json AnyCodable::toJson() const { return value(); }

// The library compares numbers across types, so an Int 1 equals a Double 1.0 although their kinds
// differ.
bool AnyCodable::operator==(const AnyCodable &other) const { return value() == other.value(); }

const nlohmann::json &AnyCodable::value() const
{
    // Static, so that an empty object can also return a reference that outlives the call.
    static const nlohmann::json null;
    return m_value ? *m_value : null;
}

AnyCodable::Kind AnyCodable::kind() const
{
    switch (value().type()) {
    case nlohmann::json::value_t::boolean:
        return Kind::Bool;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return Kind::Int;
    case nlohmann::json::value_t::number_float:
        return Kind::Double;
    case nlohmann::json::value_t::string:
        return Kind::Text;
    case nlohmann::json::value_t::object:
        return Kind::Map;
    case nlohmann::json::value_t::array:
        return Kind::Array;
    default:
        return Kind::Null;
    }
}

std::optional<bool> AnyCodable::toBool() const
{
    return kind() == Kind::Bool ? std::optional<bool>(value().get<bool>()) : std::nullopt;
}

std::optional<int64_t> AnyCodable::toInt() const
{
    return kind() == Kind::Int ? std::optional<int64_t>(value().get<int64_t>()) : std::nullopt;
}

std::optional<double> AnyCodable::toDouble() const
{
    // An Int gives none here, so a caller that takes any number has to ask toInt as well.
    return kind() == Kind::Double ? std::optional<double>(value().get<double>()) : std::nullopt;
}

std::optional<QString> AnyCodable::toText() const
{
    if (kind() != Kind::Text)
        return std::nullopt;
    const auto &s = value().get_ref<const std::string &>();
    // The explicit size keeps a text with an embedded NUL character whole.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<QMap<QString, AnyCodable>> AnyCodable::toMap() const
{
    if (kind() != Kind::Map)
        return std::nullopt;
    QMap<QString, AnyCodable> out;
    // Each element becomes a normalized copy of its own, so the map stays usable after this object
    // is gone.
    for (const auto &[key, element] : value().items())
        out.insert(QString::fromStdString(key), fromJson(element));
    return out;
}

std::optional<QList<AnyCodable>> AnyCodable::toArray() const
{
    if (kind() != Kind::Array)
        return std::nullopt;
    QList<AnyCodable> out;
    for (const auto &element : value())
        out.append(fromJson(element));
    return out;
}
