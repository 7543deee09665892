#pragma once

#include <QString>

#include <stdexcept>

namespace CrashReportCore {

// A record could not be written into the crash queue folder.
class CrashQueueError : public std::runtime_error {
public:
    explicit CrashQueueError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace CrashReportCore
