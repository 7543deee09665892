#include "WebViewScriptRunner.h"

quint64 WebViewScriptRunner::run(const QString &script)
{
    const quint64 ticket = m_next++;
    m_open.insert(ticket);
    Q_EMIT runRequested(ticket, script);
    return ticket;
}

void WebViewScriptRunner::complete(quint64 ticket, const QVariant &result)
{
    if (!m_open.remove(ticket))
        return;
    Q_EMIT finished(ticket, result);
}

void WebViewScriptRunner::abandonAll()
{
    const QSet<quint64> open = std::exchange(m_open, {});
    for (quint64 ticket : open)
        Q_EMIT finished(ticket, QVariant());
}
