#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Reads the fields of one JSON object from the wire into plain values.
//
// Strict mode: a required field that is missing, or any field of the wrong
// type, is an error (the first one is kept, with its key path). Lenient mode: a
// field of the wrong type reads as absent; only a missing required field is an
// error. In both modes JSON null reads as absent, and an integer must be a whole
// number inside the asked range.
class JsonReader {
public:
    enum class Mode { Strict, Lenient };

    JsonReader(const nlohmann::json &object, Mode mode = Mode::Strict, QString path = {});
    JsonReader(JsonReader &&) noexcept;
    JsonReader &operator=(JsonReader &&) noexcept;
    ~JsonReader();

    // Parses UTF-8 text; anything but a JSON object is an error.
    static std::optional<nlohmann::json> parseObject(const QByteArray &text, QString *error = nullptr);
    static std::optional<nlohmann::json> parse(const QByteArray &text, QString *error = nullptr);

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    Mode mode() const { return m_mode; }
    const nlohmann::json &object() const { return *m_object; }

    bool has(const char *key) const;  // present and not null

    QString requiredString(const char *key);
    std::optional<QString> optionalString(const char *key);

    bool requiredBool(const char *key);
    std::optional<bool> optionalBool(const char *key);

    int64_t requiredInt(const char *key, int64_t min = std::numeric_limits<int64_t>::min(),
                        int64_t max = std::numeric_limits<int64_t>::max());
    std::optional<int64_t> optionalInt(const char *key, int64_t min = std::numeric_limits<int64_t>::min(),
                                       int64_t max = std::numeric_limits<int64_t>::max());

    double requiredDouble(const char *key);  // any finite JSON number
    std::optional<double> optionalDouble(const char *key);

    // Nested values: the raw JSON (object / array), or absent.
    const nlohmann::json *requiredObject(const char *key);
    const nlohmann::json *optionalObject(const char *key);
    const nlohmann::json *requiredArray(const char *key);
    const nlohmann::json *optionalArray(const char *key);

    std::optional<QStringList> optionalStringList(const char *key);

    // Reads each element of an array with `read`; in strict mode the first
    // failing element fails the whole list, in lenient mode it is skipped.
    template <typename T>
    std::optional<std::vector<T>> optionalList(const char *key,
                                               const std::function<std::optional<T>(JsonReader &)> &read);
    template <typename T>
    std::vector<T> requiredList(const char *key, const std::function<std::optional<T>(JsonReader &)> &read);

    // Reads a bare JSON array of objects with `read`, strictly: anything but an
    // array, or the first failing element, fails the whole list (error set).
    template <typename T>
    static std::optional<std::vector<T>> readArray(const nlohmann::json &array,
                                                   const std::function<std::optional<T>(JsonReader &)> &read,
                                                   QString *error = nullptr);

    // A reader for a nested object, sharing this reader's mode and path.
    JsonReader nested(const nlohmann::json &object, const QString &key) const;
    // The same for the value under `key` (may be null), or element `index` of
    // it; its path is only spelled out when an error names it. Neither kind of
    // nested reader may outlive this one.
    JsonReader nested(const nlohmann::json &object, const char *key, qsizetype index = -1) const;

    // The key path of this reader's object ("data.panes[3]"), and its last step ("panes[3]").
    QString path() const;
    QString step() const;

    // Records an error (first one wins).
    void fail(const QString &message);
    void failAt(const char *key, const QString &message);

    static QString toQString(const nlohmann::json &value);  // a string value

private:
    // The element count of an array; absent for any other value.
    static std::optional<std::size_t> arraySize(const nlohmann::json &value);
    // Hands each element of `array` (the value under `key`) to `element` as a
    // reader of its own; `element` returns false when the element does not
    // read. Applies optionalList's rules; false when the list fails.
    bool readElements(const nlohmann::json &array, const char *key, const std::function<bool(JsonReader &)> &element);
    // The same for a bare array, with readArray's rules.
    static bool readArrayElements(const nlohmann::json &array, const std::function<bool(JsonReader &)> &element,
                                  QString *error);

    JsonReader(const nlohmann::json &object, Mode mode, const JsonReader *parent, QString step, const char *key,
               qsizetype index);
    void checkObject();

    const nlohmann::json *lookup(const char *key) const;
    // The string value read under `key`, sharing the text of an equal one
    // read under the same key before (see m_strings).
    QString sharedString(const char *key, const nlohmann::json &value);
    std::optional<int64_t> intValue(const nlohmann::json &value, const char *key, int64_t min, int64_t max);
    void wrongType(const char *key, const char *expected);
    QString keyPath(const char *key) const;

    const nlohmann::json *m_object;
    Mode m_mode;
    // Reads in key order walk the object's members once: the last member the
    // reads have passed (an iterator of the object's member map, kept opaque
    // here; see lookup).
    alignas(void *) mutable unsigned char m_passed[sizeof(void *)] = {};
    mutable bool m_hasPassed = false;
    // The path is kept as steps: the reader this one was nested in, and the
    // step from it (a text, or a key, then an optional element index).
    const JsonReader *m_parent = nullptr;
    QString m_step;
    const char *m_key = nullptr;
    qsizetype m_index = -1;
    QString m_error;
    // The records of a list repeat many of their texts (a pane list's session,
    // agent and model names): the outermost reader keeps the last string its
    // nested readers read under each key, so a value equal to it shares that
    // text instead of being converted and stored again. Made at the first
    // string a nested reader reads.
    struct SharedStrings;
    mutable std::unique_ptr<SharedStrings> m_strings;
};

template <typename T>
std::optional<std::vector<T>> JsonReader::optionalList(const char *key,
                                                       const std::function<std::optional<T>(JsonReader &)> &read)
{
    const nlohmann::json *array = optionalArray(key);
    if (!array)
        return std::nullopt;
    std::vector<T> out;
    out.reserve(arraySize(*array).value_or(0));
    const bool complete = readElements(*array, key, [&](JsonReader &child) {
        std::optional<T> value = read(child);
        if (!value || !child.ok())
            return false;
        out.push_back(std::move(*value));
        return true;
    });
    if (!complete)
        return std::nullopt;
    return out;
}

template <typename T>
std::vector<T> JsonReader::requiredList(const char *key, const std::function<std::optional<T>(JsonReader &)> &read)
{
    if (!has(key)) {
        failAt(key, QStringLiteral("missing"));
        return {};
    }
    auto list = optionalList<T>(key, read);
    if (!list) {
        if (ok())
            failAt(key, QStringLiteral("expected an array"));
        return {};
    }
    return std::move(*list);
}

template <typename T>
std::optional<std::vector<T>> JsonReader::readArray(const nlohmann::json &array,
                                                    const std::function<std::optional<T>(JsonReader &)> &read,
                                                    QString *error)
{
    const std::optional<std::size_t> count = arraySize(array);
    if (!count) {
        if (error)
            *error = QStringLiteral("value: expected an array");
        return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(*count);
    const bool complete = readArrayElements(
        array,
        [&](JsonReader &child) {
            std::optional<T> value = read(child);
            if (!value || !child.ok())
                return false;
            out.push_back(std::move(*value));
            return true;
        },
        error);
    if (!complete)
        return std::nullopt;
    return out;
}
