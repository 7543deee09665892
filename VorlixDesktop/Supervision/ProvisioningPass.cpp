/*
 * Brings the installed daemon into line with the one the app ships, and puts the old one back when
 * the new one proves unusable. A pass gathers facts about both binaries, lets action choose, and
 * then keeps, freshly installs or replaces. A replacement runs in strict order: restart script,
 * backup, swap, checks, companions, restart; each failure undoes the steps before it. PassRun
 * holds the state that rollback needs, and Effects supplies the contacts with the outside, such as
 * trust checks and running processes. Two further functions queue the daemon's one-time follow-up
 * work.
 */
#include "ProvisioningPass.h"

#include "DaemonTool.h"
#include "PreviousDaemonRestore.h"
#include "ProvisionLog.h"
#include "ProvisionLogging.h"

#include <DaemonProvisionCore/CompanionFiles.h>
#include <DaemonProvisionCore/DaemonRestart.h>
#include <DaemonProvisionCore/DaemonTrust.h>
#include <DaemonProvisionCore/FileOperationError.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DaemonProvisionCore/ServiceDefinition.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using DaemonProvision::Failure;

namespace {

constexpr auto postProvisionTimeLimit = 60s;

QString sig(const QString &path) { return DaemonProvision::signaturePath(path); }

bool exists(const QString &path) { return DaemonProvision::existsNoFollow(path); }

// Writes the restart script: created afresh (never through an existing
// file or link), readable and runnable by the user alone.
bool writeScriptExclusively(const QString &path, const QString &text, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // A missing file is the normal case and no error; any other failure to clear the name ends the
    // attempt.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // O_EXCL makes the open fail if something has appeared under the name since the unlink, so the
    // script is never written into a file made by someone else.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    ssize_t done = 0;
    while (done < bytes.size()) {
        // A short write continues from where it stopped, and an interrupted one is repeated. Any
        // other error deletes the partial script, because half a restart script must never be run.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(native.constData());
            return false;
        }
        done += n;
    }
    // The mode passed to open is reduced by the umask, so it is set again on the descriptor. A
    // failing close also counts as failure, since it can report a write error that came late.
    if (::fchmod(fd, 0700) != 0 || ::close(fd) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(native.constData());
        return false;
    }
    return true;
}

// What is installed at one path: the binary's digest and its signature's
// bytes (none when there is no signature file). A rollback counts as done only
// when the pair on disk is the one that was there before.
struct InstalledPair {
    std::optional<QString> digest;
    std::optional<QByteArray> signature;

    static InstalledPair read(const QString &path)
    {
        InstalledPair pair;
        pair.digest = DaemonProvision::sha256Hex(path);
        // At most 4096 bytes are asked for. A read that is not ok leaves the signature empty,
        // which compares equal to having no signature file.
        if (const OutsideFileReader::Result read = OutsideFileReader::readNow(sig(path), 4096); read.ok())
            pair.signature = read.bytes;
        return pair;
    }
    bool operator==(const InstalledPair &) const = default;
};

bool moveFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Copies `from` (and its signature) to `to` through a staging name, then
// moves both into place.
void stageInto(const QString &from, const QString &staging, const QString &to)
{
    using namespace DaemonProvision;
    // The staging name is the same for every process and pass, so leftovers of an interrupted pass
    // are cleared before copying.
    removeFile(staging);
    removeFile(sig(staging));
    copyFile(from, staging);
    setMode(staging, executableMode);
    // A source without a signature is allowed; whether the result may run is decided later by the
    // trust check at the installed path.
    if (exists(sig(from))) {
        copyFile(sig(from), sig(staging));
        setMode(sig(staging), 0644);
    }
    // Everything slow has been done under the staging names, so only renames touch the installed
    // path. A process already running from the old binary keeps its open file.
    renameOver(staging, to);
    // With no new signature the old one has to go: it was made for other bytes.
    if (exists(sig(staging)))
        renameOver(sig(staging), sig(to));
    else
        removeFile(sig(to));
}

// The state of a single pass: the clock, the pair to roll back to and the companion snapshot. Use
// one object per pass, since m_previous and m_snapshot are filled along the way and never reset.
class PassRun {
public:
    PassRun(const QString &home, const ProvisioningPass::Effects &effects) : m_home(home), m_effects(effects)
    {
        m_clock.start();
    }

