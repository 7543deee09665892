/*
 * Picks one tmux client out of a listing and returns where its view of the window begins. The
 * format and the parser must agree on five space-separated fields.
 */
#include "EmulatorWheelViewport.h"

#include "TmuxOutput.h"

#include <QStringList>

#include <climits>

QString EmulatorWheelViewport::clientsFormat()
{
    // The conditionals put 0 in place of a missing offset; an empty field would be skipped in the
    // split and leave the line with fewer than five.
    return QStringLiteral("#{client_pid} #{client_session} #{window_id} #{?window_offset_x,#{window_offset_x},0} "
                          "#{?window_offset_y,#{window_offset_y},0}");
}

std::optional<EmulatorWheelViewport> EmulatorWheelViewport::fromClients(const QString &clients, qint64 pid,
                                                                        const QString &session, const QString &window)
{
    if (pid < 1)
        return std::nullopt;
    std::optional<EmulatorWheelViewport> found;
    int matches = 0;
    for (QStringView line : QStringView(clients).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() != 5)
            continue;
        const auto clientPid = TmuxOutput::decimal(fields[0]);
        if (!clientPid || *clientPid < INT_MIN || *clientPid > INT_MAX || *clientPid != pid || fields[1] != session
            || fields[2] != window)
            continue;
        // Counted before the offsets are read, so a second matching line makes the result empty
        // even if its offsets are unreadable.
        ++matches;
        const auto x = TmuxOutput::decimal(fields[3]);
        const auto y = TmuxOutput::decimal(fields[4]);
        if (x && y && *x >= 0 && *y >= 0 && *x <= INT_MAX && *y <= INT_MAX)
            found = EmulatorWheelViewport{int(*x), int(*y)};
        else
            found.reset();
    }
    if (matches != 1)
        return std::nullopt;
    return found;
}
