#include "RunningPulseAttached.h"

#include <QMetaProperty>

RunningPulseAttached::RunningPulseAttached(QObject *owner) : InheritedAttached(owner)
{
    registerKind(&staticMetaObject);
    resolve();
}

void RunningPulseAttached::setDriver(QObject *driver)
{
    if (m_setDriver && *m_setDriver == driver)
        return;
    m_setDriver = QPointer<QObject>(driver);
    invalidateAll();
}

bool RunningPulseAttached::phase() const { return m_driver && m_driver->property("phase").toBool(); }

double RunningPulseAttached::level() const { return m_driver ? m_driver->property("level").toDouble() : 0.0; }

void RunningPulseAttached::resolve()
{
    std::optional<QPointer<QObject>> found = m_setDriver;
    if (!found) {
        walkAncestors([&](InheritedAttached *same, QObject *) {
            auto *pulse = static_cast<RunningPulseAttached *>(same);
            if (pulse && pulse->m_setDriver)
                found = pulse->m_setDriver;
            return found.has_value();
        });
    }
    QObject *driver = found ? found->data() : nullptr;
    if (driver == m_driver)
        return;
    for (const auto &c : std::as_const(m_driverConnections))
        disconnect(c);
    m_driverConnections.clear();
    m_driver = driver;
    if (driver) {
        const QMetaObject *meta = driver->metaObject();
        for (const char *name : {"phase", "level"}) {
            const int index = meta->indexOfProperty(name);
            if (index < 0 || !meta->property(index).hasNotifySignal())
                continue;
            const QMetaMethod signal = meta->property(index).notifySignal();
            const char *slot = qstrcmp(name, "phase") == 0 ? "phaseChanged" : "levelChanged";
            m_driverConnections << connect(driver, signal, this,
                                           metaObject()->method(metaObject()->indexOfSignal(
                                               QByteArray(slot).append("()").constData())));
        }
    }
    Q_EMIT driverChanged();
    Q_EMIT phaseChanged();
    Q_EMIT levelChanged();
}