    // Marks progress in the provisioning log with the time since the pass began, for instance
    // "phase=inventory.end elapsedMs=120", so a pass that hangs shows its last completed step.
    void phase(const char *name)
    {
        ProvisionLog::persistDiagnostic(QStringLiteral("phase=%1 elapsedMs=%2")
                                                           .arg(QLatin1String(name))
                                                           .arg(m_clock.elapsed()));
    }

    // Puts the backed-up binary (and its signature) back over the installed one;
    // a backup that cannot be moved back leaves the installed binary in place.
    // Says it is restored only when the pair on disk is the previous one.
    void restorePrevious(const std::optional<QString> &backup, const QString &installed,
                         const std::optional<QString> &script)
    {
        // False means there was no backup or it could not be moved; the failed move has already
        // been logged, so nothing is claimed here.
        if (!PreviousDaemonRestore::restore(backup, installed, script))
            return;
        // Being moved back is not proof enough: the signature may have failed to follow, or the
        // backup may differ. Both parts are compared with what was read before the swap.
        if (InstalledPair::read(installed) == m_previous) {
            qCCritical(lcDaemonProvision,
                       "provisionDaemonIfNeeded: candidate rejected before restart — previous daemon binary restored "
                       "at %s; the running daemon was never touched",
                       qPrintable(installed));
        } else {
            qCCritical(lcDaemonProvision,
                       "provisionDaemonIfNeeded: candidate rejected before restart — the backup was moved back to %s, "
                       "but the binary or its signature there is not what was installed before",
                       qPrintable(installed));
        }
    }

    // After a restart transaction that failed or was stopped: the script puts
    // the previous executable back when the new one does not come up, but one
    // that failed or was killed earlier may not have. Only what is on disk
    // counts: the previous binary goes back with its own signature, the new
    // binary keeps its own, and the rollback is reported only once verified.
    ProvisionWorkOutcome afterFailedTransaction(int status, const QString &backupPath, const QString &installed)
    {
        // Only the digest is compared, because the script may have put the binary back without its
        // signature; the branch below completes the pair.
        const bool previousIsBack = DaemonProvision::sha256Hex(installed) == m_previous.digest;
        if (previousIsBack) {
            // If the backup signature is still there, it belongs beside the restored binary. If
            // there is none and the earlier install had none either, the signature now lying there
            // came with the new build and is removed.
            if (exists(sig(backupPath)))
                moveFile(sig(backupPath), sig(installed));
            else if (!m_previous.signature)
                ::unlink(QFile::encodeName(sig(installed)).constData());
        } else if (exists(backupPath)) {
            // No script is passed on, because run has already deleted it by this time.
            PreviousDaemonRestore::restore(backupPath, installed, std::nullopt);
        }
        // The results of the moves above are not relied on; the pair is read from disk again, and
        // that alone decides between replacementRolledBack and replacementFailed.
        const bool verified = InstalledPair::read(installed) == m_previous;
        if (verified) {
            ::unlink(QFile::encodeName(sig(backupPath)).constData());
            if (m_snapshotRetained) {
                qCCritical(lcDaemonProvision,
                           "provisionDaemonIfNeeded: restart transaction exited %d — the new daemon did not reach the "
                           "required local/paired health gate; previous binary restored, companion rollback failed",
                           status);
            } else {
                qCCritical(lcDaemonProvision,
                           "provisionDaemonIfNeeded: restart transaction exited %d — the new daemon did not reach the "
                           "required local/paired health gate; previous binary and companions restored",
                           status);
            }
            return ProvisionWorkOutcome::fail(Failure::replacementRolledBack);
        }
        // A signature without its backup binary is useless. If the backup binary is still there,
        // both are left, as the only remaining copy of the former daemon.
        if (!exists(backupPath))
            ::unlink(QFile::encodeName(sig(backupPath)).constData());
        // Serves the log message only: it tells whether the path holds the new build or something
        // unknown.
        const bool newIsInstalled = DaemonProvision::sha256Hex(installed) == m_candidate;
        qCCritical(lcDaemonProvision,
                   "provisionDaemonIfNeeded: restart transaction exited %d — the new daemon did not reach the required "
                   "local/paired health gate, and the previous daemon could not be put back: %s holds %s",
                   status, qPrintable(installed),
                   newIsInstalled ? "the new build with its own signature"
                                  : "neither the previous nor the new build");
        return ProvisionWorkOutcome::fail(Failure::replacementFailed);
    }

