#include "CrewControlPage.h"

#include "CrewCardListModel.h"
#include "CrewControlManager.h"
#include "CrewPageRules.h"
#include "CrewRules.h"

#include <Foundation/LanguageManager.h>
#include <Routing/AgentModelCatalog.h>
#include <Routing/RoutingPages.h>
#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/TextRules.h>

#include <limits>

namespace {

QString densityName(CrewPageRules::Density density)
{
    switch (density) {
    case CrewPageRules::Density::Wide: return QStringLiteral("wide");
    case CrewPageRules::Density::Medium: return QStringLiteral("medium");
    case CrewPageRules::Density::Narrow: return QStringLiteral("narrow");
    case CrewPageRules::Density::Minimal: return QStringLiteral("minimal");
    }
    return {};
}

PaneAgentKind kindOf(const QString &raw)
{
    return PaneAgentKinds::fromRaw(raw).value_or(PaneAgentKind::Unknown);
}

// The kind's label, or its raw name capitalised where it has none.
QString kindLabel(const QString &raw)
{
    if (const auto label = PaneAgentKinds::displayLabel(kindOf(raw)))
        return *label;
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

} // namespace

CrewControlPage::CrewControlPage(QObject *parent)
    : QObject(parent),
      m_teams(new CrewCardListModel(this)),
      m_groups(new CrewCardListModel(this)),
      m_rosterContentWidth(std::numeric_limits<double>::infinity()),
      m_agentKindOptions(RoutingPages::agentKinds())
{
}

void CrewControlPage::setManager(CrewControlManager *manager)
{
    if (manager == m_manager)
        return;
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    m_routeEditor.setManager(manager);
    m_confirmations.setManager(manager);
    if (m_manager) {
        connect(m_manager, &CrewControlManager::crewsChanged, this, &CrewControlPage::rebuild);
        connect(m_manager, &CrewControlManager::spawnStateChanged, this, [this] {
            Q_EMIT showSpawnFormChanged();
            Q_EMIT formChanged();
        });
    }
    rebuild();
    Q_EMIT managerChanged();
}


void CrewControlPage::rebuild()
{
    const QList<CrewInfo> crews = m_manager ? m_manager->crews() : QList<CrewInfo>();
    const QList<CrewInfo> listed = CrewPageRules::listed(crews, m_searchText);
    QList<CrewInfo> teams;
    QList<CrewInfo> groups;
    QSet<QString> expanded;
    for (const CrewInfo &entry : listed) {
        (entry.isAgentGroup ? groups : teams).append(entry);
        if (CrewPageRules::isExpanded(entry.crewId, m_manuallyCollapsed, m_manuallyExpanded, crews.size()))
            expanded.insert(entry.crewId);
    }
    m_teams->setEntries(teams, expanded);
    m_groups->setEntries(groups, expanded);
    m_listedCount = int(listed.size());
    const CrewPageRules::Summary summary = CrewPageRules::summary(crews);
    m_summary = {summary.entries, summary.agents, summary.working};
    Q_EMIT rosterChanged();
}

void CrewControlPage::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
    Q_EMIT searchTextChanged();
}

void CrewControlPage::reportColumnWidth(double width)
{
    const double inner = std::max(0.0, width - 48);
    if (!(inner > 0) || inner == m_rosterContentWidth)
        return;
    m_rosterContentWidth = inner;
    Q_EMIT rosterContentWidthChanged();
}

QString CrewControlPage::controlsLayout() const
{
    switch (CrewPageRules::controlsLayout(m_rosterContentWidth)) {
    case CrewPageRules::ControlsLayout::Full: return QStringLiteral("full");
    case CrewPageRules::ControlsLayout::Compact: return QStringLiteral("compact");
    case CrewPageRules::ControlsLayout::Bare: return QStringLiteral("bare");
    case CrewPageRules::ControlsLayout::Stacked: return QStringLiteral("stacked");
    }
    return {};
}

