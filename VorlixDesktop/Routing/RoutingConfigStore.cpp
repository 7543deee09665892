/*
 * Keeps two copies of a project's rules, the edited one and the one the relay last confirmed, and
 * derives the dirty state by comparing them. Edits copy the current rules, change the copy and
 * pass it through edited() to setConfig(), the one place that writes either copy, updates the row
 * model and signals. Loads and saves are coroutines that remember the project they began with and
 * check, once the relay answers, that the store still exists and still shows that project. Their
 * outcome is reported through the load and save states.
 */
#include "RoutingConfigStore.h"

#include <Foundation/LanguageManager.h>

#include <QPointer>

#include <cmath>

RoutingConfigStore::RoutingConfigStore(RelayClient client, const QString &project, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_project(project)
{
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        Q_EMIT loadStateChanged();
        Q_EMIT saveStateChanged();
    });
}

bool RoutingConfigStore::isDirty() const
{
    return m_config != m_lastPersisted;
}

bool RoutingConfigStore::isEmpty() const
{
    // False until a load has succeeded, so a page does not offer to set up rules while it is still
    // waiting for them.
    return m_loadState.isLoaded() && (!m_config || m_config->agents.isEmpty());
}

bool RoutingConfigStore::isCustom() const
{
    // A project without rules of its own can be answered with the account-wide ones, which carry
    // another project name; the comparison tells the two apart.
    return m_loadState.isLoaded() && m_config && m_config->project == m_project && !m_config->agents.isEmpty();
}

QString RoutingConfigStore::mainKind() const
{
    const QString main = m_config ? m_config->main : QString();
    return wireValue(routingAgentKindFromWire(main).value_or(RoutingAgentKind::Claude));
}

bool RoutingConfigStore::capabilityFitEnabled() const
{
    return m_config && m_config->capabilityFitEnabled.value_or(false);
}

RoutingAgentConfig RoutingConfigStore::agentConfig(RoutingAgentKind kind) const
{
    return RoutingAgentListModel::agentConfig(m_config, kind);
}

void RoutingConfigStore::setLoadState(const LoadState &state)
{
    if (m_loadState == state)
        return;
    // isEmpty and isCustom also depend on being loaded but notify through configChanged. Reloading
    // identical rules changes no config, yet both can flip when the state goes from loading to
    // loaded, so the signal is sent here as well.
    const bool emptinessMayChange = m_loadState.isLoaded() != state.isLoaded();
    m_loadState = state;
    Q_EMIT loadStateChanged();
    if (emptinessMayChange)
        Q_EMIT configChanged();
}

void RoutingConfigStore::setSaveState(SaveState state, const RelayFailure &error)
{
    if (m_saveState == state && m_saveError == error)
        return;
    m_saveState = state;
    m_saveError = error;
    // Only a final outcome settles a save made from the edit card; Saving leaves the flag set. It
    // is cleared on failure too, so a later save() made outside the card does not close it.
    if (m_savePending && (state == SaveState::Saved || state == SaveState::Failed)) {
        m_savePending = false;
        if (state == SaveState::Saved)
            setEditing(false);
    }
    Q_EMIT saveStateChanged();
}

void RoutingConfigStore::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    Q_EMIT editingChanged();
}

void RoutingConfigStore::beginEditing()
{
    // Account-wide rules shown for this project are not edited in place: the card starts from the
    // defaults instead. They are set as unsaved, so cancelling brings back what was there before.
    if (!isCustom())
        useDefaults();
    setEditing(true);
}

void RoutingConfigStore::saveEdits()
{
    m_savePending = true;
    save();
}

void RoutingConfigStore::cancelEditing()
{
    // Cleared first, so that a save still under way cannot close a card opened again later.
    m_savePending = false;
    discardEdits();
    setEditing(false);
}

void RoutingConfigStore::setConfig(const std::optional<RoutingConfig> &config, bool persisted)
{
    // Worked out before either copy is overwritten. The second half covers a save whose reply
    // equals the edited rules: m_config stays the same, but isDirty turns false and the page has
    // to hear of it.
    const bool changed = config != m_config || (persisted && config != m_lastPersisted);
    m_config = config;
    if (persisted)
        m_lastPersisted = config;
    // The rows are updated before configChanged, so a handler that reads `agents` sees the new
    // rules.
    m_agents.setConfig(m_config);
    if (changed)
        Q_EMIT configChanged();
}

void RoutingConfigStore::load()
{
    loadNow();
}

QCoro::Task<> RoutingConfigStore::loadNow()
{
    QPointer<RoutingConfigStore> self(this);
    // Copied because switchProject() can change the member while the request is out.
    const QString project = m_project;
    setLoadState(LoadState::loading());
    const RelayClient client = m_client;
    std::optional<RoutingConfig> reply;
    std::exception_ptr error;
    try {
        auto fetching = client.fetchRoutingConfig(project);
        reply = co_await fetching;
    } catch (...) {
        // The exception is kept and handled after the block, where the store's existence and
        // project are checked for success and failure alike.
        error = std::current_exception();
    }
    // The store went, or moved to another project meanwhile.
    if (!self || self->m_project != project)
        co_return;
    if (reply) {
        // The rules go in before the state turns to loaded; the other way round, isEmpty and
        // isCustom would briefly judge the old rules. A failed load leaves the rules in hand
        // untouched.
        self->setConfig(reply, true);
        self->setLoadState(LoadState::loaded());
    } else {
        self->setLoadState(LoadState::failed(RelayFailure::from(error)));
    }
}

