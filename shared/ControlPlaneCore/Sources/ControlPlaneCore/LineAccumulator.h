#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// Splits received bytes into LF-ended lines. Lines that are not valid UTF-8,
// and lines of only white space (spaces and tabs), are dropped; a CR before the
// LF stays part of the line. A line longer than maxLineBytes (received or still
// waiting for its LF) makes the accumulator overflow: it drops everything and
// returns nothing more, and its owner fails the connection.
class LineAccumulator {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = 32 * 1024 * 1024;

    explicit LineAccumulator(qsizetype maxLineBytes = kDefaultMaxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    // Every complete line now available, in order, as UTF-8 bytes without the LF.
    QList<QByteArray> push(QByteArrayView bytes);
    QList<QByteArray> push(const QString &text) { return push(QByteArrayView(text.toUtf8())); }

    bool overflowed() const { return m_overflowed; }
    qsizetype pendingBytes() const { return m_buffer.size(); }
    // The bytes of the line still arriving, which leave the accumulator.
    QByteArray takePending() { return std::exchange(m_buffer, QByteArray()); }
    qsizetype maxLineBytes() const { return m_maxLineBytes; }

    static bool isValidUtf8(const char *data, qsizetype size);
    static bool isBlank(QByteArrayView line);

private:
    void take(QByteArrayView line, QList<QByteArray> &out);
    void takeBuffered(QList<QByteArray> &out);
    void append(const char *data, qsizetype size);
    void overflow();

    QByteArray m_buffer;
    qsizetype m_maxLineBytes;
    bool m_overflowed = false;
};
