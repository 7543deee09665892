#pragma once

#include "RoutingAgentListModel.h"

#include <Foundation/RelayFailure.h>

#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RoutingConfig.h>
#include <Foundation/LoadState.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The routing rules of one project while a page edits them: loaded from the
// relay, edited locally (main agent, capability-aware routing, and per agent
// kind on/off, weight and highest difficulty), compared with what the relay
// last confirmed, and stored back. "*" is the account-wide rules.
//
// Every request addresses the store's own project, whatever project the
// rules in hand name (a reply that leaves out "project" reads as "*", and
// saving such rules must not overwrite the account-wide ones). A load that
// answers after the store moved to another project is dropped. Failures
// reach the page as text in the load and save states.
class RoutingConfigStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RoutingPages")
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(SaveState saveState READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveStateChanged)
    Q_PROPERTY(QString project READ project NOTIFY projectChanged)
    Q_PROPERTY(bool hasConfig READ hasConfig NOTIFY configChanged)
    Q_PROPERTY(bool isDirty READ isDirty NOTIFY configChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY configChanged)
    Q_PROPERTY(bool isCustom READ isCustom NOTIFY configChanged)
    Q_PROPERTY(QString mainKind READ mainKind NOTIFY configChanged)
    Q_PROPERTY(bool capabilityFitEnabled READ capabilityFitEnabled NOTIFY configChanged)
    Q_PROPERTY(RoutingAgentListModel *agents READ agents CONSTANT)
    Q_PROPERTY(bool editing READ isEditing NOTIFY editingChanged)

public:
    enum class SaveState { Idle, Saving, Saved, Failed };
    Q_ENUM(SaveState)

    RoutingConfigStore(RelayClient client, const QString &project, QObject *parent = nullptr);

    const LoadState &loadState() const { return m_loadState; }
    SaveState saveState() const { return m_saveState; }
    QString saveError() const { return m_saveError.text(); }
    QString project() const { return m_project; }
    const std::optional<RoutingConfig> &config() const { return m_config; }
    bool hasConfig() const { return m_config.has_value(); }
    // The edited rules differ from the ones the relay last confirmed.
    bool isDirty() const;
    // Loaded, with no agent rules (the page offers to set them up).
    bool isEmpty() const;
    // Loaded rules of this very project with agent rules of their own (a
    // team's own policy rather than the account-wide one).
    bool isCustom() const;
    QString mainKind() const;  // raw value; "claude" without rules
    bool capabilityFitEnabled() const;
    RoutingAgentListModel *agents() { return &m_agents; }
    RoutingAgentConfig agentConfig(RoutingAgentKind kind) const;

    // Each starts its own task and returns at once; the outcome lands in the states.
    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    // Stores an empty rule set for the project (the account-wide rules apply
    // again), then loads.
    Q_INVOKABLE void resetToGlobal();
    // Another project: the rules go, and its own are loaded.
    Q_INVOKABLE void switchProject(const QString &project);
    // The rules a project without any starts from (not saved).
    Q_INVOKABLE void useDefaults();
    // Back to the rules the relay last confirmed (unsaved edits go).
    Q_INVOKABLE void discardEdits();

    // The edit card of a team's policy: opened on the project's own rules, or
    // on the defaults when it has none; a save from it closes it once the
    // relay took the rules and leaves it open when refused; cancel puts back
    // the rules last saved and closes it.
    bool isEditing() const { return m_editing; }
    Q_INVOKABLE void beginEditing();
    Q_INVOKABLE void saveEdits();
    Q_INVOKABLE void cancelEditing();

    // Edits of the rules in hand; nothing without rules. Kinds and
    // difficulties by raw value ("codex", "heavy").
    Q_INVOKABLE void setMain(const QString &kind);
    Q_INVOKABLE void setCapabilityFitEnabled(bool enabled);
    Q_INVOKABLE void setEnabled(const QString &kind, bool enabled);
    // Rounded to the nearest whole number; below 0 is 0, there is no upper limit.
    Q_INVOKABLE void setWeight(const QString &kind, double weight);
    Q_INVOKABLE void setMaxDifficulty(const QString &kind, const QString &difficulty);

    // The same work, awaitable (tests).
    QCoro::Task<> loadNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> resetToGlobalNow();

Q_SIGNALS:
    void loadStateChanged();
    void saveStateChanged();
    void editingChanged();
    void projectChanged();
    void configChanged();

private:
    void setLoadState(const LoadState &state);
    void setSaveState(SaveState state, const RelayFailure &error = {});
    void setEditing(bool editing);
    void setConfig(const std::optional<RoutingConfig> &config, bool persisted);
    void edited(RoutingConfig config);
    QCoro::Task<> storeRules(RoutingConfig rules, bool reloadAfter);

    RelayClient m_client;
    QString m_project;
    std::optional<RoutingConfig> m_config;
    std::optional<RoutingConfig> m_lastPersisted;
    LoadState m_loadState;
    SaveState m_saveState = SaveState::Idle;
    RelayFailure m_saveError;
    bool m_editing = false;
    // A save from the edit card waits for its outcome.
    bool m_savePending = false;
    RoutingAgentListModel m_agents;
};
