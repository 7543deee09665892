/*
 * Compares the skills the installer knows with what is on disk, publishes the outcome as cards and
 * footer text, and passes install and sync requests on. refresh() rebuilds the cards together with
 * the daemon, folder and internal-install values, and emits stateChanged only when one of those
 * values or the missing count moved. runSync() runs the tool on a worker thread, then comes back
 * to refresh the cards and show the result. The idle footer counts from the cards, whereas a sync
 * is judged from the files alone.
 */
#include "SkillsStore.h"

#include <Foundation/LanguageManager.h>
#include <Platform/FileOpener.h>
#include <Platform/FileRevealer.h>
#include <Platform/ProcessRunner.h>
#include <SkillInstallerCore/SkillInstaller.h>

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace {

QList<ManagedSkill> visibleSkills()
{
    QList<ManagedSkill> skills;
    for (const ManagedSkill &skill : SkillInstaller::managedSkills())
        if (skill.userFacing)
            skills.append(skill);
    return skills;
}

} // namespace

// The cards are filled once here, so readers have values before the page is first shown; the timer
// starts only in setShown().
SkillsStore::SkillsStore(Dependencies dependencies, QObject *parent) : QObject(parent), m_deps(std::move(dependencies))
{
    m_refresh.setInterval(m_deps.timing.refreshInterval);
    connect(&m_refresh, &QTimer::timeout, this, &SkillsStore::refresh);
    // statusText() is built on request in the current language, so a language change has to
    // announce the state again for bindings to re-read it.
    LanguageManager::follow(this, &SkillsStore::stateChanged);
    refresh();
}

void SkillsStore::setShown(bool shown)
{
    // The timer's running state is also the shown flag, so a repeated call with the same value
    // neither restarts the interval nor signals.
    if (shown == m_refresh.isActive())
        return;
    if (shown) {
        refresh();
        m_refresh.start();
    } else {
        m_refresh.stop();
    }
    Q_EMIT shownChanged();
}

QString SkillsStore::skillsFolder() const
{
    return (m_deps.base ? *m_deps.base : QDir::homePath()) + QStringLiteral("/.claude/skills");
}

void SkillsStore::refresh()
{
    // A preview value wins over the file check. syncAll() goes by the flag stored below, so a
    // preview also decides whether a sync may start.
    const bool daemon = m_deps.previewDaemonAvailable.value_or(QFileInfo::exists(SkillInstaller::daemonBinaryPath()));
    QList<SkillCardListModel::Card> cards;
    for (const ManagedSkill &skill : visibleSkills()) {
        const auto preview = m_deps.previewStates.constFind(skill.id);
        cards.append({skill, preview != m_deps.previewStates.constEnd() ? *preview
                                                                         : SkillCardListModel::liveState(skill, m_deps.base)});
    }
    // Counted before the update because missingCount() reads the cards. With two cards missing and
    // one installed since, this holds 2 against 1 afterwards, and that alone triggers the signal
    // below.
    const int missingBefore = missingCount();
    m_cards.update(cards, daemon);
    const bool folder = QFileInfo(skillsFolder()).isDir();
    int internalInstalled = 0;
    for (const ManagedSkill &skill : SkillInstaller::managedSkills())
        if (!skill.userFacing && SkillInstaller::isSkillInstalled(skill.id, m_deps.base))
            ++internalInstalled;
    if (daemon != m_daemonAvailable || folder != m_folderExists || missingBefore != missingCount()
        || internalInstalled != m_internalInstalled) {
        m_daemonAvailable = daemon;
        m_folderExists = folder;
        m_internalInstalled = internalInstalled;
        Q_EMIT stateChanged();
    }
}

int SkillsStore::visibleCount() const { return int(visibleSkills().size()); }

int SkillsStore::internalCount() const { return m_internalInstalled; }

int SkillsStore::missingCount() const
{
    int missing = 0;
    for (const SkillCardListModel::Card &card : m_cards.cards())
        if (card.state == SkillCardListModel::InstallState::NotInstalled)
            ++missing;
    return missing;
}

// Unlike missingCount() this ignores the cards, and with them any preview state, so a sync is
// judged by what is on disk.
int SkillsStore::liveMissingCount() const
{
    int missing = 0;
    for (const ManagedSkill &skill : visibleSkills())
        if (!SkillInstaller::isSkillInstalled(skill.id, m_deps.base))
            ++missing;
    return missing;
}

