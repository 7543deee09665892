/*
 * Collects crash reports at launch and hang reports at run time into one queue folder. Both paths
 * stop when crash reporting is switched off, and both keep a date in the user defaults: the launch
 * scans use theirs to skip reports already seen, the hang path uses its own to space records out.
 */
#include "CrashReportManager.h"

#include "AppVersionFacts.h"
#include "CrashReportingPrivacy.h"

#include <CrashReportCore/CrashReportCore.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/XdgPaths.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QVariant>

#include <cstdio>

namespace CrashReportManager {

namespace {

std::optional<QDateTime> storedDate(const QString &key)
{
    const QVariant value = DesktopIsolation::defaults().value(key);
    // An absent value or one of another type counts as no date, as does an invalid date below.
    if (value.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QSet<QString> appProcessNames()
{
    return {QStringLiteral("VorlixDesktop"), QStringLiteral("VorlixStatus")};
}

QSet<QString> daemonProcessNames()
{
    return {QStringLiteral("vorlix")};
}

QString diagnosticReportsFolder()
{
    return XdgPaths::logsFolder(QStringLiteral("DiagnosticReports"));
}

QString queueFolder()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/crashes");
}

void checkAndEnqueue(const QSet<QString> &processNames, const QString &source, const QString &lastCheckKey)
{
    const std::optional<QDateTime> since = storedDate(lastCheckKey);
    // Taken before the scan, so a report written while it runs is newer than the stored date and
    // is left for the next check.
    const QDateTime scanStarted = QDateTime::currentDateTimeUtc();
    const auto reports = CrashReportCore::scanForNewIPSFiles(diagnosticReportsFolder(), processNames, since);
    for (const auto &report : reports) {
        const auto record = CrashReportCore::buildCrashRecord(report, source, AppVersionFacts::version());
        // A report that yields no record is passed over without stopping the rest.
        if (!record)
            continue;
        try {
            CrashReportCore::enqueueCrashRecord(*record, queueFolder());
        } catch (const CrashReportCore::CrashQueueError &) {
            // Best effort: the next report is still tried.
        }
    }
    DesktopIsolation::defaults().setValue(lastCheckKey, scanStarted);
}

void runLaunchChecks()
{
    // Returning here leaves the stored dates alone, so the first launch after reporting is
    // switched on scans from the last completed check.
    if (!CrashReportingPrivacy::isEnabled())
        return;
    // Each scan has its own key; with a shared one, the app's scan would move the date past daemon
    // reports not yet looked at.
    checkAndEnqueue(appProcessNames(), QStringLiteral("app"), QString::fromLatin1(lastAppCheckKey));
    checkAndEnqueue(daemonProcessNames(), QStringLiteral("daemon-hard"), QString::fromLatin1(lastDaemonCheckKey));
}

void enqueueHangReport(const std::optional<QString> &sample, qint64 unresponsiveMs)
{
    if (!CrashReportingPrivacy::isEnabled())
        return;
    const QString key = QString::fromLatin1(lastHangReportKey);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const auto last = storedDate(key)) {
        // A date in the future also holds the next record back.
        if (double(last->msecsTo(now)) / 1000.0 < hangReportInterval)
            return;
    }
    const auto record = CrashReportCore::buildHangRecord(sample, AppVersionFacts::version(), AppVersionFacts::build(),
                                                         unresponsiveMs);
    try {
        CrashReportCore::enqueueCrashRecord(record, queueFolder());
    } catch (const CrashReportCore::CrashQueueError &error) {
        std::fprintf(stderr, "[hang-report] failed to enqueue: %s\n", qPrintable(error.message()));
        return;
    }
    // Reached only after the record is queued, so a failed attempt does not hold back the next
    // one.
    DesktopIsolation::defaults().setValue(key, now);
}

} // namespace CrashReportManager
