#include "LiveTmuxSourceSettings.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

#include <QPointer>

namespace {
const QString kUnreachable = QStringLiteral("Couldn't reach Vorlix.");
}

LiveTmuxSourceSettings::LiveTmuxSourceSettings(ControlPlaneClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
}

QCoro::Task<void> LiveTmuxSourceSettings::refresh()
{
    QPointer<LiveTmuxSourceSettings> self(this);
    setRefreshing(true);
    std::optional<TmuxSourceListResult> reply;
    try {
        reply = co_await m_client.tmuxSourceList();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (reply) {
        setCurrentSource(reply->current);
        QList<TmuxSourceCandidate> candidates;
        for (const TmuxSourceCandidatePayload &payload : reply->candidates)
            candidates.append({payload.value, payload.sessionCount});
        if (candidates != m_candidates) {
            m_candidates = candidates;
            Q_EMIT candidatesChanged();
        }
        setLastError(std::nullopt);
    } else {
        setLastError(kUnreachable);
    }
    setRefreshing(false);
}

QCoro::Task<bool> LiveTmuxSourceSettings::setSource(QString source)
{
    QPointer<LiveTmuxSourceSettings> self(this);
    setSwitching(true);
    std::optional<TmuxSourceSetResult> reply;
    try {
        reply = co_await m_client.tmuxSourceSet(source);
    } catch (...) {
    }
    if (!self)
        co_return false;
    bool accepted = false;
    if (!reply) {
        setLastError(kUnreachable);
    } else if (reply->ok) {
        setCurrentSource(reply->current.value_or(source));
        if (reply->fellBack.value_or(false))
            setLastError(QLatin1Char('"') + source
                         + QStringLiteral("\" has no live tmux server \u2014 reverted to Vorlix's isolated socket."));
        else
            setLastError(std::nullopt);
        accepted = true;
    } else {
        setLastError(reply->error.value_or(QStringLiteral("Couldn't switch tmux source.")));
    }
    setSwitching(false);
    co_return accepted;
}

void LiveTmuxSourceSettings::setCurrentSource(const QString &source)
{
    if (source == m_currentSource)
        return;
    m_currentSource = source;
    Q_EMIT currentSourceChanged();
}

void LiveTmuxSourceSettings::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

void LiveTmuxSourceSettings::setSwitching(bool switching)
{
    if (switching == m_isSwitching)
        return;
    m_isSwitching = switching;
    Q_EMIT isSwitchingChanged();
}

void LiveTmuxSourceSettings::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}
