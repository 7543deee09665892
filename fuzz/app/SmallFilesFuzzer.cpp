// The small files and program outputs the app reads back, in a private home.
// The first byte picks the reader, the rest is what it reads:
//   a  the daemon tool's status text          b  the daemon's pane list, at quit
//   c  the daemon's identity record           d  the single-instance lock file
//   e  the daemon's ".env" with its token     f  the installer's detection cache
//   g  a crash report (".ips"), as a file     h  a main-thread sample's text
//   i  the stored machine target              j  "diagnostics.json", as a file
//   k  the tmux setup's record, as a file     l  the release build record's tail
//   m  the storage tool's output, line by line
//
// Checked besides the sanitizers: a lock file's process id reads back from
// its decimal text; a sample always gives at least one leaf frame; the
// storage output's progress never holds more categories than its limit.
#include "FuzzHome.h"

#include <Account/MachineTarget.h>
#include <CrashReportCore/CrashReportCore.h>
#include <DaemonProvisionCore/ReleaseBuildRecord.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Devices/LocalDaemonToken.h>
#include <EnvProvisionerCore/DetectionCache.h>
#include <Foundation/DiagnosticsSettingsFile.h>
#include <Maintenance/StorageToolOutput.h>
#include <Setup/TmuxConfigInstall.h>
#include <Supervision/DaemonQuit.h>
#include <Supervision/DaemonStatusSnapshot.h>
#include <Supervision/SingleInstanceClaimer.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const FuzzHome &home = FuzzHome::instance();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (uint8_t(data[0] - 'a') % 13) {
    case 0:
        (void)DaemonStatusSnapshot::parse(text);
        break;
    case 1:
        (void)DaemonQuit::work(text, false, false);
        (void)DaemonQuit::work(text, true, false);
        break;
    case 2:
        (void)VorlixIdentity::parseRecord(bytes);
        break;
    case 3:
        if (const auto pid = SingleInstanceClaimer::parseHolderPid(bytes);
            pid && SingleInstanceClaimer::parseHolderPid(QByteArray::number(*pid)) != pid)
            std::abort();
        break;
    case 4:
        (void)LocalDaemonToken::parse(text);
        break;
    case 5:
        (void)DetectionCache::decode(bytes);
        break;
    case 6: {
        static const QString report = home.path(QStringLiteral("VorlixDesktop-2026-01-02-030405.ips"));
        FuzzHome::write(report, bytes);
        (void)CrashReportCore::buildCrashRecord({report, QStringLiteral("VorlixDesktop"), QDateTime()},
                                                QStringLiteral("crash"), QStringLiteral("1.0"));
        break;
    }
    case 7:
        if (CrashReportCore::sanitizedMainThreadLeafFrames(text).isEmpty())
            std::abort();
        (void)CrashReportCore::buildHangRecord(text, QStringLiteral("1.0"), QStringLiteral("1"), 2500);
        break;
    case 8:
        (void)MachineTarget::fromJson(bytes);
        break;
    case 9:
        FuzzHome::write(DiagnosticsSettingsFile::path(), bytes);
        (void)DiagnosticsSettingsFile::boolValue(QStringLiteral("shareCrashReports"));
        (void)DiagnosticsSettingsFile::switchValue(QStringLiteral("recordActivity"));
        break;
    case 10: {
        static const QString record = home.path(QStringLiteral("tmux-setup.json"));
        FuzzHome::write(record, bytes);
        TmuxConfigInstall(home.home(), record).recordPluginManager();
        break;
    }
    case 11:
        (void)ReleaseBuildRecord::parse(bytes);
        break;
    case 12: {
        StorageToolOutput output;
        for (const QByteArray &line : bytes.split('\n')) {
            output.take(line);
            if (output.progress().completed.size() > StorageToolOutput::maxCategories)
                std::abort();
        }
        (void)output.finalBreakdown();
        (void)output.firstLine();
        (void)output.freedSummary();
        break;
    }
    }
    return 0;
}
