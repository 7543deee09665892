#include "JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {
const nlohmann::json kNull;
}

JsonReader::JsonReader(const nlohmann::json &object, Mode mode, QString path)
    : m_object(&object), m_mode(mode), m_path(std::move(path))
{
    if (!object.is_object())
        fail((m_path.isEmpty() ? QStringLiteral("value") : m_path) + QStringLiteral(": expected an object"));
}

std::optional<nlohmann::json> JsonReader::parse(const QByteArray &text, QString *error)
{
    nlohmann::json value = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        if (error)
            *error = QStringLiteral("not valid JSON");
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::json> JsonReader::parseObject(const QByteArray &text, QString *error)
{
    auto value = parse(text, error);
    if (value && !value->is_object()) {
        if (error)
            *error = QStringLiteral("expected a JSON object");
        return std::nullopt;
    }
    return value;
}

QString JsonReader::keyPath(const char *key) const
{
    const QString k = QString::fromUtf8(key);
    return m_path.isEmpty() ? k : m_path + QLatin1Char('.') + k;
}

void JsonReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

void JsonReader::failAt(const char *key, const QString &message)
{
    fail(keyPath(key) + QStringLiteral(": ") + message);
}

void JsonReader::wrongType(const char *key, const char *expected)
{
    if (m_mode == Mode::Strict)
        failAt(key, QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

const nlohmann::json *JsonReader::lookup(const char *key) const
{
    if (!m_object->is_object())
        return nullptr;
    auto it = m_object->find(key);
    if (it == m_object->end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonReader::has(const char *key) const { return lookup(key) != nullptr; }

QString JsonReader::toQString(const nlohmann::json &value)
{
    const auto &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<QString> JsonReader::optionalString(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        wrongType(key, "a string");
        return std::nullopt;
    }
    return toQString(*v);
}

QString JsonReader::requiredString(const char *key)
{
    if (!has(key)) {
        failAt(key, QStringLiteral("missing"));
        return {};
    }
    auto v = optionalString(key);
    if (!v)
        failAt(key, QStringLiteral("expected a string"));
    return v.value_or(QString());
}

std::optional<bool> JsonReader::optionalBool(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean()) {
        wrongType(key, "a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

bool JsonReader::requiredBool(const char *key)
{
    if (!has(key)) {
        failAt(key, QStringLiteral("missing"));
        return false;
    }
    auto v = optionalBool(key);
    if (!v)
        failAt(key, QStringLiteral("expected a boolean"));
    return v.value_or(false);
}

std::optional<int64_t> JsonReader::optionalInt(const char *key, int64_t min, int64_t max)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    int64_t value = 0;
    if (v->is_number_integer() && v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) {
            wrongType(key, "an integer in range");
            return std::nullopt;
        }
        value = int64_t(u);
    } else if (v->is_number_integer()) {
        value = v->get<int64_t>();
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        // Whole numbers written as 3.0 are accepted; 3.5 is not.
        if (!std::isfinite(d) || std::floor(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) {
            wrongType(key, "a whole number");
            return std::nullopt;
        }
        value = int64_t(d);
    } else {
        wrongType(key, "an integer");
        return std::nullopt;
    }
    if (value < min || value > max) {
        wrongType(key, "an integer in range");
        return std::nullopt;
    }
    return value;
}

int64_t JsonReader::requiredInt(const char *key, int64_t min, int64_t max)
{
    if (!has(key)) {
        failAt(key, QStringLiteral("missing"));
        return 0;
    }
    auto v = optionalInt(key, min, max);
    if (!v)
        failAt(key, QStringLiteral("expected an integer in range"));
    return v.value_or(0);
}

std::optional<double> JsonReader::optionalDouble(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number()) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    return v->get<double>();
}

double JsonReader::requiredDouble(const char *key)
{
    if (!has(key)) {
        failAt(key, QStringLiteral("missing"));
        return 0;
    }
    auto v = optionalDouble(key);
    if (!v)
        failAt(key, QStringLiteral("expected a number"));
    return v.value_or(0);
}

const nlohmann::json *JsonReader::optionalObject(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && !v->is_object()) {
        wrongType(key, "an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json *JsonReader::requiredObject(const char *key)
{
    const nlohmann::json *v = optionalObject(key);
    if (!v)
        failAt(key, has(key) ? QStringLiteral("expected an object") : QStringLiteral("missing"));
    return v;
}

const nlohmann::json *JsonReader::optionalArray(const char *key)
{
    const nlohmann::json *v = lookup(key);
    if (v && !v->is_array()) {
        wrongType(key, "an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json *JsonReader::requiredArray(const char *key)
{
    const nlohmann::json *v = optionalArray(key);
    if (!v)
        failAt(key, has(key) ? QStringLiteral("expected an array") : QStringLiteral("missing"));
    return v;
}

std::optional<QStringList> JsonReader::optionalStringList(const char *key)
{
    const nlohmann::json *array = optionalArray(key);
    if (!array)
        return std::nullopt;
    QStringList out;
    for (const auto &element : *array) {
        if (!element.is_string()) {
            if (m_mode == Mode::Strict) {
                failAt(key, QStringLiteral("expected an array of strings"));
                return std::nullopt;
            }
            continue;
        }
        out.append(toQString(element));
    }
    return out;
}

JsonReader JsonReader::nested(const nlohmann::json &object, const QString &key) const
{
    return JsonReader(object, m_mode, m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key);
}

std::optional<std::size_t> JsonReader::arraySize(const nlohmann::json &value)
{
    if (!value.is_array())
        return std::nullopt;
    return value.size();
}

bool JsonReader::readElements(const nlohmann::json &array, const char *key,
                              const std::function<bool(JsonReader &)> &element)
{
    int index = 0;
    for (const auto &item : array) {
        const QString elementPath = keyPath(key) + QStringLiteral("[%1]").arg(index++);
        if (!item.is_object()) {
            if (m_mode == Mode::Strict) {
                fail(elementPath + QStringLiteral(": expected an object"));
                return false;
            }
            continue;
        }
        JsonReader child(item, m_mode, elementPath);
        if (!element(child) && m_mode == Mode::Strict) {
            fail(child.ok() ? elementPath + QStringLiteral(": invalid element") : child.error());
            return false;
        }
    }
    return true;
}

bool JsonReader::readArrayElements(const nlohmann::json &array, const std::function<bool(JsonReader &)> &element,
                                   QString *error)
{
    int index = 0;
    for (const auto &item : array) {
        JsonReader child(item, Mode::Strict, QStringLiteral("[%1]").arg(index++));
        if (!child.ok() || !element(child)) {
            if (error)
                *error = child.ok() ? child.m_path + QStringLiteral(": invalid element") : child.error();
            return false;
        }
    }
    return true;
}
