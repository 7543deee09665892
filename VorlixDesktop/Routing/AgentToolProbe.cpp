/*
 * Looks for installed agent tools once and publishes the result to QML. start() lets its first
 * call through to run(), which sends probe() to a pool thread and stores the outcome only after
 * the wait, so the search itself touches no member of the object.
 */
#include "AgentToolProbe.h"

#include <MacReadinessCore/MacReadinessProbe.h>
#include <MacReadinessCore/SafePathProbe.h>

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QPointer>
#include <QtConcurrent>

AgentToolProbe::AgentToolProbe(QObject *parent) : QObject(parent) {}

QStringList AgentToolProbe::probe(const QString &home)
{
    QStringList found;
    for (const MacReadinessProbe::AgentCandidate &candidate : MacReadinessProbe::agentCliCandidates()) {
        for (const QString &bin : candidate.bins) {
            // `which` is started only when the folders have no match, so a candidate with three
            // absent executables can cost three waits of up to 2 s.
            if (SafePathProbe::existsInCandidateDirs(bin, home) || SafePathProbe::onPathViaWhich(bin, home, 2.0)) {
                found << candidate.name;
                break;
            }
        }
    }
    return found;
}

void AgentToolProbe::start()
{
    if (m_started)
        return;
    m_started = true;
    run(QDir::homePath());
}

// `home` is taken by value because start() passes a temporary that is gone before the search ends.
QCoro::Task<> AgentToolProbe::run(QString home)
{
    QPointer<AgentToolProbe> self(this);
    const QStringList found = co_await QtConcurrent::run([home] { return AgentToolProbe::probe(home); });
    // The page can be destroyed during the search, so members are reached through the guarded
    // pointer from here on.
    if (!self)
        co_return;
    self->m_installed = found;
    self->m_checked = true;
    Q_EMIT self->checkedChanged();
}
