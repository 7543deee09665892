#include "UpdateInstaller.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {
QVariantMap idleState()
{
    return {{QStringLiteral("kind"), QStringLiteral("idle")}};
}
} // namespace

UpdateInstaller::UpdateInstaller(QObject *parent) : QObject(parent), m_state(idleState()) {}

UpdateInstaller &UpdateInstaller::shared()
{
    static UpdateInstaller *instance = new UpdateInstaller(nullptr);
    return *instance;
}

UpdateInstaller *UpdateInstaller::create(QQmlEngine *, QJSEngine *)
{
    UpdateInstaller *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool UpdateInstaller::isPermsError() const
{
    if (m_state.value(QStringLiteral("kind")).toString() != QLatin1String("failed"))
        return false;
    const QString output = m_state.value(QStringLiteral("output")).toString();
    return output.contains(QLatin1String("write access")) || output.contains(QLatin1String("chown"))
        || output.contains(QLatin1String("No write"));
}

void UpdateInstaller::setState(const QVariantMap &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void UpdateInstaller::setProgressFraction(const QVariant &fraction)
{
    if (m_progressFraction == fraction)
        return;
    m_progressFraction = fraction;
    emit progressFractionChanged();
}

void UpdateInstaller::install(bool)
{
    // Installation runs through the daemon's tool, which this build does not drive yet.
}

void UpdateInstaller::reset()
{
    setState(idleState());
    setProgressFraction(QVariant());
}

void UpdateInstaller::restartToFinishUpdate()
{
    // Nothing is installed by this build, so there is nothing to restart into.
}
