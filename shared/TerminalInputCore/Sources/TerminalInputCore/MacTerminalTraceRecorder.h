#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Numbered, structured trace records of one terminal view's page and input
// events, written only while tracing is armed (forced records excepted):
// "[<ISO time>] <EVENT> nativeEvent=<n> page=<page> pane=<pane>
// currentGeneration=<g> <extra>". Input is traced by sequence number, source,
// length and a hash keyed with a secret of this recorder, never by content:
// a short input's hash cannot be turned back into what was typed. Safe from
// any thread; records reach the sink in sequence order.
class MacTerminalTraceRecorder {
public:
    struct InputToken {
        qint64 sequence = 0;
        QString source;
        bool operator==(const InputToken &) const = default;
    };

    using Sink = std::function<void(const QString &line)>;

    MacTerminalTraceRecorder(QString pageId, QString paneId, std::function<bool()> isArmed, Sink sink);

    bool isArmed() const { return m_isArmed && m_isArmed(); }
    // A token for one input of `source` while tracing is armed; none otherwise.
    std::optional<InputToken> issueToken(const QString &source);
    void record(const QString &event, qint64 generation, const QString &extra, bool force = false);

    // "inputSeq=<n> source=<s> len=<bytes> hash=<keyed hash>"; " len=0 hash=n/a" without bytes.
    QString inputFields(const InputToken &token, const std::optional<QByteArray> &data) const;
    // The sequence of the last traced input handed over for sending.
    void noteSent(const InputToken &token);
    std::optional<qint64> lastSentSequence() const;
    void clearLastSent();

    // 32-bit FNV-1a in lower-case hexadecimal without leading zeros.
    static QString fnv1a(const QByteArray &bytes);
    // Blanks and line feeds become "_".
    static QString sanitized(QString value);

private:
    QString m_pageId;
    QString m_paneId;
    std::function<bool()> m_isArmed;
    Sink m_sink;
    QByteArray m_hashKey;
    mutable std::mutex m_lock;
    qint64 m_nativeEventSequence = 0;
    qint64 m_inputSequence = 0;
    std::optional<qint64> m_lastSentSequence;
};