    // Does nothing without a snapshot, which is taken only when the daemon was running. A failed
    // restore does not throw, so the caller can go on to restore the binary.
    void restoreCompanions(const QString &binDir)
    {
        if (!m_snapshot)
            return;
        try {
            DaemonProvision::restoreDaemonCompanions(*m_snapshot, binDir);
        } catch (const FileOperationError &e) {
            // Keeps the destructor from deleting the snapshot, which now holds the only intact
            // copy of the old companions.
            m_snapshotRetained = true;
            qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded: companion rollback failed; backup retained at %s: %s",
                       qPrintable(m_snapshot->directory), qPrintable(e.description()));
        }
    }

    // Covers every way out of run, successful or not, so no return there has to discard the
    // snapshot itself.
    ~PassRun()
    {
        if (m_snapshot && !m_snapshotRetained)
            DaemonProvision::discardDaemonCompanionSnapshot(*m_snapshot);
    }

    ProvisionWorkOutcome run(const std::optional<QString> &embedded, const std::optional<QString> &embeddedTmux,
                             const std::optional<QString> &resourceDir);

private:
    // For file and process errors that have no failure value of their own: the detail goes to the
    // log, and the caller sees replacementFailed.
    ProvisionWorkOutcome failedClosed(const QString &description)
    {
        qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded failed closed: %s", qPrintable(description));
        return ProvisionWorkOutcome::fail(Failure::replacementFailed);
    }

    QString m_home;
    // A reference, so the Effects object must outlive the pass; ProvisioningPass::run keeps it
    // alive for the whole call.
    const ProvisioningPass::Effects &m_effects;
    QElapsedTimer m_clock;
    std::optional<DaemonProvision::CompanionSnapshot> m_snapshot;
    bool m_snapshotRetained = false;
    // The pair installed before a replacement, and the digest of its candidate.
    InstalledPair m_previous;
    std::optional<QString> m_candidate;
};

