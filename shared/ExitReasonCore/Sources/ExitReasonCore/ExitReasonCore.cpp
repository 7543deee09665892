#include "ExitReasonCore.h"

#include <QStringList>

namespace ExitReasonCore {

namespace {

// Appends bytes while the cursor is below the capacity; later bytes are dropped.
struct Cursor {
    char *buffer;
    std::ptrdiff_t capacity;
    std::ptrdiff_t at = 0;

    void put(char c)
    {
        if (at < capacity)
            buffer[at++] = c;
    }
    void put(const char *text)
    {
        for (; *text; ++text)
            put(*text);
    }
    void putNumber(int64_t value)
    {
        char scratch[20];
        int n = 0;
        // Work on the magnitude as unsigned so the most negative value is safe.
        uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        do {
            scratch[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && n < int(sizeof scratch));
        if (value < 0)
            put('-');
        while (n > 0)
            put(scratch[--n]);
    }
    void putPath(const char *path)
    {
        if (!path || path[0] == '\0') {
            put('?');
            return;
        }
        for (; *path && at < capacity; ++path)
            put(*path);
    }
};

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

void putSignalName(Cursor &cursor, int signo)
{
    if (const char *known = knownSignalName(signo)) {
        cursor.put(known);
        return;
    }
    cursor.put("SIG");
    cursor.putNumber(signo);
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
    Cursor cursor{out, capacity < 0 ? 0 : capacity};
    putSignalName(cursor, signo);
    return cursor.at;
}

std::ptrdiff_t signalLine(char *buffer, std::ptrdiff_t capacity, int32_t signo, int32_t pid,
                          int32_t senderPid, const char *senderPath, int32_t senderParentPid,
                          const char *senderParentPath)
{
    if (!buffer || capacity < 1)
        return 0;
    Cursor cursor{buffer, capacity};
    cursor.put(signalPrefix);
    cursor.put(" signo=");
    cursor.putNumber(signo);
    cursor.put(" name=");
    putSignalName(cursor, signo);
    cursor.put(" pid=");
    cursor.putNumber(pid);
    cursor.put(" sender_pid=");
    cursor.putNumber(senderPid);
    cursor.put(" sender=");
    cursor.putPath(senderPath);
    cursor.put(" sender_ppid=");
    cursor.putNumber(senderParentPid);
    cursor.put(" sender_parent=");
    cursor.putPath(senderParentPath);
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
    for (int signo : handledSignals)
        names << signalName(signo);
    return QStringLiteral("EXIT-REASON recorder armed signals=") + names.join(QLatin1Char(','))
        + QStringLiteral(" fd=") + QString::number(logFD);
}

} // namespace ExitReasonCore
