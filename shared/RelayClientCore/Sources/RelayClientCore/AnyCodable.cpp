#include "AnyCodable.h"

AnyCodable AnyCodable::fromJson(const nlohmann::json &value)
{
    AnyCodable out;
    switch (value.type()) {
    case nlohmann::json::value_t::number_unsigned:
        if (value.get<uint64_t>() > uint64_t(INT64_MAX))
            out.m_value = value.get<double>();
        else
            out.m_value = int64_t(value.get<uint64_t>());
        break;
    case nlohmann::json::value_t::object:
        out.m_value = nlohmann::json::object();
        for (const auto &[key, element] : value.items())
            out.m_value[key] = fromJson(element).m_value;
        break;
    case nlohmann::json::value_t::array:
        out.m_value = nlohmann::json::array();
        for (const auto &element : value)
            out.m_value.push_back(fromJson(element).m_value);
        break;
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
        out.m_value = nullptr;
        break;
    default:
        out.m_value = value;
    }
    return out;
}

AnyCodable::Kind AnyCodable::kind() const
{
    switch (m_value.type()) {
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
    return kind() == Kind::Bool ? std::optional<bool>(m_value.get<bool>()) : std::nullopt;
}

std::optional<int64_t> AnyCodable::toInt() const
{
    return kind() == Kind::Int ? std::optional<int64_t>(m_value.get<int64_t>()) : std::nullopt;
}

std::optional<double> AnyCodable::toDouble() const
{
    return kind() == Kind::Double ? std::optional<double>(m_value.get<double>()) : std::nullopt;
}

std::optional<QString> AnyCodable::toText() const
{
    if (kind() != Kind::Text)
        return std::nullopt;
    const auto &s = m_value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<QMap<QString, AnyCodable>> AnyCodable::toMap() const
{
    if (kind() != Kind::Map)
        return std::nullopt;
    QMap<QString, AnyCodable> out;
    for (const auto &[key, element] : m_value.items())
        out.insert(QString::fromStdString(key), fromJson(element));
    return out;
}

std::optional<QList<AnyCodable>> AnyCodable::toArray() const
{
    if (kind() != Kind::Array)
        return std::nullopt;
    QList<AnyCodable> out;
    for (const auto &element : m_value)
        out.append(fromJson(element));
    return out;
}
