/*
 * Drives the confirmation dialogs for removing teams, closing a group and renaming either, on top
 * of a CrewControlManager. An ask call stores a copy of the roster entry, and that stored copy is
 * what makes its dialog count as open; confirming passes the entry to the manager, dismissing
 * drops it. A removal first goes through a fresh roster read. QML re-reads everything through the
 * one signal dialogsChanged, so a change of state must end by emitting it.
 */
#include "CrewConfirmations.h"

#include "CrewControlManager.h"
#include "CrewPageRules.h"
#include "CrewRules.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/OutsideName.h>

CrewConfirmations::CrewConfirmations(QObject *parent) : QObject(parent) {}

void CrewConfirmations::setManager(CrewControlManager *manager)
{
    if (manager == m_manager)
        return;
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (m_manager) {
        connect(m_manager, &CrewControlManager::crewsChanged, this, &CrewConfirmations::dialogsChanged);
        connect(m_manager, &CrewControlManager::mutationInFlightChanged, this, &CrewConfirmations::mutationInFlightChanged);
        connect(m_manager, &CrewControlManager::removingCrewIdChanged, this, &CrewConfirmations::dialogsChanged);
    }
    Q_EMIT dialogsChanged();
}

// Runs when a change starts and again when it ends. The manager raises its success flag before it
// drops the in-flight flag, so the result can already be read here.
void CrewConfirmations::mutationInFlightChanged()
{
    // A change that ended well closes the rename dialogs.
    if (!m_manager->mutationInFlight() && m_manager->mutationSucceeded()) {
        m_pendingGroupRename.reset();
        m_pendingTeamRename.reset();
    }
    Q_EMIT dialogsChanged();
}

// Prefers the roster's present entry over the stored copy, and falls back to the copy when the
// entry has gone. The result is therefore empty only when `pending` is, which confirmRename relies
// on when it dereferences it.
std::optional<CrewInfo> CrewConfirmations::current(const std::optional<CrewInfo> &pending) const
{
    if (!pending)
        return std::nullopt;
    if (m_manager) {
        if (auto fresh = m_manager->entry(pending->crewId))
            return fresh;
    }
    return pending;
}

void CrewConfirmations::askRemove(const QString &crewId)
{
    const std::optional<CrewInfo> entry = m_manager ? m_manager->entry(crewId) : std::nullopt;
    if (!entry)
        return;
    if (entry->isAgentGroup) {
        m_pendingGroupClose = entry;
    } else {
        m_pendingRemove = entry;
        m_removalShown = CrewPageRules::teamsRemovedWith(*entry, m_manager->crews());
        m_removalChanged = false;
    }
    Q_EMIT dialogsChanged();
}

void CrewConfirmations::askRename(const QString &crewId)
{
    const std::optional<CrewInfo> entry = m_manager ? m_manager->entry(crewId) : std::nullopt;
    if (!entry)
        return;
    m_renameText = entry->shownName();
    if (entry->isAgentGroup)
        m_pendingGroupRename = entry;
    else
        m_pendingTeamRename = entry;
    Q_EMIT dialogsChanged();
}

QString CrewConfirmations::removeTitle() const
{
    return m_pendingRemove ? CrewPageRules::removalTitle(m_removalShown) : QString();
}

QString CrewConfirmations::removeMessage() const
{
    if (!m_pendingRemove)
        return {};
    const QString message = CrewPageRules::removalMessage(m_removalShown);
    return m_removalChanged ? LanguageManager::text(QStringLiteral("crew.remove.changed")) + QStringLiteral("\n\n") + message
                            : message;
}

// With three teams shown the button carries the count 3; with one, or with no removal open, it has
// the single-team wording.
QString CrewConfirmations::removeConfirmText() const
{
    return m_removalShown.size() > 1
        ? LanguageManager::text(QStringLiteral("crew.remove.confirm_many"), {int(m_removalShown.size())})
        : LanguageManager::text(QStringLiteral("macos.crew_control_view.remove_agent_team"));
}

bool CrewConfirmations::canConfirmRemove() const
{
    return m_manager && !m_manager->removingCrewId() && !m_checkingRemoval;
}

bool CrewConfirmations::canConfirmGroupClose() const
{
    return m_manager && !m_manager->mutationInFlight();
}

QString CrewConfirmations::groupCloseName() const
{
    return m_pendingGroupClose ? OutsideName::display(m_pendingGroupClose->shownName()) : QString();
}