ProvisionWorkOutcome PassRun::run(const std::optional<QString> &embedded, const std::optional<QString> &embeddedTmux,
                               const std::optional<QString> &resourceDir)
{
    using namespace DaemonProvision;
    // The process id keeps the backup and script of two app processes apart: process 4242 uses
    // ".vorlix.previous.4242". They lie in the same folder as the daemon, so moving them back is a
    // plain rename.
    const QString pid = QString::number(::getpid());
    const QString binDir = m_home + QStringLiteral("/bin");
    const QString installed = binDir + QStringLiteral("/vorlix");
    const QString installedTmux = binDir + QStringLiteral("/tmux-bundled");
    const QString backupPath = binDir + QStringLiteral("/.vorlix.previous.") + pid;
    const QString scriptPath = binDir + QStringLiteral("/.vorlix.restart-tx.") + pid + QStringLiteral(".sh");
    const QString staging = binDir + QStringLiteral("/vorlix.upgrade-tmp");

    // Comes before any file under the home's bin folder is touched. The inner check only picks
    // which of the two refusals is reported.
    if (!VorlixIdentity::provisioningPermitted(m_home, m_effects.realHome)) {
        if (VorlixIdentity::provisioningTargetIsRedirected(m_home)) {
            qCCritical(lcDaemonProvision,
                       "performProvisionWork: REFUSED — this process was launched with VORLIX_HOME/MOSSY_LANTERN_HOME="
                       "'%s' but home resolution followed the running daemon's record to '%s'; not replacing the "
                       "daemon of an install this process was not pointed at.",
                       qPrintable(VorlixIdentity::explicitEnvHome().value_or(QString())), qPrintable(m_home));
            return ProvisionWorkOutcome::fail(Failure::redirectedHomeRefused);
        }
        qCCritical(lcDaemonProvision,
                   "performProvisionWork: REFUSED — running in a test host without an isolated VORLIX_HOME; would "
                   "have written to '%s'. Set a scratch VORLIX_HOME for provisioning tests.",
                   qPrintable(m_home));
        return ProvisionWorkOutcome::fail(Failure::testHostRefused);
    }

    phase("inventory.begin");
    const bool embeddedExists = embedded && QFileInfo::exists(*embedded);
    const bool installedExists = QFileInfo::exists(installed);
    bool embeddedTrusted = false;
    // Starts as true because without an embedded binary there is nothing to compare; the flags
    // below likewise keep their cautious defaults unless a check proves otherwise.
    bool binariesDiffer = true;
    if (embeddedExists) {
        embeddedTrusted = m_effects.isTrusted(*embedded);
        binariesDiffer = daemonNeedsRefresh(installed, *embedded);
    }
    bool installedTrusted = false;
    bool embeddedOlder = false;
    std::optional<QString> pinDigest;
    if (installedExists) {
        // An installed binary that needs no refresh from a trusted embedded one takes over its
        // verdict, which saves a second trust check. Otherwise it is judged on its own.
        installedTrusted = (!binariesDiffer && embeddedTrusted) ? true : m_effects.isTrusted(installed);
        // The age of the builds matters only when both are trusted and differ; in all other cases
        // embeddedOlder stays false.
        if (embeddedTrusted && installedTrusted && binariesDiffer)
            embeddedOlder = embeddedBuildIsOlder(installed, *embedded);
        pinDigest = activeRollbackPinDigest(m_home, installed);
    }
    phase("inventory.end");
    // The choice rests only on the facts gathered above, and nothing has been changed up to this
    // point.
    const Action decided = action(installedExists, embeddedExists, installedTrusted, embeddedTrusted, binariesDiffer,
                                  embeddedOlder, pinDigest.has_value());

    if (decided.kind == Action::Kind::fail)
        return ProvisionWorkOutcome::fail(decided.failure);

    // Even when the binary stays, its tmux and sidecars are brought up to date. A failure here has
    // its own value, sidecarSyncFailed, because the daemon binary itself was not touched.
    if (decided.kind == Action::Kind::keepInstalled) {
        try {
            if (embeddedTmux)
                syncBundledTmux(*embeddedTmux, installedTmux);
            syncBundledDaemonSidecars(resourceDir, binDir);
        } catch (const FileOperationError &e) {
            qCWarning(lcDaemonProvision, "provisionDaemonIfNeeded failed to synchronize bundled tmux: %s",
                      qPrintable(e.description()));
            return ProvisionWorkOutcome::fail(Failure::sidecarSyncFailed);
        }
        phase("sidecars.end");
        return ProvisionWorkOutcome::keepInstalled(embeddedOlder, pinDigest);
    }

    // The steps below dereference embedded, so its absence has to end the pass here.
    if (!embedded)
        return ProvisionWorkOutcome::fail(Failure::embeddedMissing);
    bool migrates = false;
    std::optional<QString> notice;
    if (decided.kind == Action::Kind::replaceWithEmbedded && decided.migratesUntrustedIdentity) {
        // Composed before the swap, while the installed path still holds the old binary;
        // afterwards its digest would be that of the new one.
        notice = untrustedReplacementNotice(installed, shortDigestHex(installed), *embedded,
                                            shortDigestHex(*embedded));
        qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded: %s", qPrintable(*notice));
        migrates = true;
    }
    // The home (made here on a first start) holds tokens and the install
    // manifest: the owner's alone.
    if (!AtomicFileWriter::ensureFolder(binDir, 0700))
        return failedClosed(QStringLiteral("cannot create ") + binDir);

    bool daemonRunning = false;
    std::optional<QString> script;
    // A daemon can run without this install being present, so the question is put only when there
    // is a binary to replace.
    if (installedExists && m_effects.daemonIsRunning(m_home)) {
        daemonRunning = true;
        // The embedded binary produces the script text. If it gives none, or the file cannot be
        // written, script stays empty and restartPlan has to decide without it.
        if (const auto text = renderRestartTransaction(*embedded, installed, backupPath)) {
            QString error;
            if (writeScriptExclusively(scriptPath, *text, &error))
                script = scriptPath;
            else
                qCWarning(lcDaemonProvision, "provisionDaemonIfNeeded: could not write restart transaction: %s",
                          qPrintable(error));
        }
    }
    phase("restart-render.end");
    // Decided before the backup and swap, so refusing leaves the running daemon and its files
    // exactly as they were.
    const RestartPlan plan = restartPlan(daemonRunning, script);
    if (plan.kind == RestartPlan::Kind::refuse) {
        qCCritical(lcDaemonProvision,
                   "provisionDaemonIfNeeded: REFUSING to replace a RUNNING daemon at %s — the trusted embedded binary "
                   "could not render the restart transaction, so there is no safe rollback path. The running daemon "
                   "is left in place.",
                   qPrintable(installed));
        return ProvisionWorkOutcome::fail(Failure::liveReplaceRefused);
    }

    if (!installedExists) {
        try {
            // Another process may have installed a binary since the inventory. That one is kept
            // and the shipped signature is not copied beside it; the trust and version checks
            // below then judge whatever lies there.
            if (installFreshBinary(*embedded, installed) == FreshInstallOutcome::keptExisting)
                qCInfo(lcDaemonProvision, "provisionDaemonIfNeeded: a daemon binary appeared during the fresh install; "
                                          "verifying it instead of failing");
            else if (exists(sig(*embedded)))
                syncBundledTmux(sig(*embedded), sig(installed), 0644);
        } catch (const FileOperationError &e) {
            return failedClosed(e.description());
        }
        DaemonTool::stripQuarantineFile(installed);
        // Checks the file at its final path and not the source, so a damaged copy or a binary put
        // there by someone else is caught.
        if (!m_effects.isTrusted(installed)) {
            qCWarning(lcDaemonProvision,
                      "provisionDaemonIfNeeded failed closed: installed daemon failed Developer ID verification");
            return ProvisionWorkOutcome::fail(Failure::replacementFailed);
        }
        // A valid signature does not prove that the binary can run on this machine, so it is
        // started once.
        if (!runVersionCommand(installed)) {
            qCCritical(lcDaemonProvision,
                       "provisionDaemonIfNeeded failed closed: fresh daemon verifies but does not execute (--version "
                       "failed)");
            return ProvisionWorkOutcome::fail(Failure::replacementFailed);
        }
        try {
            if (embeddedTmux)
                syncBundledTmux(*embeddedTmux, installedTmux);
            syncBundledDaemonSidecars(resourceDir, binDir);
        } catch (const FileOperationError &e) {
            return failedClosed(e.description());
        }
        return ProvisionWorkOutcome::provisioned(migrates, true, nullptr, notice);
    }

    // Replacement. The installed binary is always backed up first, running or
    // not, so a copy that fails its checks can be rolled back.
    const std::optional<QString> backup = backupPath;
    // Has to be read before stageInto overwrites the path, since every later rollback is measured
    // against this pair. The candidate's digest is taken now so that a failed restart can tell
    // which build is on disk.
    m_previous = InstalledPair::read(installed);
    m_candidate = DaemonProvision::sha256Hex(*embedded);
    // The installed pair is only read in this block, so a failure needs no rollback, just the
    // removal of the backup copy and the script.
    try {
        removeFile(backupPath);
        removeFile(sig(backupPath));
        copyFile(installed, backupPath);
        setMode(backupPath, executableMode);
        if (exists(sig(installed)))
            copyFile(sig(installed), sig(backupPath));
    } catch (const FileOperationError &e) {
        ::unlink(QFile::encodeName(backupPath).constData());
        if (script)
            ::unlink(QFile::encodeName(*script).constData());
        return failedClosed(e.description());
    }
    try {
        // An error may come after the binary has been renamed but before its signature has, so the
        // handler restores the pair instead of assuming that nothing changed.
        stageInto(*embedded, staging, installed);
    } catch (const FileOperationError &e) {
        restorePrevious(backup, installed, script);
        return failedClosed(e.description());
    }
    phase("binary-swap.end");
    DaemonTool::stripQuarantineFile(installed);
    // A running daemon still executes the old file at this time. Until the restart below, a
    // rejected candidate can be undone on disk without disturbing it.
    if (!m_effects.isTrusted(installed)) {
        qCWarning(lcDaemonProvision, "provisionDaemonIfNeeded failed closed: copied daemon failed Developer ID verification");
        restorePrevious(backup, installed, script);
        return ProvisionWorkOutcome::fail(Failure::replacementFailed);
    }
    if (!runVersionCommand(installed)) {
        qCCritical(lcDaemonProvision,
                   "provisionDaemonIfNeeded failed closed: installed daemon verifies but does not execute (--version "
                   "failed) — refusing to hand it to the service manager");
        restorePrevious(backup, installed, script);
        return ProvisionWorkOutcome::fail(Failure::replacementFailed);
    }
    phase("binary-verify.end");
    // The snapshot has to precede the sync that overwrites the companions. It is needed only for a
    // running daemon, whose restart may fail and bring back the old binary together with its old
    // tools.
    if (daemonRunning) {
        try {
            m_snapshot = snapshotDaemonCompanions(binDir);
        } catch (const FileOperationError &e) {
            restorePrevious(backup, installed, script);
            return failedClosed(e.description());
        }
    }
    phase("sidecars.end");
    try {
        if (embeddedTmux)
            syncBundledTmux(*embeddedTmux, installedTmux);
        syncBundledDaemonSidecars(resourceDir, binDir);
    } catch (const FileOperationError &e) {
        // Companions go back as well as the binary, because the sync may have replaced some of
        // them before it failed.
        restoreCompanions(binDir);
        restorePrevious(backup, installed, script);
        return failedClosed(e.description());
    }

    if (plan.kind == RestartPlan::Kind::transaction) {
        phase("restart-transaction.begin");
        ProcessRequest request;
        request.program = QStringLiteral("/bin/bash");
        request.arguments = {plan.scriptPath};
        // The pass blocks here until the script ends or this limit runs out, so it must not be run
        // on a thread that has to stay responsive.
        request.timeout = m_effects.transactionTimeLimit;
        const ProcessResult result = m_effects.runner->run(request);
        // The script never began, so the running daemon was not touched and the simple rollback is
        // enough. Once it has started, the state on disk is unknown and afterFailedTransaction has
        // to examine it.
        if (result.outcome == ProcessResult::Outcome::FailedToStart) {
            restoreCompanions(binDir);
            restorePrevious(backup, installed, script);
            return failedClosed(result.errorText);
        }
        phase("restart-transaction.end");
        QStringDecoder decoder(QStringDecoder::Utf8);
        // Standard output comes first and standard error after it, so the order in the log is not
        // the order in time.
        const QString output = decoder(result.standardOutput + result.standardError);
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        // Output that is not valid UTF-8 is left out as a whole. Otherwise each non-empty line
        // becomes its own record: "a\r\n\nb" gives "restartTx a" and "restartTx b".
        if (!decoder.hasError()) {
            for (const QString &line : output.split(breaks, Qt::SkipEmptyParts))
                ProvisionLog::persistDiagnostic(QStringLiteral("restartTx ") + line);
        }
        ::unlink(QFile::encodeName(plan.scriptPath).constData());
        // A script that was stopped at the time limit or ended abnormally has no usable exit code;
        // -1 sends it down the failure path.
        const int status = result.outcome == ProcessResult::Outcome::Exited ? result.exitCode : -1;
        // Only a zero exit makes the backup disposable; until then it is the way back to the
        // former daemon.
        if (status == 0) {
            ::unlink(QFile::encodeName(sig(backupPath)).constData());
            ::unlink(QFile::encodeName(backupPath).constData());
            return ProvisionWorkOutcome::provisioned(migrates, false, nullptr, notice);
        }
        // Companions first: afterFailedTransaction words its message by m_snapshotRetained, which
        // this call may set.
        restoreCompanions(binDir);
        return afterFailedTransaction(status, backupPath, installed);
    }

    // The daemon was not running: the new binary passed its checks, the backup is no longer needed.
    ::unlink(QFile::encodeName(sig(backupPath)).constData());
    ::unlink(QFile::encodeName(backupPath).constData());
    const QString unit = m_effects.unitPath();
    // A service definition that already names this binary and home needs no new registration, so
    // the outcome carries no process.
    if (plistMatchesInstall(unit, installed, m_home)) {
        phase("existing-plist.fast-path");
        return ProvisionWorkOutcome::provisioned(migrates, false, nullptr, notice);
    }
    std::shared_ptr<SpawnedProcess> process;
    const QStringList arguments{QStringLiteral("daemon"), QStringLiteral("install-service")};
    // When isolation forbids the command, process stays null and the pass still counts as
    // provisioned: the binary is in place, just not registered.
    if (DesktopIsolation::permitsDaemonCommand(arguments))
        process = SpawnedProcess::start(installed, arguments);
    phase("install-service.spawned");
    // The process is handed over while it may still be running; this pass does not wait for it or
    // look at its result.
    return ProvisionWorkOutcome::provisioned(migrates, false, process, notice);
}

} // namespace

