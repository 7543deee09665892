/*
 * Implements a JSON value as a kind tag with a plain bool and double, and a shared block for
 * strings, arrays and objects. The factories set the tag together with the part it stands for, and
 * the accessors and the comparison look at the tag before they touch the block. The block is never
 * changed after it is made, so copies of a value can share it.
 */
#include "MutationValue.h"

#include <nlohmann/json.hpp>

// One member is filled, according to the kind; the others stay empty. Null, boolean and number
// values have no block at all, so their pointer is null.
struct MutationValue::Composite {
    QString string;
    QList<MutationValue> array;
    QMap<QString, MutationValue> object;
};

MutationValue MutationValue::boolean(bool value)
{
    MutationValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

MutationValue MutationValue::number(double value)
{
    MutationValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

MutationValue MutationValue::string(const QString &value)
{
    MutationValue v;
    v.m_kind = Kind::String;
    v.m_composite = std::make_shared<const Composite>(Composite{value, {}, {}});
    return v;
}

MutationValue MutationValue::array(const QList<MutationValue> &values)
{
    MutationValue v;
    v.m_kind = Kind::Array;
    v.m_composite = std::make_shared<const Composite>(Composite{{}, values, {}});
    return v;
}

MutationValue MutationValue::object(const QMap<QString, MutationValue> &members)
{
    MutationValue v;
    v.m_kind = Kind::Object;
    v.m_composite = std::make_shared<const Composite>(Composite{{}, {}, members});
    return v;
}

// Converts recursively, depth first. Both integer types become doubles, so integers beyond 2^53
// may be rounded: 9007199254740993 becomes 9007199254740992.
MutationValue MutationValue::fromJson(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return null();
    case nlohmann::json::value_t::boolean:
        return boolean(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return number(double(value.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
        return number(double(value.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return number(value.get<double>());
    case nlohmann::json::value_t::string:
        return string(QString::fromStdString(value.get<std::string>()));
    case nlohmann::json::value_t::array: {
        QList<MutationValue> values;
        for (const auto &element : value)
            values.append(fromJson(element));
        return array(values);
    }
    case nlohmann::json::value_t::object: {
        QMap<QString, MutationValue> members;
        for (const auto &[key, member] : value.items())
            members.insert(QString::fromStdString(key), fromJson(member));
        return object(members);
    }
    case nlohmann::json::value_t::binary:
        break;
    }
    // Reached by binary values alone, which have no kind of their own and are kept as their dumped
    // text.
    return string(QString::fromStdString(value.dump()));
}

// A value of another kind gives an empty string. The kind has to be tested first, because the
// pointer may be null; the two accessors below work the same way.
QString MutationValue::stringValue() const
{
    return m_kind == Kind::String ? m_composite->string : QString();
}

QList<MutationValue> MutationValue::arrayValue() const
{
    return m_kind == Kind::Array ? m_composite->array : QList<MutationValue>();
}

QMap<QString, MutationValue> MutationValue::objectValue() const
{
    return m_kind == Kind::Object ? m_composite->object : QMap<QString, MutationValue>();
}

// Compares contents, so equal values built separately are equal. Different kinds never match: the
// number 0 is not false.
bool MutationValue::operator==(const MutationValue &other) const
{
    if (m_kind != other.m_kind)
        return false;
    // Both sides have the same kind from here on, so in the last three cases both have a block to
    // dereference.
    switch (m_kind) {
    case Kind::Null: return true;
    case Kind::Bool: return m_bool == other.m_bool;
    case Kind::Number: return m_number == other.m_number;
    case Kind::String: return m_composite->string == other.m_composite->string;
    case Kind::Array: return m_composite->array == other.m_composite->array;
    case Kind::Object: return m_composite->object == other.m_composite->object;
    }
    return false;
}
