#include "AgentPreflight.h"

#include "AgentSetup.h"
#include "DaemonTool.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/PublishedValue.h>

#include <QDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

AgentPreflight::AgentPreflight(DaemonTool &tool, QObject *parent) : QObject(parent), m_tool(tool)
{
    connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this, [this] {
        if (!m_running.checked())
            Q_EMIT problemChanged();
    });
}

QString AgentPreflight::problem() const
{
    return m_running.checked() ? QString() : LanguageManager::text(m_running.problemKey, m_running.problemValues);
}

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
        apply(m_hasTmux, answers.first, running);
        if (attachIfIdle && running.checked() && !running.running && m_hasTmux)
            attemptAutoAttach();
    });
}

void AgentPreflight::apply(bool hasTmux, bool hasAgentBinary, const AgentRunningCheck &running)
{
    const AgentRunningCheck before = std::exchange(m_running, running);
    publishChanged(this, m_hasTmux, hasTmux, &AgentPreflight::hasTmuxChanged);
    publishChanged(this, m_hasAgentBinary, hasAgentBinary, &AgentPreflight::hasAgentBinaryChanged);
    if (before.running != running.running)
        Q_EMIT hasAgentRunningChanged();
    if (before.problemKey != running.problemKey || before.problemValues != running.problemValues)
        Q_EMIT problemChanged();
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