// A null runner selects the shared system one. The runner is kept as a bare pointer, so one passed
// in must outlive the Effects; the shipped path is copied into the trust check.
ProvisioningPass::Effects ProvisioningPass::Effects::system(ProcessRunner *runner, const std::optional<QString> &shipped)
{
    Effects effects;
    effects.runner = runner ? runner : &SystemProcessRunner::shared();
    effects.isTrusted = [shipped](const QString &path) { return DaemonProvision::isTrustedDaemon(path, shipped); };
    effects.daemonIsRunning = [](const QString &home) { return DaemonProvision::daemonIsRunning(home); };
    effects.unitPath = [] { return DesktopIsolation::daemonPlistPath(VorlixIdentity::userHome()); };
    effects.realHome = VorlixIdentity::userHome() + QStringLiteral("/.vorlix");
    return effects;
}

// The embedded daemon also serves as the shipped one in the trust check, so a path given here is
// what installed copies are compared with.
ProvisionWorkOutcome ProvisioningPass::run(const QString &vorlixHome, const std::optional<QString> &embedded,
                                           const std::optional<QString> &embeddedTmux,
                                           const std::optional<QString> &embeddedResourceDir)
{
    return run(vorlixHome, embedded, embeddedTmux, embeddedResourceDir, Effects::system(nullptr, embedded));
}

