#pragma once

#include "LineAccumulator.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <atomic>
#include <exception>

// Reads the lines of a connection whose reading was handed off its own
// thread (NDJSONConnection::handOffLongLines): a duplicate of its socket,
// polled in short steps on a reply parser, under the connection's line cap.
// It owns the socket and closes it.
class AwayLineReader {
public:
    struct Read {
        QList<QByteArray> lines;   // complete lines, in the order they came
        bool closed = false;       // the peer closed the connection
        std::exception_ptr error;  // a failed read, or a line over the cap
    };

    // `pending`: the bytes already received of the line still arriving.
    AwayLineReader(int socket, QByteArray pending, qsizetype maxLineBytes);
    ~AwayLineReader();
    AwayLineReader(const AwayLineReader &) = delete;
    AwayLineReader &operator=(const AwayLineReader &) = delete;

    // Waits for the next complete lines: returns once at least one line is
    // complete, or the connection ends, or `stop` is set, `until` passes or
    // the application has ended (then with no lines).
    Read next(const std::atomic_bool &stop, QDeadlineTimer until);
    // The bytes received after the last complete line; they leave the reader.
    QByteArray takePending() { return m_lines.takePending(); }

    // Set once the application object goes: readers stop waiting then.
    static std::atomic_bool &applicationEnded();

private:
    int m_socket;
    LineAccumulator m_lines;
};
