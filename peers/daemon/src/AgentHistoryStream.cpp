/*
 * Polls one pane's transcript once a second and sends it, rendered, when its bytes differ from the
 * last ones sent. Each poll runs read through AsyncWork and handles the result in a callback,
 * which sends an event, ends the stream or does nothing. m_inFlight keeps a slow read from
 * overlapping the next, and m_stopped drops a result that arrives after stop. An end the stream
 * reaches by itself goes through finish, which stops the polling before it calls the end sink.
 */
#include "AgentHistoryStream.h"

#include "AgentTranscript.h"
#include "AsyncWork.h"
#include "DaemonContext.h"
#include "StdText.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

AgentHistoryStream::AgentHistoryStream(DaemonContext &context, QString paneId, int width, EventSink onEvent,
                                       EndSink onEnd, QObject *parent)
    : QObject(parent), m_context(context), m_paneId(std::move(paneId)), m_width(std::max(1, width)),
      m_onEvent(std::move(onEvent)), m_onEnd(std::move(onEnd))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &AgentHistoryStream::poll);
}

void AgentHistoryStream::start()
{
    poll();
    m_timer.start();
}

void AgentHistoryStream::stop()
{
    m_stopped = true;
    m_timer.stop();
}

AgentHistoryStream::Poll AgentHistoryStream::read(DaemonContext &context, const QString &paneId)
{
    Poll result;
    const auto fields = context.tmux().paneFormat(paneId, QStringLiteral("#{pane_id} #{@vorlix-history}"));
    // The answer must begin with the id asked for; otherwise the result keeps its initial kind,
    // Gone. For "%3 /tmp/a.jsonl" the path is what follows the first 3 characters.
    if (!fields || !fields->startsWith(paneId + QLatin1Char(' '))) {
        result.reason = QStringLiteral("pane not found: %1").arg(paneId);
        return result;
    }
    const QString path = fields->mid(paneId.size() + 1);
    // Set before the checks, so each failure below ends the stream as disabled, even if batches
    // were sent earlier.
    result.kind = Poll::Kind::Disabled;
    if (path.isEmpty()) {
        result.reason = QStringLiteral("no agent history for this pane");
        return result;
    }
    const QFileInfo info(path);
    // A relative path would depend on the daemon's working directory. A transcript over 16 MiB is
    // refused, not cut.
    if (!info.isAbsolute() || !info.isFile() || info.size() > maxTranscriptBytes) {
        result.reason = QStringLiteral("the agent history cannot be read");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = QStringLiteral("the agent history cannot be read");
        return result;
    }
    result.kind = Poll::Kind::Batch;
    // Capped again, since the file may have grown after its size was checked.
    result.transcript = file.read(maxTranscriptBytes);
    result.sessionId = info.completeBaseName();
    return result;
}

void AgentHistoryStream::poll()
{
    if (m_inFlight || m_stopped)
        return;
    m_inFlight = true;
    // The work gets the context and a copy of the pane id rather than `this`, so it does not touch
    // the stream's members.
    DaemonContext *context = &m_context;
    const QString paneId = m_paneId;
    AsyncWork::run(this, [context, paneId]() { return read(*context, paneId); }, [this](const Poll &result) {
        m_inFlight = false;
        if (m_stopped)
            return;
        switch (result.kind) {
        case Poll::Kind::Gone:
            // A pane that was never there is an error; one that closed ends the stream.
            finish(m_lastSent ? std::nullopt : std::optional<QString>(result.reason));
            return;
        case Poll::Kind::Disabled:
            m_onEvent({{"type", "disabled"}, {"paneId", stdText(m_paneId)}, {"reason", stdText(result.reason)}});
            finish(std::nullopt);
            return;
        case Poll::Kind::Batch:
            // m_lastSent is unset before the first batch and so equals no transcript: even an
            // empty one is sent once.
            if (m_lastSent == result.transcript)
                return;
            m_lastSent = result.transcript;
            m_onEvent({{"type", "replace"},
                       {"paneId", stdText(m_paneId)},
                       {"batch", AgentTranscript::renderBatch(result.transcript, m_width, result.sessionId)}});
            return;
        }
    });
}

void AgentHistoryStream::finish(const std::optional<QString> &error)
{
    stop();
    if (m_onEnd)
        m_onEnd(error);
}
