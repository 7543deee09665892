#include "ActiveMachineStore.h"

#include <Foundation/QmlStores.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

ActiveMachineStore::ActiveMachineStore(bool persisted, UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_defaults(persisted ? defaults : nullptr)
{
    if (!m_defaults)
        return;
    const QVariant stored = m_defaults->value(QString::fromLatin1(key));
    if (!stored.isValid() || stored.isNull())
        return;
    if (const auto target = MachineTarget::fromJson(stored.toByteArray()))
        m_target = *target;
}


ActiveMachineStore *ActiveMachineStore::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<ActiveMachineStore>(engine);
}

qint64 ActiveMachineStore::remoteIdValue() const
{
    return m_target.remoteId().value_or(0);
}

void ActiveMachineStore::select(const MachineTarget &target)
{
    const bool changed = !(target == m_target);
    m_target = target;
    if (changed)
        Q_EMIT targetChanged();
    if (m_defaults)
        m_defaults->setValue(QString::fromLatin1(key), target.toJson());
}

void ActiveMachineStore::accountChanged(std::optional<int64_t> accountId)
{
    if (m_defaults && accountId) {
        const QVariant owner = m_defaults->value(QString::fromLatin1(ownerKey));
        bool ok = false;
        const qint64 stored = owner.toLongLong(&ok);
        if (owner.isValid() && ok && stored == *accountId)
            return;
    }
    if (!m_target.isLocal())
        select(MachineTarget::thisMac());
    if (!m_defaults)
        return;
    if (accountId)
        m_defaults->setValue(QString::fromLatin1(ownerKey), qint64(*accountId));
    else
        m_defaults->remove(QString::fromLatin1(ownerKey));
}
