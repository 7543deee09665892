/*
 * Formats trace lines and hands them to the sink, numbering records and inputs with two separate
 * counters. An input gets its token first; inputFields() then turns the token and its bytes into
 * text that can serve as the extra part of a record. One mutex guards the counters and the last
 * sent sequence. The names and the hash key are set in the constructor and not changed afterwards,
 * so they are read without it.
 */
#include "MacTerminalTraceRecorder.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// Takes the running hash as a parameter so that one call can continue another.
quint32 fnv1aOver(quint32 hash, const QByteArray &bytes)
{
    for (const char c : bytes) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

MacTerminalTraceRecorder::MacTerminalTraceRecorder(QString pageId, QString paneId, std::function<bool()> isArmed,
                                                   Sink sink)
    : m_pageId(sanitized(std::move(pageId))), m_paneId(sanitized(std::move(paneId))), m_isArmed(std::move(isArmed)),
      m_sink(std::move(sink))
{
    // 16 bytes hold the four 32-bit words filled below.
    m_hashKey.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_hashKey.data()), 4);
}

std::optional<MacTerminalTraceRecorder::InputToken> MacTerminalTraceRecorder::issueToken(const QString &source)
{
    if (!isArmed())
        return std::nullopt;
    std::lock_guard lock(m_lock);
    return InputToken{++m_inputSequence, source};
}

void MacTerminalTraceRecorder::record(const QString &event, qint64 generation, const QString &extra, bool force)
{
    if (!force && !isArmed())
        return;
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The sink runs under this lock, which keeps lines in sequence order; it must not call back
    // into a method that locks, as std::mutex is not recursive.
    std::lock_guard lock(m_lock);
    const qint64 sequence = ++m_nativeEventSequence;
    if (!m_sink)
        return;
    m_sink(QLatin1Char('[') + at + QStringLiteral("] ") + event + QStringLiteral(" nativeEvent=")
           + QString::number(sequence) + QStringLiteral(" page=") + m_pageId + QStringLiteral(" pane=") + m_paneId
           + QStringLiteral(" currentGeneration=") + QString::number(generation) + QLatin1Char(' ') + extra);
}

QString MacTerminalTraceRecorder::inputFields(const InputToken &token, const std::optional<QByteArray> &data) const
{
    QString fields = QStringLiteral("inputSeq=") + QString::number(token.sequence) + QStringLiteral(" source=")
        + sanitized(token.source);
    if (!data)
        return fields + QStringLiteral(" len=0 hash=n/a");
    // Key first, then data, as one continuous hash, so the same input gives the same hash
    // throughout this recorder's life.
    const quint32 hash = fnv1aOver(fnv1aOver(0x811C9DC5u, m_hashKey), *data);
    return fields + QStringLiteral(" len=") + QString::number(data->size()) + QStringLiteral(" hash=")
        + QString::number(hash, 16);
}

void MacTerminalTraceRecorder::noteSent(const InputToken &token)
{
    std::lock_guard lock(m_lock);
    m_lastSentSequence = token.sequence;
}

std::optional<qint64> MacTerminalTraceRecorder::lastSentSequence() const
{
    std::lock_guard lock(m_lock);
    return m_lastSentSequence;
}

void MacTerminalTraceRecorder::clearLastSent()
{
    std::lock_guard lock(m_lock);
    m_lastSentSequence.reset();
}

QString MacTerminalTraceRecorder::fnv1a(const QByteArray &bytes)
{
    return QString::number(fnv1aOver(0x811C9DC5u, bytes), 16);
}

QString MacTerminalTraceRecorder::sanitized(QString value)
{
    value.replace(QLatin1Char(' '), QLatin1Char('_'));
    value.replace(QLatin1Char('\n'), QLatin1Char('_'));
    return value;
}
