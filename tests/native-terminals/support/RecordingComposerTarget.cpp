/*
 * Answers the composer from stored state: sends are appended to lists and resolved at once, with
 * no terminal behind them. Setters store all their values before emitting, so a slot that reads
 * back on the first signal already sees the rest. The type is registered with QML when the
 * application object is constructed, ahead of any QML that imports it.
 */
#include "RecordingComposerTarget.h"

RecordingComposerTarget::RecordingComposerTarget(QObject *parent)
    : ComposerTarget(parent)
{
}

QCoro::Task<bool> RecordingComposerTarget::sendComposed(QString text)
{
    // Recorded before the verdict, so refused and blank texts still show in sentTexts.
    m_sentTexts.append(text);
    Q_EMIT sent();
    co_return m_accepting && !text.trimmed().isEmpty();
}

QCoro::Task<> RecordingComposerTarget::sendNavKey(QString key)
{
    m_sentKeys.append(key);
    Q_EMIT sent();
    co_return;
}

QCoro::Task<> RecordingComposerTarget::retryPendingComposed()
{
    ++m_retries;
    co_return;
}

void RecordingComposerTarget::recordSentMessage(const QString &paneId, const QString &text)
{
    const QString trimmed = text.trimmed();
    QStringList &history = m_history[paneId];
    // Only a repeat of the newest entry is dropped: "a", "a ", "b", "a" leaves a, b, a.
    if (!trimmed.isEmpty() && (history.isEmpty() || history.last() != trimmed))
        history.append(trimmed);
}

void RecordingComposerTarget::jumpToLive()
{
    ++m_jumps;
    setPaused(true, 0);
}

void RecordingComposerTarget::selectPane(const QString &paneId, const QString &kind, const QString &label)
{
    m_paneId = paneId;
    m_kind = kind;
    m_label = label;
    Q_EMIT selectedPaneChanged();
}

void RecordingComposerTarget::setCanSend(bool canSend)
{
    m_canSend = canSend;
    Q_EMIT canSendChanged();
}

void RecordingComposerTarget::setSending(bool sending)
{
    m_sending = sending;
    Q_EMIT isSendingChanged();
}

void RecordingComposerTarget::setError(const QString &error, bool pending)
{
    m_error = error;
    m_pending = pending;
    Q_EMIT composerErrorChanged();
    Q_EMIT pendingMessageChanged();
}

void RecordingComposerTarget::setPaused(bool pinned, int count)
{
    m_pinned = pinned;
    m_paused = count;
    Q_EMIT isPinnedToBottomChanged();
    Q_EMIT pausedNewLineCountChanged();
}

#include <QCoreApplication>
#include <QQmlEngine>

namespace {
void registerRecordingComposerTarget()
{
    qmlRegisterType<RecordingComposerTarget>("VorlixTest.NativeTerminals", 1, 0, "RecordingComposerTarget");
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(registerRecordingComposerTarget)
