#include "PaneActivity.h"

#include <QMutexLocker>

QString PaneActivity::load(const TmuxPane &pane, const ScreenReader &screen, qint64 nowMs)
{
    const qint64 windowOutputMs = pane.windowActivity * 1000;
    qint64 lastOutputMs = windowOutputMs;
    if (pane.windowPanes > 1) {
        Seen seen;
        {
            QMutexLocker lock(&m_mutex);
            seen = m_seen.value(pane.paneId);
        }
        if (seen.windowActivity != pane.windowActivity) {
            // The window printed since the last look: did this pane?
            const std::optional<QByteArray> shown = screen();
            const size_t hash = shown ? qHash(*shown) : seen.screenHash;
            if (seen.windowActivity < 0 || hash != seen.screenHash)
                seen.lastOutputMs = windowOutputMs;
            seen.windowActivity = pane.windowActivity;
            seen.screenHash = hash;
            QMutexLocker lock(&m_mutex);
            m_seen.insert(pane.paneId, seen);
        }
        lastOutputMs = seen.lastOutputMs;
    }
    return nowMs - lastOutputMs < runningWindowMs ? QStringLiteral("light") : QStringLiteral("idle");
}

void PaneActivity::retain(const QSet<QString> &paneIds)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (paneIds.contains(it.key()))
            ++it;
        else
            it = m_seen.erase(it);
    }
}
