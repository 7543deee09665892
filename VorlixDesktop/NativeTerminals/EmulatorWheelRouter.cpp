/*
 * Carries out wheel steps one at a time: scroll only posts, and step on the queue asks tmux for
 * the pane's state, finds the viewer's offset if a mouse report is due, and runs the resulting
 * commands. Callers and the queue share m_closed under m_lock. It is checked again after the
 * queries and before each command, because close can come while tmux is running.
 */
#include "EmulatorWheelRouter.h"

#include "EmulatorAttachPlan.h"
#include "EmulatorWheelPaneState.h"
#include "EmulatorWheelViewport.h"
#include "TmuxRunner.h"

EmulatorWheelRouter::EmulatorWheelRouter(QString pane, qint64 clientPID, QString viewerSession, QString window, Run run)
    : m_run(std::move(run))
    , m_pane(std::move(pane))
    , m_clientPID(clientPID)
    , m_viewerSession(std::move(viewerSession))
    , m_window(std::move(window))
    , m_queue(QString::fromLatin1(queueLabel))
{
}

EmulatorWheelRouter::EmulatorWheelRouter(const TmuxRunner &runner, QString pane, qint64 clientPID, QString viewerSession,
                                         QString window)
    : EmulatorWheelRouter(std::move(pane), clientPID, std::move(viewerSession), std::move(window),
                          [runner](const QStringList &args) { return runner.run(args); })
{
}

EmulatorWheelRouter::~EmulatorWheelRouter()
{
    // Closing first makes steps still queued return at their first check, so destroying m_queue
    // has little left to wait for. Posted steps capture this, so the queue has to end before the
    // other members.
    close();
}

void EmulatorWheelRouter::scroll(int lines, int col, int row, bool history, int modifiers)
{
    if (isClosed())
        return;
    m_queue.post([this, lines, col, row, history, modifiers] { step(lines, col, row, history, modifiers); });
}

void EmulatorWheelRouter::close()
{
    std::lock_guard lock(m_lock);
    m_closed = true;
}

bool EmulatorWheelRouter::isClosed() const
{
    std::lock_guard lock(m_lock);
    return m_closed;
}

void EmulatorWheelRouter::waitUntilIdle()
{
    m_queue.postAndWait([] {});
}

std::optional<QString> EmulatorWheelRouter::tryRun(const QStringList &args) const
{
    // Any exception becomes an empty result, so a failing command neither leaves the queued job
    // nor stops the commands after it.
    try {
        return m_run(args);
    } catch (...) {
        return std::nullopt;
    }
}

void EmulatorWheelRouter::step(int lines, int col, int row, bool history, int modifiers)
{
    if (isClosed())
        return;
    const auto reply = tryRun({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), m_pane,
                               EmulatorWheelPaneState::queryFormat()});
    const auto state = reply ? EmulatorWheelPaneState::fromReply(*reply) : std::nullopt;
    if (!state || isClosed())
        return;
    int originCol = 0;
    int originRow = 0;
    // This matches the case in which commands builds a mouse report, the one use of the origin;
    // change both conditions together. Without a viewport the step is dropped, as its cell would
    // be unknown.
    if (state->mouseAnyFlag && !state->paneInMode && !history) {
        const auto clients = tryRun({QStringLiteral("list-clients"), QStringLiteral("-t"), EmulatorAttachPlan::exactSession(m_viewerSession),
                                     QStringLiteral("-F"), EmulatorWheelViewport::clientsFormat()});
        const auto viewport =
            clients ? EmulatorWheelViewport::fromClients(*clients, m_clientPID, m_viewerSession, m_window) : std::nullopt;
        if (!viewport || isClosed())
            return;
        originCol = viewport->offsetX;
        originRow = viewport->offsetY;
    }
    for (const QStringList &command : state->commands(m_pane, lines, col, row, history, modifiers, originCol, originRow)) {
        if (isClosed())
            return;
        tryRun(command);
    }
}
