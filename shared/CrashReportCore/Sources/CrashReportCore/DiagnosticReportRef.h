#pragma once

#include <QDateTime>
#include <QString>

namespace CrashReportCore {

// One crash report found on disk.
struct DiagnosticReportRef {
    QString path;         // full path of the report file
    QString processName;  // from the report's header
    QDateTime timestamp;  // the file's modification time

    bool operator==(const DiagnosticReportRef &) const = default;
};

} // namespace CrashReportCore
