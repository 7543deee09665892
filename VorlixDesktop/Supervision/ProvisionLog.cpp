/*
 * Appends provisioning records to a text file and falls back to the system log category when that
 * fails. persistFailure and recordBuildSmokeSkip only compose text; persistDiagnostic adds the
 * time, creates the folder and writes. No error reaches the caller, so a full disk or an
 * unwritable folder cannot stop provisioning itself.
 */
#include "ProvisionLog.h"

#include "ProvisionLogging.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/XdgPaths.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDaemonProvision, "com.quindarvel.vorlix.DaemonProvision")

namespace ProvisionLog {

// Read from the environment on every call, so a folder variable set early in the start applies to
// all later records.
QString path()
{
    // An empty folder variable counts as unset: the log never lands in the working folder.
    const QString configured = qEnvironmentVariable("VORLIX_DESKTOP_PROVISION_LOG_DIR");
    const QString folder = configured.isEmpty() ? XdgPaths::logsFolder(QStringLiteral("VorlixDesktop")) : configured;
    return folder + QStringLiteral("/daemon-provision.log");
}

void persistDiagnostic(const QString &record)
{
    const QString file = path();
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder)) {
        qCCritical(lcDaemonProvision, "could not persist provisioning failure: cannot create %s", qPrintable(folder));
        return;
    }
    // The time is in UTC, so lines from different time zones sort correctly. The line is complete
    // before the file is opened.
    const QByteArray line =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + record + QLatin1Char('\n'))
            .toUtf8();
    // One write of one whole line on an append-only descriptor: records never interleave.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        qCCritical(lcDaemonProvision, "could not persist provisioning failure: %s", std::strerror(errno));
        return;
    }
    ssize_t done = 0;
    while (done < line.size()) {
        // write may take fewer bytes than asked: if 60 of 100 are taken, the next round sends the
        // remaining 40 from offset 60.
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0) {
            // An interrupted call wrote nothing and is repeated; any other error gives up on the
            // rest of the line but still reaches the close below.
            if (errno == EINTR)
                continue;
            qCCritical(lcDaemonProvision, "could not persist provisioning failure: %s", std::strerror(errno));
            break;
        }
        done += n;
    }
    ::close(fd);
}

// The disposition is left out entirely when absent, so the reason then follows the failure
// directly.
void persistFailure(DaemonProvision::Failure failure, const std::optional<QString> &disposition)
{
    QString record = QStringLiteral("failure=") + DaemonProvision::rawValue(failure);
    if (disposition)
        record += QStringLiteral(" disposition=") + *disposition;
    record += QStringLiteral(" reason=") + DaemonProvision::failureReason(failure);
    persistDiagnostic(record);
}

// No provisioning is attempted here. A redirected home is still recorded under the failure name
// redirectedHomeRefused, so the log shows that a normal run would have been refused; any other
// home gives a plain skip event.
void recordBuildSmokeSkip()
{
    const QString home = VorlixIdentity::resolveHome();
    if (VorlixIdentity::provisioningTargetIsRedirected(home))
        persistDiagnostic(QStringLiteral(
            "failure=redirectedHomeRefused disposition=buildSmokeSkipped reason=Provisioning was refused: this app was "
            "launched with an explicit VORLIX_HOME, but the running daemon's home is a different directory. Vorlix "
            "does not replace the daemon of an install it was not pointed at."));
    else
        persistDiagnostic(QStringLiteral(
            "event=buildSmokeProvisioningSkipped reason=Staged build smoke mode does not provision or control a daemon."));
    qCInfo(lcDaemonProvision, "provisionDaemonIfNeeded: skipped in explicit staged-build smoke mode (home='%s').",
           qPrintable(home));
}

} // namespace ProvisionLog
