/*
 * Holds the values of the create-group form, emitting a change signal only when a setter alters
 * one, and passes them to the manager on create().
 */
#include "CrewGroupDraft.h"

#include "CrewControlManager.h"

#include <Routing/RoutingPages.h>
#include <TerminalViewerCore/PaneAgentKind.h>

void CrewGroupDraft::setManager(CrewControlManager *manager)
{
    m_manager = manager;
}

void CrewGroupDraft::setCount(int count)
{
    // Rounds down to an even number, then clamps: 7 becomes 6, 9 becomes 8, and 1 becomes 0 and
    // then 2.
    count = std::clamp(count - count % 2, 2, 8);
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT formChanged();
}

void CrewGroupDraft::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT formChanged();
}

QStringList CrewGroupDraft::kindOptions()
{
    // The routing catalogue's kinds, in the order panes name them.
    const QStringList routed = RoutingPages::agentKinds();
    QStringList options;
    // Walks the enumerators by value up to Unknown, so a kind numbered after it would not be
    // offered.
    for (int i = 0; i <= int(PaneAgentKind::Unknown); ++i) {
        const QString raw = PaneAgentKinds::rawValue(PaneAgentKind(i));
        if (routed.contains(raw))
            options << raw;
    }
    return options;
}

void CrewGroupDraft::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT formChanged();
}

void CrewGroupDraft::open()
{
    if (m_shown)
        return;
    m_shown = true;
    Q_EMIT shownChanged();
}

void CrewGroupDraft::close()
{
    m_shown = false;
    if (m_manager)
        m_manager->setGroupSpawnState(CrewSpawnState::idle());
    Q_EMIT shownChanged();
}

void CrewGroupDraft::create()
{
    // A blank name is sent as an empty string, not as nullopt.
    if (m_manager)
        m_manager->spawnAgentGroup(m_count, m_kind, m_name);
}
