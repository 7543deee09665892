#pragma once

// Small glue between the strict JsonReader and the control-plane records:
// nested records, lists of records and writing optional fields. Every record
// type T provides `static std::optional<T> read(JsonReader &)`.

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace RecordJson {

inline std::string text(const QString &value) { return value.toStdString(); }

// Reads `child`, a reader nested in `reader`, as one record; a failure passes to `reader`.
template <typename T>
std::optional<T> readChild(JsonReader &reader, JsonReader &child)
{
    if (!child.ok()) {
        reader.fail(child.error());
        return std::nullopt;
    }
    std::optional<T> record = T::read(child);
    if (!record || !child.ok()) {
        reader.fail(child.ok() ? child.step() + QStringLiteral(": invalid") : child.error());
        return std::nullopt;
    }
    return record;
}

template <typename T>
std::optional<T> readNested(JsonReader &reader, const nlohmann::json &value, const QString &path)
{
    JsonReader child = reader.nested(value, path);
    return readChild<T>(reader, child);
}

// The value under `key` (or element `index` of it); the path is spelled out only for an error.
template <typename T>
std::optional<T> readNested(JsonReader &reader, const nlohmann::json &value, const char *key, qsizetype index = -1)
{
    JsonReader child = reader.nested(value, key, index);
    return readChild<T>(reader, child);
}

template <typename T>
std::optional<T> optionalRecord(JsonReader &reader, const char *key)
{
    const nlohmann::json *object = reader.optionalObject(key);
    if (!object)
        return std::nullopt;
    return readNested<T>(reader, *object, key);
}

template <typename T>
std::optional<T> requiredRecord(JsonReader &reader, const char *key)
{
    const nlohmann::json *object = reader.requiredObject(key);
    if (!object)
        return std::nullopt;
    return readNested<T>(reader, *object, key);
}

// A JSON array of records; the first failing element fails the list.
// `key` names the array in error paths (null: a bare array).
template <typename T>
std::optional<std::vector<T>> readList(JsonReader &reader, const nlohmann::json &array, const char *key)
{
    std::vector<T> out;
    out.reserve(array.size());
    qsizetype index = 0;
    for (const auto &element : array) {
        auto record = readNested<T>(reader, element, key, index++);
        if (!record)
            return std::nullopt;
        out.push_back(std::move(*record));
    }
    return out;
}

template <typename T>
std::optional<std::vector<T>> optionalList(JsonReader &reader, const char *key)
{
    const nlohmann::json *array = reader.optionalArray(key);
    if (!array)
        return std::nullopt;
    return readList<T>(reader, *array, key);
}

template <typename T>
std::optional<std::vector<T>> requiredList(JsonReader &reader, const char *key)
{
    const nlohmann::json *array = reader.requiredArray(key);
    if (!array)
        return std::nullopt;
    return readList<T>(reader, *array, key);
}

inline std::optional<QStringList> requiredStringList(JsonReader &reader, const char *key)
{
    if (!reader.has(key)) {
        reader.failAt(key, QStringLiteral("missing"));
        return std::nullopt;
    }
    return reader.optionalStringList(key);
}

// Reads a whole JSON value as one record; the error names the key and reason.
template <typename T>
std::optional<T> readValue(const nlohmann::json &value, QString *error, const QString &path = {})
{
    JsonReader reader(value, JsonReader::Mode::Strict, path);
    std::optional<T> record = reader.ok() ? T::read(reader) : std::nullopt;
    if (!record || !reader.ok()) {
        if (error)
            *error = reader.ok() ? QStringLiteral("invalid record") : reader.error();
        return std::nullopt;
    }
    return record;
}

// A bare JSON array of records (the relay's pane list, for example).
template <typename T>
std::optional<std::vector<T>> readArray(const nlohmann::json &array, QString *error)
{
    if (!array.is_array()) {
        if (error)
            *error = QStringLiteral("value: expected an array");
        return std::nullopt;
    }
    static const nlohmann::json empty = nlohmann::json::object();
    JsonReader reader(empty);
    auto list = readList<T>(reader, array, nullptr);
    if (!list && error)
        *error = reader.error();
    return list;
}

inline void put(nlohmann::json &out, const char *key, const std::optional<QString> &value)
{
    if (value)
        out[key] = text(*value);
}

template <typename V>
void put(nlohmann::json &out, const char *key, const std::optional<V> &value)
{
    if (value)
        out[key] = *value;
}

inline nlohmann::json strings(const QStringList &list)
{
    nlohmann::json out = nlohmann::json::array();
    for (const QString &s : list)
        out.push_back(text(s));
    return out;
}

template <typename T>
nlohmann::json records(const std::vector<T> &list)
{
    nlohmann::json out = nlohmann::json::array();
    for (const T &record : list)
        out.push_back(record.toJson());
    return out;
}

}  // namespace RecordJson
