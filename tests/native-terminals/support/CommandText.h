#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// tmux commands as text, one per line, for comparing against expectations.
inline QString commandLines(const QList<QStringList> &commands)
{
    QStringList lines;
    for (const QStringList &command : commands)
        lines << command.join(u' ');
    return lines.join(u'\n');
}
