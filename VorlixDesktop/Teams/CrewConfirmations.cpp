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

void CrewConfirmations::mutationInFlightChanged()
{
    // A change that ended well closes the rename dialogs.
    if (!m_manager->mutationInFlight() && m_manager->mutationSucceeded()) {
        m_pendingGroupRename.reset();
        m_pendingTeamRename.reset();
    }
    Q_EMIT dialogsChanged();
}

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
    if (entry->isAgentGroup)
        m_pendingGroupClose = entry;
    else
        m_pendingRemove = entry;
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

QList<CrewInfo> CrewConfirmations::pendingRemoval() const
{
    const std::optional<CrewInfo> subject = current(m_pendingRemove);
    if (!subject)
        return {};
    return CrewPageRules::teamsRemovedWith(*subject, m_manager ? m_manager->crews() : QList<CrewInfo>{});
}

QString CrewConfirmations::removeTitle() const
{
    return CrewPageRules::removalTitle(pendingRemoval());
}

QString CrewConfirmations::removeMessage() const
{
    return CrewPageRules::removalMessage(pendingRemoval());
}

bool CrewConfirmations::canConfirmRemove() const
{
    return m_manager && !m_manager->removingCrewId();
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
    if (!canConfirmRemove())
        return;
    const std::optional<CrewInfo> subject = current(m_pendingRemove);
    m_pendingRemove.reset();
    if (subject && m_manager)
        m_manager->remove(subject->crewId, subject->project);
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
    m_pendingRemove.reset();
    m_pendingGroupClose.reset();
    m_pendingGroupRename.reset();
    m_pendingTeamRename.reset();
    Q_EMIT dialogsChanged();
}
