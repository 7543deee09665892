/*
 * Formats the exit-reason log lines along two paths. The signal path appends piece by piece to the
 * caller's buffer through one SignalSafeText cursor, because a handler may interrupt code that
 * holds the allocator's lock. The other path builds QString values, which allocate, so it must
 * stay out of handlers. Both take signal names from the same table, so a signal reads the same in
 * either kind of line.
 */
#include "ExitReasonCore.h"

#include "SignalSafeText.h"

#include <QStringList>

namespace ExitReasonCore {

namespace {

// A path as it is, or "?" when there is none.
void putPath(SignalSafeText &cursor, const char *path)
{
    if (!path || path[0] == '\0') {
        cursor.put('?');
        return;
    }
    cursor.put(path);
}

// Returns a string literal, so nothing is allocated and the pointer stays valid. Null tells the
// caller to build the name from the number.
const char *knownSignalName(int signo)
{
    switch (signo) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    default: return nullptr;
    }
}

void putSignalName(SignalSafeText &cursor, int signo)
{
    if (const char *known = knownSignalName(signo)) {
        cursor.put(known);
        return;
    }
    cursor.put("SIG");
    cursor.putSigned(signo);
}

} // namespace

QString signalName(int signo)
{
    if (const char *known = knownSignalName(signo))
        return QString::fromLatin1(known);
    return QStringLiteral("SIG") + QString::number(signo);
}

std::ptrdiff_t writeSignalName(char *out, std::ptrdiff_t capacity, int signo)
{
    // A negative capacity is treated as zero, so the cursor writes nothing and the result is 0,
    // not a negative count.
    SignalSafeText cursor{out, capacity < 0 ? 0 : capacity};
    putSignalName(cursor, signo);
    return cursor.at;
}

std::ptrdiff_t signalLine(char *buffer, std::ptrdiff_t capacity, int32_t signo, int32_t pid,
                          int32_t senderPid, const char *senderPath, int32_t senderParentPid,
                          const char *senderParentPath)
{
    if (!buffer || capacity < 1)
        return 0;
    SignalSafeText cursor{buffer, capacity};
    cursor.put(signalPrefix);
    cursor.put(" signo=");
    cursor.putSigned(signo);
    cursor.put(" name=");
    putSignalName(cursor, signo);
    cursor.put(" pid=");
    cursor.putSigned(pid);
    cursor.put(" sender_pid=");
    cursor.putSigned(senderPid);
    cursor.put(" sender=");
    putPath(cursor, senderPath);
    cursor.put(" sender_ppid=");
    cursor.putSigned(senderParentPid);
    cursor.put(" sender_parent=");
    putPath(cursor, senderParentPath);
    // One free byte is enough for the line feed. If the text filled the buffer, whether cut or an
    // exact fit, the line feed replaces its last byte instead.
    if (cursor.at < capacity) {
        buffer[cursor.at] = '\n';
        return cursor.at + 1;
    }
    buffer[capacity - 1] = '\n';
    return capacity;
}

QString terminateLine(const QString &kind, int32_t pid, std::ptrdiff_t uptimeSeconds, const QString &detail)
{
    return QStringLiteral("EXIT-REASON kind=") + kind + QStringLiteral(" pid=") + QString::number(pid)
        + QStringLiteral(" uptime_s=") + QString::number(qint64(uptimeSeconds)) + QStringLiteral(" detail=")
        + detail;
}

QString armedLine(int32_t logFD)
{
    QStringList names;
    // The names follow the order of handledSignals, so a signal added there appears in this line
    // without a change here.
    for (int signo : handledSignals)
        names << signalName(signo);
    return QStringLiteral("EXIT-REASON recorder armed signals=") + names.join(QLatin1Char(','))
        + QStringLiteral(" fd=") + QString::number(logFD);
}

} // namespace ExitReasonCore
