#pragma once

#include "UninstallExecution.h"
#include "UninstallItemModel.h"
#include "UninstallPlan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class ProcessRunner;
class QJSEngine;
class QQmlEngine;

// Drives the removal of the product through the daemon's tool: a dry run
// computes a plan of exactly what goes and what stays, the user confirms it,
// and the tool executes that plan by its id under a journal, so executing it
// again resumes a stopped run. Nothing is removed here. The app keeps one for
// its whole run, so the flow survives leaving the settings page. The tool
// runs through the app's process runner.
class UninstallManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(bool removeLocalData READ removeLocalData WRITE setRemoveLocalData NOTIFY removeLocalDataChanged)
    // Failed: the message for the user, in the language shown.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Preview and Executing: the plan's own local-data choice.
    Q_PROPERTY(bool planRemovesLocalData READ planRemovesLocalData NOTIFY stateChanged)
    // Completed: the tool's closing text, and whether nothing is left.
    Q_PROPERTY(QString completion READ completion NOTIFY stateChanged)
    Q_PROPERTY(bool fullyClean READ fullyClean NOTIFY stateChanged)
    // The plan's groups, as shown (empty outside a plan).
    Q_PROPERTY(UninstallItemModel *willRemove READ willRemove CONSTANT)
    Q_PROPERTY(UninstallItemModel *retained READ retained CONSTANT)
    // Manual privacy grants: none on this system unless the tool names some.
    Q_PROPERTY(QStringList manualTitles READ manualTitles NOTIFY stateChanged)

public:
    enum class Kind { Idle, Previewing, Preview, Executing, Completed, Failed };
    Q_ENUM(Kind)

    // A failure's words: the app's own as a string-table key and its values
    // (worded when shown, so a language switch reaches them), or the tool's.
    struct Message {
        QString key;
        QVariantList values;
        QString toolText;

        static Message text(const QString &key, const QVariantList &values = {}) { return {key, values, {}}; }
        static Message fromTool(const QString &text) { return {{}, {}, text}; }
        QString worded() const;
        bool operator==(const Message &) const = default;
    };

    struct State {
        Kind kind = Kind::Idle;
        std::optional<UninstallPlan> plan;
        std::optional<UninstallExecution> execution;
        Message message;

        static State idle() { return {}; }
        static State previewing() { return {Kind::Previewing, {}, {}, {}}; }
        static State preview(const UninstallPlan &plan) { return {Kind::Preview, plan, {}, {}}; }
        static State executing(const UninstallPlan &plan) { return {Kind::Executing, plan, {}, {}}; }
        static State completed(const UninstallExecution &execution) { return {Kind::Completed, {}, execution, {}}; }
        static State failed(const Message &message, std::optional<UninstallPlan> plan)
        {
            return {Kind::Failed, std::move(plan), {}, message};
        }
        bool operator==(const State &) const = default;
    };

    // One run of the tool; `failure`: the run did not end by itself (then no output counts).
    struct RunResult {
        int exitCode = -1;
        QString stdoutText;
        QString stderrText;
        std::optional<Message> failure;
        bool operator==(const RunResult &) const = default;
    };

    // No default constructor: QML takes the app's instance from create().
    UninstallManager(ProcessRunner &runner, QObject *parent);
    static UninstallManager *create(QQmlEngine *engine, QJSEngine *);

    const State &state() const { return m_state; }
    Kind kind() const { return m_state.kind; }
    QString message() const { return m_state.message.worded(); }
    bool planRemovesLocalData() const { return m_state.plan && m_state.plan->removeLocalData; }
    QString completion() const { return m_state.execution ? m_state.execution->completion : QString(); }
    bool fullyClean() const { return m_state.execution && m_state.execution->fullyClean; }
    UninstallItemModel *willRemove() { return &m_willRemove; }
    UninstallItemModel *retained() { return &m_retained; }
    QStringList manualTitles() const;

    bool removeLocalData() const { return m_removeLocalData; }
    void setRemoveLocalData(bool remove);

    Q_INVOKABLE void preview();
    Q_INVOKABLE void executeConfirmed();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void resetPreview();

    // The tool's argument lists.
    static QStringList dryRunArguments(bool removeLocalData);
    static QStringList executeArguments(const QString &planId, bool removeLocalData);

Q_SIGNALS:
    void stateChanged();
    void removeLocalDataChanged();
    // An execution ran to its end: what the plan named is undone.
    void uninstalled();

protected:
    // Runs the daemon's tool with `arguments`; never fails.
    virtual QCoro::Task<RunResult> runTool(QStringList arguments);

private:
    void setState(State state);
    QCoro::Task<> runPreview(QStringList arguments);
    QCoro::Task<> runExecution(UninstallPlan plan, QStringList arguments);

    ProcessRunner &m_runner;
    State m_state;
    bool m_removeLocalData = false;
    UninstallItemModel m_willRemove;
    UninstallItemModel m_retained;
};
