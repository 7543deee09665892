#pragma once

#include "ReplyBodyCap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits an event stream's body into lines as it arrives. A line ends only at
// CR, LF or CR LF (one end, also when CR and LF arrive in different chunks),
// so JSON text holding a raw U+2028 stays on one line. Empty lines are never
// given out; each line is decoded as UTF-8, invalid sequences becoming U+FFFD.
// A line longer than the limit makes the splitter overflow: it gives out no
// more lines, and its owner fails the stream.
class EventStreamLineSplitter {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = ReplyBodyCap::eventStreamLine;

    explicit EventStreamLineSplitter(qsizetype maxLineBytes = kDefaultMaxLineBytes);

    // The complete lines in `bytes` (with what came before), in order.
    QStringList feed(const QByteArray &bytes);
    // At the end of the body: the last line when it had no line end.
    QStringList finish();

    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_buffer;
    qsizetype m_maxLineBytes;
    bool m_skipLeadingLf = false;
    bool m_overflowed = false;
};
