/*
 * Joins the calls of a batch into one script, runs it and reports its result as the answer under
 * the runner's own ticket.
 */
#include "ScriptPageChannel.h"

#include "PageScriptRunner.h"

#include <QStringList>

ScriptPageChannel::ScriptPageChannel(PageScriptRunner &runner, QObject *parent) : PageChannel(parent), m_runner(&runner)
{
    connect(&runner, &PageScriptRunner::finished, this, [this](quint64 ticket, const QVariant &result) {
        // The runner reports every evaluation here, so tickets this channel did not open are
        // skipped.
        if (m_open.remove(ticket))
            Q_EMIT answered(ticket, result.toMap());
    });
}

quint64 ScriptPageChannel::send(const QList<TerminalPageCall> &calls)
{
    if (!m_runner)
        return 0;
    QStringList entries;
    entries.reserve(calls.size());
    for (const TerminalPageCall &call : calls)
        entries << call.batchEntry();
    const QString runner = QLatin1String(batchRunnerName);
    // The check before the call keeps the script from throwing in a page without the batch runner.
    const QString script = QLatin1String("window.") + runner + QLatin1String(" && window.") + runner
        + QLatin1String("([") + entries.join(QLatin1String(",\n")) + QLatin1String("])");
    const quint64 ticket = m_runner->run(script);
    m_open.insert(ticket);
    return ticket;
}
