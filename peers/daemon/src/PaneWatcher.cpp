/*
 * Keeps one poll of the tmux panes going at a time and hands its result to the watchers. The
 * timer, a new watcher and refresh() all lead to poll(), whose first lambda builds the snapshot
 * text and whose second sends it to each watcher that last got a different text. The timer runs
 * only while someone watches.
 */
#include "PaneWatcher.h"

#include "AsyncWork.h"
#include "CommandHandlers.h"
#include "DaemonContext.h"

#include <optional>

PaneWatcher::PaneWatcher(DaemonContext &context, int intervalMs, QObject *parent)
    : QObject(parent), m_context(context)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PaneWatcher::poll);
}

quint64 PaneWatcher::add(Sink sink)
{
    const quint64 handle = m_next++;
    m_watchers.insert(handle, Watcher{std::move(sink), {}});
    if (!m_timer.isActive())
        m_timer.start();
    poll();  // the first snapshot goes out at once
    return handle;
}

void PaneWatcher::remove(quint64 handle)
{
    m_watchers.remove(handle);
    if (m_watchers.isEmpty())
        m_timer.stop();
}

void PaneWatcher::poll()
{
    if (m_watchers.isEmpty())
        return;
    // Requests made during a poll are folded into one more poll after it, however many arrive.
    if (m_inFlight) {
        m_pollAgain = true;
        return;
    }
    m_inFlight = true;
    DaemonContext *context = &m_context;
    AsyncWork::run(
        this,
        [context]() -> std::optional<QByteArray> {
            QString error;
            auto panes = CommandHandlers::paneList(*context, &error);
            // A failed listing sends nothing and leaves every lastSent as it was.
            if (!panes)
                return std::nullopt;
            const nlohmann::json event{{"type", "snapshot"}, {"panes", std::move(*panes)}};
            return QByteArray::fromStdString(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        },
        [this](const std::optional<QByteArray> &event) {
            m_inFlight = false;
            if (event) {
                // A sink may remove watchers, so walk a copy of the handles.
                const auto handles = m_watchers.keys();
                for (quint64 handle : handles) {
                    auto it = m_watchers.find(handle);
                    if (it == m_watchers.end() || it->lastSent == *event)
                        continue;
                    it->lastSent = *event;
                    // The sink is copied because it may remove its own entry, which would destroy
                    // the stored function during the call.
                    Sink sink = it->sink;
                    sink(*event);
                }
            }
            if (m_pollAgain) {
                m_pollAgain = false;
                poll();
            }
        });
}
