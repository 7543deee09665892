#pragma once

#include <QByteArray>
#include <QStringList>

// Turns the chunks one pipe of the daemon's tool delivers into whole lines.
// A line cut between two reads, even in the middle of a UTF-8 sequence, is
// kept until its line feed arrives and then read once, whole. Each line is
// trimmed of spaces and tabs; empty lines are dropped. A line that grows past
// `maxLineBytes` without a line feed is handed on as it is.
class InstallOutputReader {
public:
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    // The lines completed by `chunk`.
    QStringList feed(const QByteArray &chunk);
    // At the end of the stream: the last line when it had no line feed.
    QStringList finish();

private:
    static void append(QStringList &lines, const QByteArray &bytes);
    QByteArray m_pending;
};
