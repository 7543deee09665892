/*
 * Keeps a plain-text record of daemon provisioning and account registration events, and turns
 * relay errors into text for the user. The failure and smoke-skip helpers build a key=value record
 * and hand it to one writer, which stamps it and appends it to the log file. Trouble while writing
 * goes to the logging category and is not returned, so callers carry on regardless. The
 * registration message code stands apart and touches no file.
 */
#include "StatusPoller.h"

#include "ProvisionLogging.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Foundation/LanguageManager.h>
#include <Platform/XdgPaths.h>
#include <RelayClientCore/RelayError.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Defined once here and used by the registration code as well, so a filter on this name affects
// both.
Q_LOGGING_CATEGORY(lcDaemonProvision, "com.quindarvel.vorlix.DaemonProvision")

QString StatusPoller::provisionLogPath()
{
    // An empty folder variable counts as unset: the log never lands in the working folder.
    const QString configured = qEnvironmentVariable("VORLIX_DESKTOP_PROVISION_LOG_DIR");
    const QString folder = configured.isEmpty() ? XdgPaths::logsFolder(QStringLiteral("VorlixDesktop")) : configured;
    return folder + QStringLiteral("/daemon-provision.log");
}

// Writes a UTC time, a space, the record and a newline. A record must hold no newline of its own,
// or its second part would stand in the log without a time.
void StatusPoller::persistDaemonProvisionDiagnostic(const QString &record)
{
    const QString path = provisionLogPath();
    const QString folder = QFileInfo(path).path();
    // mkpath also succeeds when the folder exists, so this runs before each record and copes with
    // a folder removed in the meantime.
    if (!QDir().mkpath(folder)) {
        qCCritical(lcDaemonProvision, "could not persist provisioning failure: cannot create %s", qPrintable(folder));
        return;
    }
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + record
                             + QLatin1Char('\n'))
                                .toUtf8();
    // One write of one whole line on an append-only descriptor: records never interleave.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        qCCritical(lcDaemonProvision, "could not persist provisioning failure: %s", std::strerror(errno));
        return;
    }
    // write may take only part of the buffer. With a 60-byte line and a first write of 40, done
    // becomes 40 and the next call offers the last 20.
    ssize_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0) {
            // A signal came before any byte was taken, so done is unchanged and the same range is
            // offered again.
            if (errno == EINTR)
                continue;
            // Leaves the loop instead of returning, so the descriptor is still closed below.
            qCCritical(lcDaemonProvision, "could not persist provisioning failure: %s", std::strerror(errno));
            break;
        }
        done += n;
    }
    ::close(fd);
}

// Without a disposition the field is left out, not written empty. Nothing is quoted, so the
// free-text reason has to stay last for a reader to tell where it ends.
void StatusPoller::persistDaemonProvisionFailure(DaemonProvision::Failure failure,
                                                 const std::optional<QString> &disposition)
{
    QString record = QStringLiteral("failure=") + DaemonProvision::rawValue(failure);
    if (disposition)
        record += QStringLiteral(" disposition=") + *disposition;
    record += QStringLiteral(" reason=") + DaemonProvision::failureReason(failure);
    persistDaemonProvisionDiagnostic(record);
}

// A redirected home is logged as a refusal even in smoke mode, so it does not hide behind the
// ordinary skip record.
void StatusPoller::recordBuildSmokeProvisioningSkip()
{
    const QString home = VorlixIdentity::resolveHome();
    if (VorlixIdentity::provisioningTargetIsRedirected(home))
        persistDaemonProvisionDiagnostic(QStringLiteral(
            "failure=redirectedHomeRefused disposition=buildSmokeSkipped reason=Provisioning was refused: this app was "
            "launched with an explicit VORLIX_HOME, but the running daemon's home is a different directory. Vorlix "
            "does not replace the daemon of an install it was not pointed at."));
    else
        persistDaemonProvisionDiagnostic(QStringLiteral(
            "event=buildSmokeProvisioningSkipped reason=Staged build smoke mode does not provision or control a daemon."));
    qCInfo(lcDaemonProvision, "provisionDaemonIfNeeded: skipped in explicit staged-build smoke mode (home='%s').",
           qPrintable(home));
}

QString StatusPoller::registrationFailureMessage(const RelayError &error)
{
    return registrationFailureMessage(error, [](const QString &key) { return LanguageManager::shared().L(key); });
}

// Takes the lookup as a parameter, so the choice of text does not depend on the shared language
// manager. The two fixed codes are tested before the explainer and therefore win over any text it
// has for them.
QString StatusPoller::registrationFailureMessage(const RelayError &error,
                                                 const std::function<QString(const QString &)> &localize)
{
    if (error.message() == QLatin1String("machine_registered_to_another_account"))
        return QStringLiteral("This Mac is registered to a different account. Sign in to its original account; it "
                              "cannot be claimed by this account.");
    if (error.message() == QLatin1String("recent_authentication_required"))
        return QStringLiteral("Sign in again, or enter your account password to replace this Mac.");
    if (const auto explanation = RelayErrorExplainer::explain(error.message(), false)) {
        QString text = localize(explanation->messageKey);
        // Getting the key back means there is no translation. The English text then takes its
        // place before the arguments are filled in.
        if (text == explanation->messageKey)
            text = explanation->englishMessage;
        return RelayErrorExplainer::fill(text, explanation->arguments);
    }
    // The status is filled in before the message is appended, so a "%1" inside the relay's message
    // stays as it is. Status 503 with "busy" gives "Registration failed (HTTP 503): busy".
    return QStringLiteral("Registration failed (HTTP %1): ").arg(error.status()) + error.message();
}
