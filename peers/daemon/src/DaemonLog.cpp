/*
 * Writes one prefixed line to standard error and flushes it.
 */
#include "DaemonLog.h"

#include <QTextStream>

namespace DaemonLog {

void line(const QString &text)
{
    QTextStream(stderr) << "vorlix daemon: " << text << Qt::endl;
}

} // namespace DaemonLog