void RoutingConfigStore::save()
{
    saveNow();
}

QCoro::Task<> RoutingConfigStore::saveNow()
{
    // Without rules nothing is sent and the save state does not move.
    if (!m_config)
        co_return;
    co_await storeRules(*m_config, false);
}

void RoutingConfigStore::resetToGlobal()
{
    resetToGlobalNow();
}

QCoro::Task<> RoutingConfigStore::resetToGlobalNow()
{
    RoutingConfig empty;
    empty.project = m_project;
    empty.main = QStringLiteral("claude");
    empty.updatedAt = 0;
    empty.capabilityFitEnabled = std::nullopt;
    // The reload fetches the rules that apply once the project has none of its own; it runs only
    // if the relay accepted the empty set.
    co_await storeRules(empty, true);
}

QCoro::Task<> RoutingConfigStore::storeRules(RoutingConfig rules, bool reloadAfter)
{
    QPointer<RoutingConfigStore> self(this);
    // The request goes to this store's project, never to the one the rules name.
    const QString project = m_project;
    rules.project = project;
    setSaveState(SaveState::Saving);
    const RelayClient client = m_client;
    std::optional<RoutingConfig> reply;
    std::exception_ptr error;
    try {
        auto storing = client.putRoutingConfig(rules);
        reply = co_await storing;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!reply) {
        self->setSaveState(SaveState::Failed, RelayFailure::from(error));
        co_return;
    }
    // These rules belong to the project that was left, so the save is reported but the rules now
    // in hand are not replaced.
    if (self->m_project != project) {
        self->setSaveState(SaveState::Saved);
        co_return;
    }
    // The relay's copy of the rules stored for this project.
    reply->project = project;
    // With the project name set above, isCustom recognises the stored rules as this project's own
    // even if the reply named none.
    self->setConfig(reply, true);
    self->setSaveState(SaveState::Saved);
    if (reloadAfter)
        self->load();
}

void RoutingConfigStore::switchProject(const QString &project)
{
    if (project == m_project)
        return;
    m_project = project;
    Q_EMIT projectChanged();
    // Both copies are cleared, so the previous project's rules neither show during the load nor
    // count as unsaved edits. m_project has already changed by now, which makes a load still
    // running for the old project drop its answer.
    setConfig(std::nullopt, true);
    setSaveState(SaveState::Idle);
    load();
}

void RoutingConfigStore::useDefaults()
{
    setConfig(RoutingConfig::defaults(m_project), false);
}

void RoutingConfigStore::discardEdits()
{
    setConfig(m_lastPersisted, false);
    // A save in progress keeps its Saving state, since its outcome is still to come.
    if (m_saveState == SaveState::Saved || m_saveState == SaveState::Failed)
        setSaveState(SaveState::Idle);
}

void RoutingConfigStore::edited(RoutingConfig config)
{
    setConfig(config, false);
    // Saved or Failed described the rules before this edit, so the state returns to idle.
    if (m_saveState == SaveState::Saved || m_saveState == SaveState::Failed)
        setSaveState(SaveState::Idle);
}

void RoutingConfigStore::setMain(const QString &kind)
{
    const auto parsed = routingAgentKindFromWire(kind);
    if (!m_config || !parsed)
        return;
    RoutingConfig config = *m_config;
    config.main = wireValue(*parsed);
    edited(config);
}

void RoutingConfigStore::setCapabilityFitEnabled(bool enabled)
{
    if (!m_config)
        return;
    RoutingConfig config = *m_config;
    config.capabilityFitEnabled = enabled;
    edited(config);
}

void RoutingConfigStore::setEnabled(const QString &kind, bool enabled)
{
    const auto parsed = routingAgentKindFromWire(kind);
    if (!m_config || !parsed)
        return;
    RoutingConfig config = *m_config;
    // A kind the rules leave out starts from the default entry, so switching it on also writes its
    // default weight and difficulty into the rules.
    RoutingAgentConfig rules = config.agents.value(wireValue(*parsed), RoutingAgentConfig{});
    rules.enabled = enabled;
    config.agents.insert(wireValue(*parsed), rules);
    edited(config);
}

void RoutingConfigStore::setWeight(const QString &kind, double weight)
{
    const auto parsed = routingAgentKindFromWire(kind);
    if (!m_config || !parsed || !std::isfinite(weight))
        return;
    RoutingConfig config = *m_config;
    RoutingAgentConfig rules = config.agents.value(wireValue(*parsed), RoutingAgentConfig{});
    // Halves round away from zero and negatives end at 0: 2.5 becomes 3, -4 becomes 0. The cap of
    // 9.0e18 keeps llround within int64_t, whose maximum is about 9.22e18.
    rules.weight = std::max<int64_t>(0, std::llround(std::min(weight, 9.0e18)));
    config.agents.insert(wireValue(*parsed), rules);
    edited(config);
}

void RoutingConfigStore::setMaxDifficulty(const QString &kind, const QString &difficulty)
{
    const auto parsed = routingAgentKindFromWire(kind);
    const auto level = routingDifficultyFromWire(difficulty);
    // An unknown kind or difficulty is ignored as a whole, leaving rules and save state as they
    // were.
    if (!m_config || !parsed || !level)
        return;
    RoutingConfig config = *m_config;
    RoutingAgentConfig rules = config.agents.value(wireValue(*parsed), RoutingAgentConfig{});
    rules.maxDifficulty = *level;
    config.agents.insert(wireValue(*parsed), rules);
    edited(config);
}
