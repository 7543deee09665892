/*
 * Keeps the create-team form's fields and hands them to the manager's spawn. The form starts with
 * built-in kinds and a default model, then the two loaders replace the choices with what the
 * daemon offers and correct a selection that is no longer among them. Visibility and canCreate
 * also depend on the manager's spawn state, so its changes are passed on as this object's own
 * signals. A load that yields nothing leaves the current choices in place.
 */
#include "CrewTeamDraft.h"

#include "CrewControlManager.h"
#include "CrewRules.h"

#include <Routing/AgentModelCatalog.h>
#include <Routing/RoutingPages.h>
#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/TextRules.h>

namespace {

// A name that is not a known kind becomes Unknown, so the catalog lookups below still get a valid
// kind.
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

CrewTeamDraft::CrewTeamDraft(QObject *parent) : QObject(parent), m_agentKindOptions(RoutingPages::agentKinds()) {}

void CrewTeamDraft::setManager(CrewControlManager *manager)
{
    if (manager == m_manager)
        return;
    // Without this, a replaced manager that is still alive would go on triggering this form's
    // signals.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (m_manager) {
        // `shown` and `canCreate` both read the spawn state, and they notify through different
        // signals.
        connect(m_manager, &CrewControlManager::spawnStateChanged, this, [this] {
            Q_EMIT shownChanged();
            Q_EMIT formChanged();
        });
    }
}

bool CrewTeamDraft::shown() const
{
    // The user's choice outranks the spawn state: after close() the form stays hidden even while a
    // team is being made, until open() is called.
    if (m_manualOverride)
        return *m_manualOverride;
    return m_manager && m_manager->spawnState().kind() != CrewSpawnState::Kind::Idle;
}

QCoro::Task<void> CrewTeamDraft::loadOptions()
{
    // The form can be destroyed while a load is suspended, so the guard lives in the coroutine
    // frame and is checked before members are touched again.
    QPointer<CrewTeamDraft> self(this);
    // Kinds come first because this step may switch the kind, and the model check in the next one
    // depends on it.
    co_await loadAgentKindOptions();
    if (!self)
        co_return;
    co_await loadModelCatalog();
}

QCoro::Task<void> CrewTeamDraft::loadAgentKindOptions()
{
    QPointer<CrewTeamDraft> self(this);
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
    // Stored before setAgentKind, which emits formChanged, so that listeners already see the new
    // list.
    m_agentKindOptions = options;
    // A kind still on offer keeps its chosen model; otherwise the first offered kind is taken and
    // the model reset to its default.
    if (!options.contains(m_agentKind))
        setAgentKind(options.first());
    Q_EMIT formChanged();
}

QCoro::Task<void> CrewTeamDraft::loadModelCatalog()
{
    QPointer<CrewTeamDraft> self(this);
    if (!m_manager)
        co_return;
    const auto catalog = co_await m_manager->loadModelCatalog();
    if (!self || !catalog)
        co_return;
    m_modelCatalog = catalog;
    const PaneAgentKind kind = kindOf(m_agentKind);
    const QList<AgentModelOption> options = AgentModelCatalog::options(kind, m_modelCatalog);
    // A model the catalog still lists is kept. The field is set directly, so the one signal below
    // announces both the new list and the model.
    if (std::none_of(options.cbegin(), options.cend(), [this](const AgentModelOption &o) { return o.value == m_model; }))
        m_model = AgentModelCatalog::defaultValue(kind);
    Q_EMIT formChanged();
}

void CrewTeamDraft::setProject(const QString &project)
{
    if (project == m_project)
        return;
    m_project = project;
    Q_EMIT formChanged();
}

void CrewTeamDraft::setWorkerCount(int count)
{
    // Clamped before the comparison, so asking for 12 when the count is already 9 changes nothing
    // and emits nothing.
    count = std::clamp(count, 1, 9);
    if (count == m_workerCount)
        return;
    m_workerCount = count;
    Q_EMIT formChanged();
}

QString CrewTeamDraft::workerCaptionKey() const
{
    return CrewRules::crewSizeCaptionKey(m_workerCount);
}

void CrewTeamDraft::setFirstTask(const QString &task)
{
    if (task == m_firstTask)
        return;
    m_firstTask = task;
    Q_EMIT formChanged();
}

void CrewTeamDraft::setAgentKind(const QString &kind)
{
    if (kind == m_agentKind)
        return;
    m_agentKind = kind;
    // A new kind starts from its own default model.
    m_model = AgentModelCatalog::defaultValue(kindOf(kind));
    Q_EMIT formChanged();
}

QStringList CrewTeamDraft::agentKindLabels() const
{
    QStringList labels;
    for (const QString &raw : m_agentKindOptions)
        labels << kindLabel(raw);
    return labels;
}

void CrewTeamDraft::setModel(const QString &model)
{
    if (model == m_model)
        return;
    m_model = model;
    Q_EMIT formChanged();
}

QStringList CrewTeamDraft::modelValues() const
{
    QStringList values;
    for (const AgentModelOption &option : AgentModelCatalog::options(kindOf(m_agentKind), m_modelCatalog))
        values << option.value;
    return values;
}

QStringList CrewTeamDraft::modelLabels() const
{
    QStringList labels;
    for (const AgentModelOption &option : AgentModelCatalog::options(kindOf(m_agentKind), m_modelCatalog))
        labels << option.label;
    return labels;
}

bool CrewTeamDraft::canCreate() const
{
    // Without a manager this can still be true; create() checks for one itself.
    const bool spawning = m_manager && m_manager->spawnState().isSpawning();
    return !spawning && !TextRules::trimmedWhiteSpaceAndNewlines(m_project).isEmpty();
}

void CrewTeamDraft::open()
{
    m_manualOverride = true;
    Q_EMIT shownChanged();
}

void CrewTeamDraft::close()
{
    m_manualOverride = false;
    Q_EMIT shownChanged();
}

void CrewTeamDraft::create()
{
    // The condition is tested again because QML can invoke this directly. The fields keep their
    // values afterwards, and progress comes back through spawnStateChanged.
    if (m_manager && canCreate())
        m_manager->spawn(m_project, m_workerCount, m_model, m_firstTask, m_agentKind);
}
