#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

// The dynamically typed JSON value of control-socket arguments and of replies
// read without a record. Numbers are always doubles; objects keep no order.
class JSONValue {
public:
    enum class Kind { String, Number, Bool, Array, Object, Null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() = default;  // null
    JSONValue(std::nullptr_t) {}
    JSONValue(const QString &text) : m_value(text) {}
    JSONValue(const char *text) : m_value(QString::fromUtf8(text)) {}
    JSONValue(bool flag) : m_value(flag) {}
    JSONValue(double number) : m_value(number) {}
    JSONValue(int number) : m_value(double(number)) {}
    JSONValue(int64_t number) : m_value(double(number)) {}
    JSONValue(Array array) : m_value(std::move(array)) {}
    JSONValue(Object object) : m_value(std::move(object)) {}

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    std::optional<Object> objectValue() const;
    std::optional<Array> arrayValue() const;

    // Member lookup: absent on a missing key or a non-object.
    std::optional<JSONValue> operator[](const QString &key) const;

    // Strings compare by canonical equivalence, numbers by IEEE comparison.
    bool operator==(const JSONValue &other) const;

    // Throws JsonNestingError for arrays and objects nested deeper than
    // JsonNestingError::maxDepth.
    static JSONValue fromJson(const nlohmann::json &json);
    // Throws JSONEncodingError for a number that is not finite.
    nlohmann::json toJson() const;

private:
    static JSONValue fromJson(const nlohmann::json &json, int depth);

    std::variant<QString, double, bool, Array, Object, std::monostate> m_value{std::monostate{}};
};

// The writer's failure: a value with no JSON form (a number that is not finite).
class JSONEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
