#pragma once

#include "ManagedSkill.h"
#include "SkillSyncOutcome.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class ProcessRunner;

// The managed skills: the catalogue, where a skill lives ("<base>/.claude/
// skills/<id>/SKILL.md", base being the user's home directory unless given),
// whether it is installed and at which recorded version
// (".vorlix-skill-version"), the install of the skills the app writes
// itself (through TrackedMutation, so the uninstall finds them), and the
// sync that has the daemon's tool ("skills sync") install the others.
// Everything is synchronous and reads the file system when called.
namespace SkillInstaller {

// The shipped catalogue, in its order: every entry installed by the daemon.
const QList<ManagedSkill> &managedSkills();

QString skillPath(const QString &id, const std::optional<QString> &base = std::nullopt);
// Whether "SKILL.md" exists in the skill's folder (anything at that path counts).
bool isSkillInstalled(const QString &id, const std::optional<QString> &base = std::nullopt);
bool isDaemonSkillInstalled(const QString &id, const std::optional<QString> &base = std::nullopt);
// The version the app last wrote: the file's text trimmed, as a signed 64-bit
// decimal ("+1" reads as 1; "1.0", "0x1", "" and "one" as nothing).
std::optional<int64_t> installedVersion(const QString &id, const std::optional<QString> &base = std::nullopt);

// Installs, without force and in list order, every skill of the list the app
// installs; a failure is written to standard error and the loop goes on.
void installBundledSkills(const std::optional<QString> &base, const QList<ManagedSkill> &skills);
// Installs the app-installed skill with this id again, with force; nothing for
// another id (a skill the daemon installs included) or in an isolated instance.
void reinstall(const QString &id, const std::optional<QString> &base, const QList<ManagedSkill> &skills);

// "$VORLIX_HOME/bin/vorlix" (else "~/.vorlix/bin/vorlix") when anything is
// there, else the legacy "~/.mossy-lantern/bin/mossy-lantern" when anything
// is there, else the first path.
QString daemonBinaryPath();

inline constexpr std::chrono::seconds kSyncTimeLimit{120};
// Runs the tool once with "skills" and "sync" in the app's own environment,
// its output drained and discarded, ended after the time limit; refused in an
// isolated instance. Blocks the calling thread: run it off the main thread.
SkillSyncOutcome syncDaemonSkillsDetailed(ProcessRunner &runner,
                                          std::chrono::milliseconds timeLimit = kSyncTimeLimit);
bool syncDaemonSkills(ProcessRunner &runner);

} // namespace SkillInstaller
