/*
 * Looks up tmux, awaits two agent probes on the tool's status pool and publishes the answers
 * through change signals. An idle answer may lead to an attach attempt on the work pool, and a
 * successful attach schedules another run that picks up the result.
 */
#include "AgentPreflight.h"

#include "AgentSetup.h"
#include "DaemonTool.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/PublishedValue.h>

#include <QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

AgentPreflight::AgentPreflight(DaemonTool &tool, QObject *parent) : QObject(parent), m_tool(tool)
{
    // The problem is worded on each read, so a language switch changes it only while there is one;
    // otherwise the text is empty in both languages.
    LanguageManager::follow(this, [this] {
        if (!m_running.checked())
            Q_EMIT problemChanged();
    });
}

QString AgentPreflight::problem() const
{
    return m_running.checked() ? QString() : LanguageManager::text(m_running.problemKey, m_running.problemValues);
}

QCoro::Task<> AgentPreflight::run(bool attachIfIdle)
{
    QPointer<AgentPreflight> self(this);
    const std::optional<QString> tmux = DaemonTool::findTmuxBinary(std::nullopt);
    publishChanged(this, m_hasTmux, tmux.has_value(), &AgentPreflight::hasTmuxChanged);
    const QString home = QDir::homePath();
    m_inFlight = true;
    ProcessRunner *runner = &m_tool.runner();
    QFuture<std::pair<bool, AgentRunningCheck>> checking
        = QtConcurrent::run(&m_tool.statusPool(), [tmux, home, runner] {
              // The job captures values and the runner but not `this`, so the preflight may be
              // destroyed meanwhile. Without tmux the answer is a plain no, not a problem.
              return std::pair<bool, AgentRunningCheck>(AgentSetup::detectAgentBinary(home),
                                                        tmux ? AgentSetup::detectAgentRunning(*tmux, home, *runner)
                                                             : AgentRunningCheck::answered(false));
          });
    const std::pair<bool, AgentRunningCheck> answers = co_await checking;
    if (!self)
        co_return;
    self->m_inFlight = false;
    const AgentRunningCheck &running = answers.second;
    self->apply(self->m_hasTmux, answers.first, running);
    // A failed check also has `running` false; checked() keeps a timeout from passing for an idle
    // result.
    if (attachIfIdle && running.checked() && !running.running && self->m_hasTmux)
        self->attemptAutoAttach();
}

void AgentPreflight::apply(bool hasTmux, bool hasAgentBinary, const AgentRunningCheck &running)
{
    // The new result is stored before the first signal, so a handler that reads problem() or
    // hasAgentRunning() gets the new answer.
    const AgentRunningCheck before = std::exchange(m_running, running);
    publishChanged(this, m_hasTmux, hasTmux, &AgentPreflight::hasTmuxChanged);
    publishChanged(this, m_hasAgentBinary, hasAgentBinary, &AgentPreflight::hasAgentBinaryChanged);
    if (before.running != running.running)
        Q_EMIT hasAgentRunningChanged();
    if (before.problemKey != running.problemKey || before.problemValues != running.problemValues)
        Q_EMIT problemChanged();
    publishChanged(this, m_checked, true, &AgentPreflight::checkedChanged);
}

QCoro::Task<> AgentPreflight::attemptAutoAttach()
{
    if (m_autoAttachAttempted)
        co_return;
    QPointer<AgentPreflight> self(this);
    // Set before the await, so a second call during the attach returns at once. It also stops the
    // delayed run(true) below from attaching again, unless a new pairing has cleared it.
    m_autoAttachAttempted = true;
    DaemonTool *tool = &m_tool;
    QFuture<bool> attaching = QtConcurrent::run(&tool->workPool(), [tool] { return tool->autoAttach().has_value(); });
    const bool ran = co_await attaching;
    if (!self || !ran)
        co_return;
    QTimer::singleShot(1500, self.data(), [self] {
        if (self)
            self->run(true);
    });
}