ProvisionWorkOutcome ProvisioningPass::run(const QString &vorlixHome, const std::optional<QString> &embedded,
                                           const std::optional<QString> &embeddedTmux,
                                           const std::optional<QString> &embeddedResourceDir, const Effects &effects)
{
    // PassRun lives inside the try block, so its destructor has already dealt with the companion
    // snapshot when the handler runs. The handler itself only reports; it puts no binary back.
    try {
        PassRun pass(vorlixHome, effects);
        return pass.run(embedded, embeddedTmux, embeddedResourceDir);
    } catch (const std::exception &e) {
        qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded failed closed: %s", e.what());
        return ProvisionWorkOutcome::fail(Failure::replacementFailed);
    }
}

void ProvisioningPass::schedulePostProvisionTasks(DaemonTool &tool)
{
    // Tested before the done flag is set, so a start that isolation holds back does not use up the
    // one-time run.
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::skillInstall))
        return;
    UserDefaults &defaults = DesktopIsolation::defaults();
    if (defaults.value(QLatin1String(postProvisionTasksDoneKey)).toBool())
        return;
    // Set before the work is queued, so a second call does not queue it again. It also means the
    // task is tried once: a failed run is not repeated on a later start.
    defaults.setValue(QLatin1String(postProvisionTasksDoneKey), true);
    // Only the daemon's own work: what goes into other programs' folders
    // (the skills) waits for the user's yes.
    std::ignore = QtConcurrent::run(&tool.workPool(), [runner = &tool.runner(), request = autoAttachRequest(tool)] {
        // The request is built on the calling thread and moved into the task, which then touches
        // only the runner. The runner must live until the tool's pool has finished; the result is
        // ignored.
        runner->run(request);
    });
}

// Gives the command a fixed search path and an environment built for it, so the result does not
// depend on the shell or desktop the app was started from. The 60-second limit keeps a hanging
// tool from occupying a pool thread for good.
ProcessRequest ProvisioningPass::toolRequest(DaemonTool &tool, const QStringList &arguments)
{
    const QString searchPath = QStringLiteral(
        "/home/linuxbrew/.linuxbrew/bin:/home/linuxbrew/.linuxbrew/sbin:/usr/local/bin:/usr/local/sbin:/usr/bin:/bin");
    ProcessRequest request;
    request.program = tool.bin();
    request.arguments = arguments;
    request.environment = DaemonTool::plainEnvironment(VorlixIdentity::userHome(), searchPath);
    request.timeout = postProvisionTimeLimit;
    return request;
}

ProcessRequest ProvisioningPass::autoAttachRequest(DaemonTool &tool)
{
    return toolRequest(tool, {QStringLiteral("daemon"), QStringLiteral("auto-attach"), QStringLiteral("--json")});
}
