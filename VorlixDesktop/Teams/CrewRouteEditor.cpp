/*
 * Holds the text of one open route form and passes it to the manager on submit. An empty routing
 * team id means that no editor is open, and a single signal covers every property, canRoute
 * included.
 */
#include "CrewRouteEditor.h"

#include "CrewControlManager.h"

#include <TerminalViewerCore/TextRules.h>

CrewRouteEditor::CrewRouteEditor(QObject *parent) : QObject(parent) {}

void CrewRouteEditor::setManager(CrewControlManager *manager)
{
    m_manager = manager;
}

void CrewRouteEditor::openRoute(const QString &crewId)
{
    m_routingCrewId = crewId;
    m_routeTaskId.clear();
    m_routeBrief.clear();
    Q_EMIT routeChanged();
}

// The typed text stays until openRoute clears it for the next team.
void CrewRouteEditor::cancelRoute()
{
    m_routingCrewId.clear();
    Q_EMIT routeChanged();
}

void CrewRouteEditor::setRouteTaskId(const QString &text)
{
    if (text == m_routeTaskId)
        return;
    m_routeTaskId = text;
    Q_EMIT routeChanged();
}

void CrewRouteEditor::setRouteBrief(const QString &text)
{
    if (text == m_routeBrief)
        return;
    m_routeBrief = text;
    Q_EMIT routeChanged();
}

bool CrewRouteEditor::canRoute() const
{
    // Spaces and tabs only: a line break alone passes here and is refused by the manager.
    return !TextRules::trimmedWhiteSpace(m_routeTaskId).isEmpty();
}

void CrewRouteEditor::submitRoute()
{
    if (!m_manager || m_routingCrewId.isEmpty() || !canRoute())
        return;
    // The fields are cleared after this call whatever becomes of the task, since its result is not
    // awaited here.
    m_manager->route(m_routingCrewId, m_routeTaskId, m_routeBrief);
    m_routingCrewId.clear();
    m_routeTaskId.clear();
    m_routeBrief.clear();
    Q_EMIT routeChanged();
}
