/*
 * Declares a composer target whose getters return plain fields that a test sets, and whose sends a
 * test reads back from lists and counters. Values meant for bindings go through setters that emit.
 * The accepting flag, the other-machine flag and the history change silently, so set them before
 * the code that reads them runs.
 */
#pragma once

#include <NativeTerminals/ComposerTarget.h>

#include <QHash>
#include <QList>

// Test double of the pane viewer behind a composer: a selected pane, a sent
// history per pane, and a record of every message and key sent. Sends are
// taken (or refused, with the viewer's error) at once.
class RecordingComposerTarget : public ComposerTarget {
    Q_OBJECT
    Q_PROPERTY(QStringList sentTexts READ sentTexts NOTIFY sent)
    Q_PROPERTY(QStringList sentKeys READ sentKeys NOTIFY sent)
public:
    explicit RecordingComposerTarget(QObject *parent = nullptr);

    QString selectedPaneId() const override { return m_paneId; }
    QString selectedPaneLabel() const override { return m_label; }
    QString selectedPaneAgentKind() const override { return m_kind; }
    // Not consulted by sendComposed, which records the text even while this is false.
    bool canSend() const override { return m_canSend; }
    bool isSending() const override { return m_sending; }
    QString composerError() const override { return m_error; }
    bool hasPendingMessage() const override { return m_pending; }
    bool isPinnedToBottom() const override { return m_pinned; }
    int pausedNewLineCount() const override { return m_paused; }

    QCoro::Task<bool> sendComposed(QString text) override;
    QCoro::Task<> sendNavKey(QString key) override;
    // Only counts the call; the pending flag and the error stay until setError changes them.
    QCoro::Task<> retryPendingComposed() override;
    // An unknown pane gives an empty list, and value() adds no entry for it.
    QStringList sentHistory(const QString &paneId) const override { return m_history.value(paneId); }
    void recordSentMessage(const QString &paneId, const QString &text) override;
    void jumpToLive() override;
    bool targetsOtherMachine() const override { return m_otherMachine; }

    Q_INVOKABLE void selectPane(const QString &paneId, const QString &kind, const QString &label = {});
    Q_INVOKABLE void setCanSend(bool canSend);
    Q_INVOKABLE void setSending(bool sending);
    // Decides the result of later sendComposed calls; a refusal leaves composerError as it is, so
    // a test sets that with setError.
    Q_INVOKABLE void setAccepting(bool accepting) { m_accepting = accepting; }
    Q_INVOKABLE void setError(const QString &error, bool pending);
    Q_INVOKABLE void setPaused(bool pinned, int count);
    // The pane lives on another machine (images wait in the composer).
    void setOtherMachine(bool other) { m_otherMachine = other; }
    // Stored as given, without the trimming and repeat check of recordSentMessage.
    void setHistory(const QString &paneId, const QStringList &history) { m_history[paneId] = history; }

    QStringList sentTexts() const { return m_sentTexts; }
    QStringList sentKeys() const { return m_sentKeys; }
    int retries() const { return m_retries; }
    int jumps() const { return m_jumps; }

Q_SIGNALS:
    // Shared by texts and keys, so a key also re-evaluates bindings on sentTexts.
    void sent();

private:
    QString m_paneId;
    QString m_label;
    QString m_kind = QStringLiteral("unknown");
    bool m_canSend = false;
    bool m_sending = false;
    bool m_accepting = true;
    QString m_error;
    bool m_pending = false;
    bool m_pinned = true;
    int m_paused = 0;
    bool m_otherMachine = false;
    QHash<QString, QStringList> m_history;
    QStringList m_sentTexts;
    QStringList m_sentKeys;
    int m_retries = 0;
    int m_jumps = 0;
};
