#include "UpdateInstaller.h"

#include <Foundation/QmlStores.h>

UpdateInstaller::UpdateInstaller(QObject *parent) : QObject(parent) {}

UpdateInstaller *UpdateInstaller::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UpdateInstaller>(engine);
}

bool UpdateInstaller::isPermsError() const
{
    if (m_state.kind != Kind::Failed)
        return false;
    const QString &output = m_state.output;
    return output.contains(QLatin1String("write access")) || output.contains(QLatin1String("chown"))
        || output.contains(QLatin1String("No write"));
}

void UpdateInstaller::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void UpdateInstaller::setProgressFraction(std::optional<double> fraction)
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
    setState(State::idle());
    setProgressFraction(std::nullopt);
}

void UpdateInstaller::restartToFinishUpdate()
{
    // Nothing is installed by this build, so there is nothing to restart into.
}
