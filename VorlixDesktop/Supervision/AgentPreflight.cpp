#include "AgentPreflight.h"

#include "AgentSetup.h"
#include "DaemonTool.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/PublishedValue.h>

#include <QDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

AgentPreflight::AgentPreflight(DaemonTool &tool, QObject *parent) : QObject(parent), m_tool(tool) {}

void AgentPreflight::run(bool attachIfIdle)
{
    const std::optional<QString> tmux = DaemonTool::findTmuxBinary(std::nullopt);
    publishChanged(this, m_hasTmux, tmux.has_value(), &AgentPreflight::hasTmuxChanged);
    const QString home = QDir::homePath();
    m_inFlight = true;
    ProcessRunner *runner = &m_tool.runner();
    QtConcurrent::run(&m_tool.statusPool(), [tmux, home, runner] {
        return std::pair<bool, AgentRunningCheck>(
            AgentSetup::detectAgentBinary(home),
            tmux ? AgentSetup::detectAgentRunning(*tmux, home, *runner) : AgentRunningCheck::answered(false));
    }).then(this, [this, attachIfIdle](const std::pair<bool, AgentRunningCheck> &answers) {
        m_inFlight = false;
        const AgentRunningCheck &running = answers.second;
        apply(m_hasTmux, answers.first, running.running,
              running.checked() ? QString() : LanguageManager::text(running.problemKey, running.problemValues));
        if (attachIfIdle && running.checked() && !running.running && m_hasTmux)
            attemptAutoAttach();
    });
}

void AgentPreflight::apply(bool hasTmux, bool hasAgentBinary, bool hasAgentRunning, const QString &problem)
{
    publishChanged(this, m_hasTmux, hasTmux, &AgentPreflight::hasTmuxChanged);
    publishChanged(this, m_hasAgentBinary, hasAgentBinary, &AgentPreflight::hasAgentBinaryChanged);
    publishChanged(this, m_hasAgentRunning, hasAgentRunning, &AgentPreflight::hasAgentRunningChanged);
    publishChanged(this, m_problem, problem, &AgentPreflight::problemChanged);
    publishChanged(this, m_checked, true, &AgentPreflight::checkedChanged);
}

void AgentPreflight::attemptAutoAttach()
{
    if (m_autoAttachAttempted)
        return;
    m_autoAttachAttempted = true;
    DaemonTool *tool = &m_tool;
    const auto attach = [tool] { return tool->autoAttach().has_value(); };
    QtConcurrent::run(&tool->workPool(), attach).then(this, [this](bool ran) {
        if (!ran)
            return;
        QTimer::singleShot(1500, this, [this] { run(true); });
    });
}
