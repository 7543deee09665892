#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The machine the interface acts on: this Mac, or another Mac of the account.
class MachineTarget {
public:
    enum class Kind { Remote, ThisMac };

    static MachineTarget thisMac() { return MachineTarget(Kind::ThisMac, 0, {}); }
    static MachineTarget remote(int64_t id, const QString &name) { return MachineTarget(Kind::Remote, id, name); }

    Kind kind() const { return m_kind; }
    bool isLocal() const { return m_kind == Kind::ThisMac; }
    std::optional<int64_t> remoteId() const { return isLocal() ? std::nullopt : std::optional<int64_t>(m_id); }
    QString name() const { return m_name; }

    // {"thisMac":{}} or {"remote":{"id":7,"name":"Studio"}}.
    QByteArray toJson() const;
    // Nothing (with the reason in `error`) when the data is not one target.
    static std::optional<MachineTarget> fromJson(const QByteArray &data, QString *error = nullptr);

    bool operator==(const MachineTarget &) const = default;

private:
    MachineTarget(Kind kind, int64_t id, QString name) : m_kind(kind), m_id(id), m_name(std::move(name)) {}

    Kind m_kind = Kind::ThisMac;
    int64_t m_id = 0;
    QString m_name;
};
