#pragma once

#include "TmuxPane.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Whether a pane is working, read from its output: "light" while the pane
// printed within the last few seconds, "idle" otherwise. tmux keeps the time
// of the last output per window; in a window of several panes the screens are
// compared to tell which pane printed (a screen is captured only when its
// window had output since the last look). Thread-safe.
class PaneActivity {
public:
    // The pane's visible screen, or none when it cannot be read.
    using ScreenReader = std::function<std::optional<QByteArray>()>;

    static constexpr qint64 runningWindowMs = 3000;

    // The pane's "load" at `nowMs` (milliseconds since the epoch).
    QString load(const TmuxPane &pane, const ScreenReader &screen, qint64 nowMs);
    // Forgets the panes not listed.
    void retain(const QSet<QString> &paneIds);

private:
    struct Seen {
        qint64 windowActivity = -1;
        size_t screenHash = 0;
        qint64 lastOutputMs = 0;
    };
    QMutex m_mutex;
    QHash<QString, Seen> m_seen;
};
