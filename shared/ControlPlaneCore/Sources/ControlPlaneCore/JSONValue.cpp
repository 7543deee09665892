/*
 * Holds one JSON value in a variant and converts it to and from the nlohmann type. Both directions
 * recurse through arrays and objects, and only reading limits the depth. Numbers pass through
 * double on the way in and are turned back into integers on the way out where that is exact. The
 * typed getters answer with an empty optional when another kind is held.
 */
#include "JSONValue.h"

#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>

#include <cmath>

std::optional<QString> JSONValue::stringValue() const
{
    if (auto *v = std::get_if<QString>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    if (auto *v = std::get_if<double>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (auto *v = std::get_if<bool>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<JSONValue::Object> JSONValue::objectValue() const
{
    // The caller gets a copy of the whole map, nested values included.
    if (auto *v = std::get_if<Object>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<JSONValue::Array> JSONValue::arrayValue() const
{
    if (auto *v = std::get_if<Array>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::operator[](const QString &key) const
{
    // Searches the map in place and copies only the member found, where going through
    // objectValue() would copy every member first.
    if (auto *object = std::get_if<Object>(&m_value)) {
        auto it = object->find(key);
        if (it != object->end())
            return it->second;
    }
    return std::nullopt;
}

bool JSONValue::operator==(const JSONValue &other) const
{
    // Different kinds are never equal, so the number 1 differs from true. This check also lets
    // each std::get on the other value below succeed.
    if (m_value.index() != other.m_value.index())
        return false;
    switch (kind()) {
    case Kind::String: {
        const QString &a = std::get<QString>(m_value);
        const QString &b = std::get<QString>(other.m_value);
        // Normalizing allocates, so it runs only when the plain comparison fails. U+00E9 equals
        // "e" followed by U+0301 this way.
        return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
    }
    case Kind::Number:
        // NaN differs from itself, so a value holding one is unequal to its own copy.
        return std::get<double>(m_value) == std::get<double>(other.m_value);
    case Kind::Bool:
        return std::get<bool>(m_value) == std::get<bool>(other.m_value);
    case Kind::Array:
        return std::get<Array>(m_value) == std::get<Array>(other.m_value);
    case Kind::Object: {
        const Object &a = std::get<Object>(m_value);
        const Object &b = std::get<Object>(other.m_value);
        if (a.size() != b.size())
            return false;
        // With equal sizes and unique keys, finding every key of one map in the other is enough.
        // Keys are matched by the map's own ordering, without the normalization that string values
        // get.
        for (const auto &[key, value] : a) {
            auto it = b.find(key);
            if (it == b.end() || !(it->second == value))
                return false;
        }
        return true;
    }
    case Kind::Null:
        return true;
    }
    return false;
}

JSONValue JSONValue::fromJson(const nlohmann::json &json)
{
    return fromJson(json, 0);
}

JSONValue JSONValue::fromJson(const nlohmann::json &json, int depth)
{
    // The depth is the number of containers around this value, and scalars are exempt. With a
    // limit of 2, [[1]] would pass and [[[1]]] would throw at its innermost array.
    if (json.is_structured() && depth >= JsonNestingError::maxDepth)
        throw JsonNestingError();
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return JSONValue();
    case nlohmann::json::value_t::boolean:
        return JSONValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        return JSONValue(double(json.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
        return JSONValue(double(json.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return JSONValue(json.get<double>());
    case nlohmann::json::value_t::string: {
        const auto &s = json.get_ref<const std::string &>();
        return JSONValue(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    case nlohmann::json::value_t::array: {
        Array array;
        array.reserve(json.size());
        for (const auto &element : json)
            array.push_back(fromJson(element, depth + 1));
        return JSONValue(std::move(array));
    }
    case nlohmann::json::value_t::object: {
        Object object;
        for (auto it = json.begin(); it != json.end(); ++it)
            object.insert_or_assign(QString::fromStdString(it.key()), fromJson(it.value(), depth + 1));
        return JSONValue(std::move(object));
    }
    default:
        // Reached for the library's binary and discarded types, which have no kind here.
        throw std::runtime_error("unsupported JSON value");
    }
}

nlohmann::json JSONValue::toJson() const
{
    switch (kind()) {
    case Kind::String:
        return std::get<QString>(m_value).toStdString();
    case Kind::Number: {
        const double d = std::get<double>(m_value);
        if (!std::isfinite(d))
            throw JSONEncodingError("JSON value not encodable: number is not finite");
        // Integral values are written without a fractional part.
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return int64_t(d);
        // Fractions such as 2.5, and whole numbers of magnitude 9.0e15 or more, stay doubles. The
        // limit lies below 2^53, so the cast above is exact: 3.0 goes out as 3.
        return d;
    }
    case Kind::Bool:
        return std::get<bool>(m_value);
    case Kind::Array: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto &element : std::get<Array>(m_value))
            out.push_back(element.toJson());
        return out;
    }
    case Kind::Object: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto &[key, value] : std::get<Object>(m_value))
            out[key.toStdString()] = value.toJson();
        return out;
    }
    case Kind::Null:
        return nullptr;
    }
    return nullptr;
}
