#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class DaemonContext;

// Serves the "watch" streams: polls the tmux server while anyone watches and
// sends each watcher a snapshot at its start and on every change.
class PaneWatcher : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &snapshotEventJson)>;

    PaneWatcher(DaemonContext &context, int intervalMs = 1000, QObject *parent = nullptr);

    // Returns a handle for remove(); `sink` receives the event objects as JSON text.
    quint64 add(Sink sink);
    void remove(quint64 handle);
    int watcherCount() const { return int(m_watchers.size()); }
    // Looks again at once (the server mirrored changed, say).
    void refresh() { poll(); }

private:
    struct Watcher {
        Sink sink;
        QByteArray lastSent;
    };
    void poll();

    DaemonContext &m_context;
    QTimer m_timer;
    QHash<quint64, Watcher> m_watchers;
    quint64 m_next = 1;
    bool m_inFlight = false;
    bool m_pollAgain = false;
};
