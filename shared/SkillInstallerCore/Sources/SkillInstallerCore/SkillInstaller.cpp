/*
 * Turns a skill id into paths under a base folder, reads what is recorded there, and brings skills
 * up to date by two separate routes. Skills the app installs go through installSkill, which
 * compares the recorded version with the catalogue's and writes text and version through one
 * TrackedMutation. The others are left to the daemon's tool, which syncDaemonSkillsDetailed finds
 * on disk, runs once and maps to a SkillSyncOutcome. No install state is kept in memory, so a call
 * sees the disk as it is at that moment.
 */
#include "SkillInstaller.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/ProcessRunner.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdio>

namespace {

QString resolvedBase(const std::optional<QString> &base) { return base ? *base : QDir::homePath(); }

// Gives nothing both for a failed read and for bytes that are not UTF-8, so callers treat the two
// alike, as no text. The decoder replaces invalid bytes and only raises a flag, which is why the
// flag is asked after decoding.
std::optional<QString> readText(const QString &path)
{
    // A skill's file in the agent's folder: links allowed, a few megabytes at most.
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 4 * 1024 * 1024);
    if (!read.ok())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(read.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Describes one whole-file write for the manifest. With no current text it is an insert, 0 to 1,
// owned; with different text a replace, 1 to 1, owned; with text already equal to next a replace
// that is not owned, since the write changes nothing.
MutationObservation fileObservation(const QString &id, const std::optional<QString> &current, const QString &next)
{
    MutationObservation o;
    o.id = id;
    o.locator = QStringLiteral("$file");
    o.kind = current ? QStringLiteral("replace") : QStringLiteral("insert");
    o.before = {current.has_value(), current ? MutationValue::string(*current) : MutationValue()};
    o.afterValue = MutationValue::string(next);
    o.multiplicity = {current ? 1 : 0, 1};
    o.owned = !current || *current != next;
    return o;
}

// The text goes first and the version second: if the first write throws, the version file is not
// reached, so an older or absent version still asks for the install next time.
void installSkill(const ManagedSkill &skill, const QString &base, bool force)
{
    const QString folder = SkillInstaller::skillPath(skill.id, base);
    const QString skillFile = folder + QStringLiteral("/SKILL.md");
    const QString versionFile = folder + QStringLiteral("/.vorlix-skill-version");
    try {
        TrackedMutation tracker(base);
        const std::optional<int64_t> recorded = SkillInstaller::installedVersion(skill.id, base);
        // With skill version 1 and 2 recorded, nothing is written while SKILL.md exists; once it
        // is gone the skill is written again and the record goes down to 1. QFileInfo::exists
        // follows links, so a dangling link counts as gone here.
        const bool write = force || (!recorded && skill.version >= 1) || (recorded && *recorded < skill.version)
                           || !QFileInfo::exists(skillFile);
        if (!write)
            return;
        // The observation is an argument, so readText takes the old text before writeText replaces
        // it.
        tracker.writeText(skillFile, skill.content,
                          {fileObservation(QStringLiteral("app-skill:") + skill.id + QStringLiteral(":content"),
                                           readText(skillFile), skill.content)});
        const QString version = QString::number(skill.version);
        tracker.writeText(versionFile, version,
                          {fileObservation(QStringLiteral("app-skill:") + skill.id + QStringLiteral(":version"),
                                           readText(versionFile), version)});
    } catch (const std::exception &error) {
        // Standard exceptions end here, which lets installBundledSkills go on to the next skill;
        // the caller of reinstall learns of a failure only from standard error.
        std::fprintf(stderr, "[SkillInstaller] Failed to install %s: %s\n", qPrintable(skill.id), error.what());
    }
}

ManagedSkill daemonSkill(const char *id, const char *displayName, const char *summary, bool userFacing,
                         QStringList triggers = {})
{
    // Version 1 and empty content are fixed: installSkill, which reads both, is called only for
    // entries the app installs.
    return ManagedSkill{QString::fromUtf8(id), QString::fromUtf8(displayName), 1, QString::fromUtf8(summary),
                        std::move(triggers), SkillInstallSource::Daemon, QString(), userFacing};
}

} // namespace

namespace SkillInstaller {

const QList<ManagedSkill> &managedSkills()
{
    static const QList<ManagedSkill> catalogue{
        daemonSkill("vorlix-ports", "Local Servers Ports", "Manage the port allowlist for Vorlix's Local Servers feature.",
                    true,
                    {QStringLiteral("port it to my mobile"), QStringLiteral("preview this on my phone"),
                     QStringLiteral("/vorlix-ports add 3000 \"Next.js\"")}),
        daemonSkill("agent-ask", "agent-ask",
                    "The agent asks you a structured question \u2014 single-select, multi-select, or free-text \u2014 "
                    "via a native iOS popup.",
                    true),
        daemonSkill("lantern-await", "lantern-await",
                    "The agent pauses and waits for your answer or approval, emitting a tmux awaiting marker that Vorlix "
                    "surfaces as a notification on your phone.",
                    true),
        daemonSkill("send-file", "send-file",
                    "The agent sends a small file (<3 MB) from your computer to the Vorlix iOS app.", true),
        daemonSkill("task-board", "task-board",
                    "Reads and drives your Manager Task Board from a crew pane \u2014 lists routed work, splits a complex "
                    "item, and reports results back to the board.",
                    true),
        daemonSkill("zadi-roride", "zadi-roride",
                    "Crew pane state tracking \u2014 agents signal needs-you or done so Vorlix shows agent-team status "
                    "on your phone.",
                    false),
        daemonSkill("crew-extend", "crew-extend",
                    "Manager-only \u2014 grows the crew by adding worker panes of a chosen agent kind.", false),
        daemonSkill("vorlix-self-update", "vorlix-self-update",
                    "Updates the Vorlix app and daemon to the latest stable release.", false),
    };
    return catalogue;
}

QString skillPath(const QString &id, const std::optional<QString> &base)
{
    return resolvedBase(base) + QStringLiteral("/.claude/skills/") + id;
}

bool isSkillInstalled(const QString &id, const std::optional<QString> &base)
{
    const QFileInfo info(skillPath(id, base) + QStringLiteral("/SKILL.md"));
    // exists() follows a link and is false when its target is missing; isSymLink() makes such a
    // link count as installed.
    return info.exists() || info.isSymLink();
}

bool isDaemonSkillInstalled(const QString &id, const std::optional<QString> &base)
{
    return isSkillInstalled(id, base);
}

std::optional<int64_t> installedVersion(const QString &id, const std::optional<QString> &base)
{
    const std::optional<QString> text = readText(skillPath(id, base) + QStringLiteral("/.vorlix-skill-version"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern fixes the form and toLongLong the range: 99999999999999999999 passes the first
    // and fails the second, giving nothing rather than a clipped number.
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

void installBundledSkills(const std::optional<QString> &base, const QList<ManagedSkill> &skills)
{
    for (const ManagedSkill &skill : skills) {
        if (skill.installedBy == SkillInstallSource::App)
            installSkill(skill, resolvedBase(base), false);
    }
}

void reinstall(const QString &id, const std::optional<QString> &base, const QList<ManagedSkill> &skills)
{
    for (const ManagedSkill &skill : skills) {
        // Both conditions must hold, so a daemon entry with the same id is passed over and the
        // search goes on; the first app entry ends it.
        if (skill.id != id || skill.installedBy != SkillInstallSource::App)
            continue;
        if (!DesktopIsolation::permits(DesktopIsolation::HostAction::skillInstall))
            return;
        installSkill(skill, resolvedBase(base), true);
        return;
    }
}

QString daemonBinaryPath()
{
    const QString env = qEnvironmentVariable("VORLIX_HOME");
    // A variable that is set but empty counts as unset. It moves only the primary path; the legacy
    // one stays under the home directory.
    const QString root = env.isEmpty() ? QDir::homePath() + QStringLiteral("/.vorlix") : env;
    const QString primary = root + QStringLiteral("/bin/vorlix");
    if (QFileInfo::exists(primary))
        return primary;
    const QString legacy = QDir::homePath() + QStringLiteral("/.mossy-lantern/bin/mossy-lantern");
    if (QFileInfo::exists(legacy))
        return legacy;
    return primary;
}

SkillSyncOutcome syncDaemonSkillsDetailed(ProcessRunner &runner, std::chrono::milliseconds timeLimit)
{
    // The tool writes skill folders into the user's home: not from an isolated instance.
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::skillInstall))
        return SkillSyncOutcome::refused();
    const QString path = daemonBinaryPath();
    // Only existence is tested: a file that cannot be executed gets through and comes back as
    // FailedToStart.
    if (!QFileInfo::exists(path))
        return SkillSyncOutcome::daemonMissing(path);
    ProcessRequest request;
    request.program = path;
    request.arguments = {QStringLiteral("skills"), QStringLiteral("sync")};
    request.timeout = timeLimit;
    const ProcessResult result = runner.run(request);
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when the runner gains an outcome.
    switch (result.outcome) {
    case ProcessResult::Outcome::FailedToStart: return SkillSyncOutcome::launchFailed(result.errorText);
    case ProcessResult::Outcome::TimedOut: return SkillSyncOutcome::timedOut();
    case ProcessResult::Outcome::Crashed: return SkillSyncOutcome::nonZeroExit(result.exitCode);
    case ProcessResult::Outcome::WentSilent:
    case ProcessResult::Outcome::OutputTooLarge:
    case ProcessResult::Outcome::LineTooLong:
    case ProcessResult::Outcome::Stopped: return SkillSyncOutcome::launchFailed(result.errorText);
    case ProcessResult::Outcome::Exited: break;
    }
    return result.exitCode == 0 ? SkillSyncOutcome::success() : SkillSyncOutcome::nonZeroExit(result.exitCode);
}

bool syncDaemonSkills(ProcessRunner &runner)
{
    // A refusal, a missing tool and a failed run all become false; a caller that must tell them
    // apart needs the detailed form.
    return syncDaemonSkillsDetailed(runner).kind == SkillSyncOutcome::Kind::Success;
}

} // namespace SkillInstaller
