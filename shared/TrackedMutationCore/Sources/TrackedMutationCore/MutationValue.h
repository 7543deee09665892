#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// A JSON value as the install manifest records it: before and after values of
// an edit. Numbers are doubles; an object's members are kept by key.
class MutationValue {
public:
    enum class Kind { Bool, Number, String, Array, Object, Null };

    MutationValue() = default;  // null
    static MutationValue null() { return {}; }
    static MutationValue boolean(bool value);
    static MutationValue number(double value);
    static MutationValue string(const QString &value);
    static MutationValue array(const QList<MutationValue> &values);
    static MutationValue object(const QMap<QString, MutationValue> &members);
    // A value as the JSON parser delivers it: null, boolean (tested before
    // number), number, string, array, object.
    static MutationValue fromJson(const nlohmann::json &value);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool boolValue() const { return m_bool; }
    double numberValue() const { return m_number; }
    QString stringValue() const;
    QList<MutationValue> arrayValue() const;
    QMap<QString, MutationValue> objectValue() const;

    bool operator==(const MutationValue &other) const;

private:
    struct Composite;
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0;
    std::shared_ptr<const Composite> m_composite;  // string, array or object
};
