#pragma once

#include "MachineTarget.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

class UserDefaults;

// The machine the app acts on, kept across restarts and dropped back to this
// Mac when the signed-in account changes. Main thread only.
class ActiveMachineStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY targetChanged)
    // The remote Mac's id (0 for this Mac).
    Q_PROPERTY(qint64 remoteId READ remoteIdValue NOTIFY targetChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY targetChanged)
public:
    static constexpr char key[] = "com.vorlix.activeMachineTarget";
    static constexpr char ownerKey[] = "com.vorlix.activeMachineTargetAccount";

    // Persisted in `defaults` (restoring the stored choice), or memory only.
    ActiveMachineStore(bool persisted, UserDefaults *defaults, QObject *parent = nullptr);

    static ActiveMachineStore *create(QQmlEngine *, QJSEngine *);

    const MachineTarget &target() const { return m_target; }
    bool isLocal() const { return m_target.isLocal(); }
    qint64 remoteIdValue() const;
    QString targetName() const { return m_target.name(); }

    void select(const MachineTarget &target);
    Q_INVOKABLE void selectThisMac() { select(MachineTarget::thisMac()); }
    Q_INVOKABLE void selectRemote(qint64 id, const QString &name) { select(MachineTarget::remote(id, name)); }
    // The signed-in account now (none when signed out).
    void accountChanged(std::optional<int64_t> accountId);

Q_SIGNALS:
    void targetChanged();

private:
    MachineTarget m_target = MachineTarget::thisMac();
    UserDefaults *m_defaults = nullptr;
};