QString CrewControlPage::headerDensity() const
{
    return densityName(CrewPageRules::headerDensity(m_rosterContentWidth));
}

QString CrewControlPage::rowDensity() const
{
    return densityName(CrewPageRules::memberRowDensity(m_rosterContentWidth));
}

void CrewControlPage::toggleExpanded(const QString &crewId)
{
    const qsizetype rosterCount = m_manager ? m_manager->crews().size() : 0;
    if (CrewPageRules::isExpanded(crewId, m_manuallyCollapsed, m_manuallyExpanded, rosterCount)) {
        m_manuallyCollapsed.insert(crewId);
        m_manuallyExpanded.remove(crewId);
    } else {
        m_manuallyExpanded.insert(crewId);
        m_manuallyCollapsed.remove(crewId);
    }
    rebuild();
}

// --- appearance and the form's options -------------------------------------------

void CrewControlPage::appeared()
{
    if (!m_manager)
        return;
    m_manager->refresh();
    loadOptions();
}

QCoro::Task<void> CrewControlPage::loadOptions()
{
    QPointer<CrewControlPage> self(this);
    co_await loadAgentKindOptions();
    if (!self)
        co_return;
    co_await loadModelCatalog();
}

QCoro::Task<void> CrewControlPage::loadAgentKindOptions()
{
    QPointer<CrewControlPage> self(this);
    if (!m_manager)
        co_return;
    const CrewActions actions = m_manager->actions();
    const auto config = co_await actions.agentConfig();
    if (!self || !config)
        co_return;
    QStringList options;
    for (const AgentConfigEntry &entry : *config) {
        const auto kind = PaneAgentKinds::fromRaw(entry.id);
        if (!kind || *kind == PaneAgentKind::Gemini || *kind == PaneAgentKind::Shell || *kind == PaneAgentKind::Unknown)
            continue;
        options << entry.id;
    }
    if (options.isEmpty())
        co_return;
    m_agentKindOptions = options;
    if (!options.contains(m_agentKind))
        setAgentKind(options.first());
    Q_EMIT formChanged();
}

QCoro::Task<void> CrewControlPage::loadModelCatalog()
{
    QPointer<CrewControlPage> self(this);
    if (!m_manager)
        co_return;
    const auto catalog = co_await m_manager->loadModelCatalog();
    if (!self || !catalog)
        co_return;
    m_modelCatalog = catalog;
    const PaneAgentKind kind = kindOf(m_agentKind);
    const QList<AgentModelOption> options = AgentModelCatalog::options(kind, m_modelCatalog);
    if (std::none_of(options.cbegin(), options.cend(), [this](const AgentModelOption &o) { return o.value == m_model; }))
        m_model = AgentModelCatalog::defaultValue(kind);
    Q_EMIT formChanged();
}

// --- the create forms ------------------------------------------------------------------

bool CrewControlPage::showSpawnForm() const
{
    if (m_spawnFormManualOverride)
        return *m_spawnFormManualOverride;
    return m_manager && m_manager->spawnState().kind() != CrewSpawnState::Kind::Idle;
}

void CrewControlPage::setProject(const QString &project)
{
    if (project == m_project)
        return;
    m_project = project;
    Q_EMIT formChanged();
}

void CrewControlPage::setWorkerCount(int count)
{
    count = std::clamp(count, 1, 9);
    if (count == m_workerCount)
        return;
    m_workerCount = count;
    Q_EMIT formChanged();
}

QString CrewControlPage::workerCaption() const
{
    return CrewRules::crewSizeCaption(m_workerCount);
}

void CrewControlPage::setFirstTask(const QString &task)
{
    if (task == m_firstTask)
        return;
    m_firstTask = task;
    Q_EMIT formChanged();
}

