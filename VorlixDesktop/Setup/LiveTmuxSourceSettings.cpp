/*
 * Mirrors the daemon's tmux source for the user interface through two coroutines, one that loads
 * the current source with its candidates and one that asks for a switch. Each raises its busy
 * flag, awaits the reply, then stores the outcome through setters that signal changes, and lowers
 * the flag last. Errors are kept as a key with values, or as the daemon's own words, and become
 * text only when read.
 */
#include "LiveTmuxSourceSettings.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

#include <QPointer>

#include <exception>

LiveTmuxSourceSettings::LiveTmuxSourceSettings(ControlPlaneClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
    m_rows.setRows(m_candidates, m_currentSource);
    // The error is stored untranslated, so announcing it again is enough for readers to fetch it
    // in the new language.
    LanguageManager::follow(this, [this] {
        m_rows.retranslate();
        Q_EMIT lastErrorChanged();
    });
}

LiveTmuxSourceSettings *LiveTmuxSourceSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<LiveTmuxSourceSettings>(engine);
}

std::optional<QString> LiveTmuxSourceSettings::lastError() const
{
    if (!m_error)
        return std::nullopt;
    // The daemon's own wording wins over the key and is shown untranslated.
    if (!m_error->verbatim.isEmpty())
        return m_error->verbatim;
    return LanguageManager::text(m_error->key, m_error->values);
}

void LiveTmuxSourceSettings::setCurrentSource(const QString &source)
{
    if (m_currentSource == source)
        return;
    m_currentSource = source;
    m_rows.setRows(m_candidates, m_currentSource);
    Q_EMIT currentSourceChanged();
}

void LiveTmuxSourceSettings::setCandidates(const QList<TmuxSourceCandidate> &candidates)
{
    m_candidates = candidates;
    // Rebuilt here too, because setCurrentSource returns early when the source stays the same and
    // would leave the old candidates in the rows.
    m_rows.setRows(m_candidates, m_currentSource);
}

void LiveTmuxSourceSettings::setRefreshing(bool refreshing)
{
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

void LiveTmuxSourceSettings::setSwitching(bool switching)
{
    if (m_isSwitching == switching)
        return;
    m_isSwitching = switching;
    Q_EMIT isSwitchingChanged();
}

void LiveTmuxSourceSettings::setError(std::optional<Error> error)
{
    const bool had = m_error.has_value();
    m_error = std::move(error);
    // Clearing an error that was not there stays silent, while setting one is announced even if it
    // equals the last.
    if (had || m_error)
        Q_EMIT lastErrorChanged();
}

void LiveTmuxSourceSettings::refreshNow()
{
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    refresh();
}

void LiveTmuxSourceSettings::switchTo(const QString &source)
{
    setSource(source);
}

QCoro::Task<> LiveTmuxSourceSettings::refresh()
{
    // The object may be destroyed while the reply is awaited, so this guard is checked before any
    // member is touched again.
    QPointer<LiveTmuxSourceSettings> self(this);
    setRefreshing(true);
    std::optional<TmuxSourceListResult> reply;
    try {
        reply = co_await m_client.tmuxSourceList();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!reply) {
        // A failed request leaves the last known source and candidates in place.
        setError(Error{QStringLiteral("setup.tmux_source.unreachable"), {}, {}});
        setRefreshing(false);
        co_return;
    }
    QList<TmuxSourceCandidate> candidates;
    for (const TmuxSourceCandidatePayload &payload : reply->candidates)
        candidates.append({payload.value, int(payload.sessionCount)});
    setCandidates(candidates);
    setCurrentSource(reply->current);
    setError(std::nullopt);
    setRefreshing(false);
}

QCoro::Task<bool> LiveTmuxSourceSettings::setSource(QString source)
{
    QPointer<LiveTmuxSourceSettings> self(this);
    setSwitching(true);
    std::optional<TmuxSourceSetResult> reply;
    try {
        reply = co_await m_client.tmuxSourceSet(source);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return false;
    if (!reply) {
        setError(Error{QStringLiteral("setup.tmux_source.unreachable"), {}, {}});
        setSwitching(false);
        co_return false;
    }
    if (!reply->ok) {
        // An empty error text counts as none, so the user gets the general sentence instead of a
        // blank one.
        if (reply->error && !reply->error->isEmpty())
            setError(Error{{}, {}, *reply->error});
        else
            setError(Error{QStringLiteral("setup.tmux_source.not_switched"), {}, {}});
        setSwitching(false);
        co_return false;
    }
    // The daemon's answer outranks the request, since the two can differ; the requested source is
    // used only when the reply names none.
    setCurrentSource(reply->current.value_or(source));
    // A fallback still returns true, but leaves a message naming the source that was asked for.
    if (reply->fellBack.value_or(false))
        setError(Error{QStringLiteral("setup.tmux_source.fell_back"), {source}, {}});
    else
        setError(std::nullopt);
    setSwitching(false);
    co_return true;
}