QString CrewConfirmations::renaming() const
{
    if (m_pendingGroupRename)
        return QStringLiteral("group");
    if (m_pendingTeamRename)
        return QStringLiteral("team");
    return {};
}

void CrewConfirmations::setRenameText(const QString &text)
{
    if (text == m_renameText)
        return;
    m_renameText = text;
    Q_EMIT dialogsChanged();
}

QString CrewConfirmations::renameMessage() const
{
    const std::optional<QString> problem = CrewRules::windowNameError(m_renameText);
    return LanguageManager::text(problem.value_or(QStringLiteral("window.name.help")));
}

bool CrewConfirmations::canSaveRename() const
{
    return !CrewRules::windowNameError(m_renameText) && m_manager && !m_manager->mutationInFlight();
}

void CrewConfirmations::confirmRemove()
{
    if (!canConfirmRemove() || !m_pendingRemove)
        return;
    checkThenRemove(m_pendingRemove->crewId);
}

// `crewId` is taken by value because the coroutine can outlive the caller's string, and `self`
// tells after a wait whether this object still exists.
QCoro::Task<> CrewConfirmations::checkThenRemove(QString crewId)
{
    QPointer<CrewConfirmations> self(this);
    m_checkingRemoval = true;
    Q_EMIT dialogsChanged();
    // A read that a newer one overtook (the page's refresh) is read again.
    bool read = false;
    // loadRoster gives false when a newer load overtook it and also when it failed. Only an
    // overtaken read is worth repeating, so a failed load state ends the loop, and after three
    // overtaken reads it gives up.
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        read = co_await m_manager->loadRoster();
        if (!self)
            co_return;
        if (!m_manager || m_manager->loadState().isFailed())
            break;
    }
    m_checkingRemoval = false;
    // Dismissed meanwhile, or the roster could not be read (the page says so):
    // nothing is removed on a guess.
    if (!read || !m_manager || !m_pendingRemove || m_pendingRemove->crewId != crewId) {
        Q_EMIT dialogsChanged();
        co_return;
    }
    const std::optional<CrewInfo> subject = m_manager->entry(crewId);
    const QList<CrewInfo> going = subject ? CrewPageRules::teamsRemovedWith(*subject, m_manager->crews()) : QList<CrewInfo>();
    if (going.isEmpty()) {
        // The team went meanwhile: there is nothing left to remove.
        m_pendingRemove.reset();
        m_removalShown.clear();
    } else if (!CrewPageRules::sameRemoval(going, m_removalShown)) {
        // Say the dialog named A and B and the roster now has A, B and C: the dialog stays open,
        // names all three and needs a second confirmation.
        m_pendingRemove = subject;
        m_removalShown = going;
        m_removalChanged = true;
    } else {
        // Closed before the command goes out, since remove() can change removingCrewId and so make
        // the dialogs be read again while it runs.
        m_pendingRemove.reset();
        m_removalShown.clear();
        m_manager->remove(subject->crewId, subject->project);
    }
    Q_EMIT dialogsChanged();
}

void CrewConfirmations::confirmGroupClose()
{
    if (!canConfirmGroupClose())
        return;
    const std::optional<CrewInfo> group = current(m_pendingGroupClose);
    m_pendingGroupClose.reset();
    if (group && m_manager)
        m_manager->closeAgentGroup(*group);
    Q_EMIT dialogsChanged();
}

void CrewConfirmations::confirmRename()
{
    if (!canSaveRename())
        return;
    // current() returns a copy, so the entry handed over stays valid even if
    // mutationInFlightChanged resets the pending one during the call.
    if (m_pendingGroupRename)
        m_manager->renameAgentGroup(*current(m_pendingGroupRename), m_renameText);
    else if (m_pendingTeamRename)
        m_manager->renameTeam(*current(m_pendingTeamRename), m_renameText);
    m_pendingGroupRename.reset();
    m_pendingTeamRename.reset();
    Q_EMIT dialogsChanged();
}

void CrewConfirmations::dismissDialogs()
{
    // A removal still reading the roster finds m_pendingRemove empty afterwards and removes
    // nothing. The rename text may stay, as askRename overwrites it.
    m_pendingRemove.reset();
    m_removalShown.clear();
    m_removalChanged = false;
    m_pendingGroupClose.reset();
    m_pendingGroupRename.reset();
    m_pendingTeamRename.reset();
    Q_EMIT dialogsChanged();
}