void CrewControlPage::setAgentKind(const QString &kind)
{
    if (kind == m_agentKind)
        return;
    m_agentKind = kind;
    // A new kind starts from its own default model.
    m_model = AgentModelCatalog::defaultValue(kindOf(kind));
    Q_EMIT formChanged();
}

QStringList CrewControlPage::agentKindLabels() const
{
    QStringList labels;
    for (const QString &raw : m_agentKindOptions)
        labels << kindLabel(raw);
    return labels;
}

void CrewControlPage::setModel(const QString &model)
{
    if (model == m_model)
        return;
    m_model = model;
    Q_EMIT formChanged();
}

QStringList CrewControlPage::modelValues() const
{
    QStringList values;
    for (const AgentModelOption &option : AgentModelCatalog::options(kindOf(m_agentKind), m_modelCatalog))
        values << option.value;
    return values;
}

QStringList CrewControlPage::modelLabels() const
{
    QStringList labels;
    for (const AgentModelOption &option : AgentModelCatalog::options(kindOf(m_agentKind), m_modelCatalog))
        labels << option.label;
    return labels;
}

bool CrewControlPage::canCreateTeam() const
{
    const bool spawning = m_manager && m_manager->spawnState().isSpawning();
    return !spawning && !TextRules::trimmedWhiteSpaceAndNewlines(m_project).isEmpty();
}

void CrewControlPage::openSpawnForm()
{
    m_spawnFormManualOverride = true;
    Q_EMIT showSpawnFormChanged();
}

void CrewControlPage::closeSpawnForm()
{
    m_spawnFormManualOverride = false;
    Q_EMIT showSpawnFormChanged();
}

void CrewControlPage::createTeam()
{
    if (m_manager && canCreateTeam())
        m_manager->spawn(m_project, m_workerCount, m_model, m_firstTask, m_agentKind);
}

void CrewControlPage::setGroupCount(int count)
{
    count = std::clamp(count - count % 2, 2, 8);
    if (count == m_groupCount)
        return;
    m_groupCount = count;
    Q_EMIT formChanged();
}

void CrewControlPage::setGroupKind(const QString &kind)
{
    if (kind == m_groupKind)
        return;
    m_groupKind = kind;
    Q_EMIT formChanged();
}

QStringList CrewControlPage::groupKindOptions()
{
    // The routing catalogue's kinds, in the order panes name them.
    const QStringList routed = RoutingPages::agentKinds();
    QStringList options;
    for (int i = 0; i <= int(PaneAgentKind::Unknown); ++i) {
        const QString raw = PaneAgentKinds::rawValue(PaneAgentKind(i));
        if (routed.contains(raw))
            options << raw;
    }
    return options;
}

void CrewControlPage::setGroupName(const QString &name)
{
    if (name == m_groupName)
        return;
    m_groupName = name;
    Q_EMIT formChanged();
}

void CrewControlPage::openGroupForm()
{
    if (m_groupFormOpen)
        return;
    m_groupFormOpen = true;
    Q_EMIT groupFormOpenChanged();
}

void CrewControlPage::closeGroupForm()
{
    m_groupFormOpen = false;
    if (m_manager)
        m_manager->setGroupSpawnState(CrewSpawnState::idle());
    Q_EMIT groupFormOpenChanged();
}

void CrewControlPage::createGroup()
{
    if (m_manager)
        m_manager->spawnAgentGroup(m_groupCount, m_groupKind, m_groupName);
}

void CrewControlPage::addAgents(const QString &crewId)
{
    if (!m_manager)
        return;
    const std::optional<CrewInfo> entry = m_manager->entry(crewId);
    if (!entry)
        return;
    if (entry->isAgentGroup)
        m_manager->addToAgentGroup(*entry);
    else
        m_manager->addWorkers(crewId, 2);
}

// --- routing and Stop -------------------------------------------------------------------


void CrewControlPage::stop(const QString &crewId, const QString &paneId)
{
    if (m_manager)
        m_manager->stopTask(crewId, paneId);
}