QString SkillsStore::statusText() const
{
    // A result wins over the counts. statusWarns() switches on the same value, so a new Feedback
    // value needs a decision in both: without one it would show the summary here and warn there.
    switch (m_feedback) {
    case Feedback::SyncedButStillMissing:
        return LanguageManager::text(QStringLiteral("Synced, but %1$d of %2$d skills are still missing here."),
                                     {m_feedbackMissing, m_feedbackTotal});
    case Feedback::SyncedAll: return LanguageManager::text(QStringLiteral("Skills synced."));
    case Feedback::NonZeroExit:
        return LanguageManager::text(QStringLiteral("Sync failed (exit %1$d) — see the daemon log."), {m_feedbackCode});
    case Feedback::DaemonMissing: return LanguageManager::text(QStringLiteral("Sync failed — Vorlix daemon not found."));
    case Feedback::LaunchFailed:
        return LanguageManager::text(QStringLiteral("Sync failed — could not launch the Vorlix daemon."));
    case Feedback::TimedOut: return LanguageManager::text(QStringLiteral("routing.skills.sync_timed_out"));
    case Feedback::Refused: return LanguageManager::text(QStringLiteral("routing.skills.sync_isolated"));
    case Feedback::None: break;
    }
    if (m_syncInFlight)
        return LanguageManager::text(QStringLiteral("Syncing skills\u2026"));
    const int missing = missingCount();
    if (missing < 1)
        return LanguageManager::text(QStringLiteral("All %1$d skills installed."), {visibleCount()});
    return LanguageManager::text(QStringLiteral("%1$d of %2$d skills not installed yet."), {missing, visibleCount()});
}

bool SkillsStore::statusWarns() const
{
    switch (m_feedback) {
    case Feedback::SyncedButStillMissing:
    case Feedback::SyncedAll: return false;
    case Feedback::None: return !m_syncInFlight && missingCount() >= 1;
    default: return true;
    }
}

void SkillsStore::syncAll()
{
    // runSync() raises the flag before its first wait, so a second click already finds it set.
    if (m_syncInFlight || !m_daemonAvailable)
        return;
    runSync();
}

QCoro::Task<> SkillsStore::runSync()
{
    // The store may be deleted during either wait; the pointer then reads null and the coroutine
    // ends without touching its members.
    QPointer<SkillsStore> self(this);
    m_feedback = Feedback::None;
    m_syncInFlight = true;
    Q_EMIT stateChanged();
    const int total = visibleCount();
    // The worker gets the runner's address, not the store, so it can finish after the store is
    // gone; the runner itself must outlive the task.
    ProcessRunner *runner = &m_deps.runner;
    const SkillSyncOutcome outcome =
        co_await QtConcurrent::run([runner] { return SkillInstaller::syncDaemonSkillsDetailed(*runner); });
    if (!self)
        co_return;
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(self->m_deps.timing.resultDelay);
    co_await qCoro(delay).waitForTimeout();
    if (!self)
        co_return;
    // Counted after the delay, so files that appear during it still count as installed.
    const int missing = self->liveMissingCount();
    Feedback feedback = Feedback::SyncedAll;
    switch (outcome.kind) {
    case SkillSyncOutcome::Kind::Success:
        feedback = missing == 0 ? Feedback::SyncedAll : Feedback::SyncedButStillMissing;
        break;
    case SkillSyncOutcome::Kind::NonZeroExit: feedback = Feedback::NonZeroExit; break;
    case SkillSyncOutcome::Kind::DaemonMissing: feedback = Feedback::DaemonMissing; break;
    case SkillSyncOutcome::Kind::LaunchFailed: feedback = Feedback::LaunchFailed; break;
    case SkillSyncOutcome::Kind::TimedOut: feedback = Feedback::TimedOut; break;
    case SkillSyncOutcome::Kind::Refused: feedback = Feedback::Refused; break;
    }
    // No signal here: showFeedback() emits one once the result is set, and that covers this flag
    // too.
    self->m_syncInFlight = false;
    self->refresh();
    self->showFeedback(feedback, missing, total, outcome.code);
    Q_EMIT self->syncFinished();
}

void SkillsStore::showFeedback(Feedback feedback, int missing, int total, int code)
{
    m_feedback = feedback;
    m_feedbackMissing = missing;
    m_feedbackTotal = total;
    m_feedbackCode = code;
    // Each result takes a new number and its timer remembers it. If result 1 is still held when
    // result 2 arrives, timer 1 finds 2 and leaves the newer text alone.
    const quint64 generation = ++m_feedbackGeneration;
    Q_EMIT stateChanged();
    // Cleared after its hold, unless a newer result replaced it meanwhile.
    QTimer::singleShot(m_deps.timing.feedbackHold, this, [this, generation] {
        if (generation != m_feedbackGeneration)
            return;
        m_feedback = Feedback::None;
        Q_EMIT stateChanged();
    });
}

void SkillsStore::installSkill(const QString &id)
{
    for (const ManagedSkill &skill : SkillInstaller::managedSkills()) {
        if (skill.id != id)
            continue;
        // A daemon skill is not installed singly: its button syncs everything, and does nothing
        // while a sync runs or the daemon is absent.
        if (skill.installedBy == SkillInstallSource::Daemon) {
            syncAll();
        } else {
            SkillInstaller::reinstall(id, m_deps.base, SkillInstaller::managedSkills());
            refresh();
        }
        return;
    }
}

void SkillsStore::revealSkill(const QString &id)
{
    const QString skillFile = SkillInstaller::skillPath(id, m_deps.base) + QStringLiteral("/SKILL.md");
    if (SkillInstaller::isSkillInstalled(id, m_deps.base))
        m_deps.fileRevealer.reveal(skillFile);
    else
        openSkillsFolder();
}

void SkillsStore::openSkillsFolder()
{
    // A folder that is not there opens nothing.
    if (QFileInfo(skillsFolder()).isDir())
        m_deps.fileOpener.open(skillsFolder());
}
