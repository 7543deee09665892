#pragma once

#include <Foundation/SerialWorkQueue.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class TmuxRunner;

// Sends an emulator panel's wheel steps to its target pane as tmux commands,
// one step after another on a queue of its own ("vorlix.emulator-wheel"),
// each with a fresh look at the pane's state. Once closed, queued steps stop
// at their next check and no new step is queued. tmux failures are silent:
// the step is dropped or the command skipped.
class EmulatorWheelRouter {
public:
    // Runs one tmux command and returns its output; throws on failure.
    using Run = std::function<QString(const QStringList &args)>;

    EmulatorWheelRouter(QString pane, qint64 clientPID, QString viewerSession, QString window, Run run);
    EmulatorWheelRouter(const TmuxRunner &runner, QString pane, qint64 clientPID, QString viewerSession, QString window);
    // Waits for a step under way (bounded by the runner's time limit).
    ~EmulatorWheelRouter();
    EmulatorWheelRouter(const EmulatorWheelRouter &) = delete;
    EmulatorWheelRouter &operator=(const EmulatorWheelRouter &) = delete;

    static constexpr const char *queueLabel = "vorlix.emulator-wheel";

    // Returns at once: lines positive upwards, the cell under the pointer,
    // Shift's history scrolling, and the mouse-report modifier bits.
    void scroll(int lines, int col, int row, bool history, int modifiers);
    void close();
    bool isClosed() const;
    // Returns once every step queued before it has ended (tests).
    void waitUntilIdle();

    const QString &pane() const { return m_pane; }
    qint64 clientPID() const { return m_clientPID; }

private:
    void step(int lines, int col, int row, bool history, int modifiers);
    std::optional<QString> tryRun(const QStringList &args) const;

    mutable std::mutex m_lock;
    bool m_closed = false;
    Run m_run;
    QString m_pane;
    qint64 m_clientPID;
    QString m_viewerSession;
    QString m_window;
    SerialWorkQueue m_queue;  // last: it ends, finishing its work, before the rest
};
