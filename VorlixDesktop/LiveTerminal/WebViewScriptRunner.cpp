/*
 * Gives each script a ticket, sends it out wrapped so the page can answer, and reports one result
 * under that ticket. m_open holds the tickets still waiting: run adds to it, while complete and
 * abandonAll take tickets out before they emit finished.
 */
#include "WebViewScriptRunner.h"

quint64 WebViewScriptRunner::run(const QString &script)
{
    const quint64 ticket = m_next++;
    // Open before the signal goes out, as a directly connected receiver may answer during the
    // emit.
    m_open.insert(ticket);
    Q_EMIT runRequested(ticket, answeringScript(ticket, script));
    return ticket;
}

QString WebViewScriptRunner::answeringScript(quint64 ticket, const QString &expression)
{
    // The expression stands on lines of its own, so a trailing comment ends with it.
    return QLatin1String("(function () {\n"
                         "  let value = null;\n"
                         "  try {\n"
                         "    value = (\n")
        + expression
        + QLatin1String("\n    );\n"
                        "  } catch (e) {\n"
                        "    value = null;\n"
                        "  }\n"
                        "  const handlers = window.webkit && window.webkit.messageHandlers;\n"
                        "  const host = handlers && handlers.termHost;\n"
                        "  if (!host) return;\n"
                        "  const answer = {e: 'scriptAnswer', ticket: ")
        + QString::number(ticket)
        + QLatin1String(", value: value === undefined ? null : value};\n"
                        "  if (host.postMessage(answer) === false) {\n"
                        "    answer.value = null;\n"
                        "    host.postMessage(answer);\n"
                        "  }\n"
                        "})();");
}

void WebViewScriptRunner::complete(quint64 ticket, const QVariant &result)
{
    // An unknown, repeated or already abandoned ticket is dropped, so a late answer cannot finish
    // it twice.
    if (!m_open.remove(ticket))
        return;
    Q_EMIT finished(ticket, result);
}

void WebViewScriptRunner::abandonAll()
{
    // Emptied first, because a slot on finished may call run, which would otherwise change the set
    // being looped over.
    const QSet<quint64> open = std::exchange(m_open, {});
    for (quint64 ticket : open)
        Q_EMIT finished(ticket, QVariant());
}
