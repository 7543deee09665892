#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include "TmuxClient.h"
#include "WindowSizeKeeper.h"

#include <functional>
#include <memory>
#include <optional>

class DaemonContext;

// One "terminal-attach" stream: the pane's history, then its live output,
// read through a tmux control-mode client of the server the daemon mirrored
// as it began (it stays on that server); the terminal frames that come back
// through "terminal-input" drive the pane.
class TerminalAttach : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString paneId;
        QString mode;
        std::optional<int> cols;
        std::optional<int> rows;
        int historyLimit = 2000;
        bool open = true;  // an explicit open (takes control of the pane)
    };
    // `emitFrame` receives each terminal frame for the client; `finish`
    // ends the stream, with an error text or normally.
    TerminalAttach(DaemonContext &context, QString attachId, Options options,
                   std::function<void(const QByteArray &)> emitFrame,
                   std::function<void(const std::optional<QString> &)> finish, QObject *parent = nullptr);
    ~TerminalAttach() override;

    const QString &attachId() const { return m_attachId; }
    const QString &paneId() const { return m_options.paneId; }
    // The socket of the tmux server the pane is read from.
    const QString &tmuxSocket() const { return m_tmux.socketPath(); }
    bool isOpen() const { return m_options.open; }
    QString sessionId() const { return QStringLiteral("local-") + m_attachId; }

    void start();
    // One frame sent by the client.
    void input(const QByteArray &frame);
    // Ends the stream without a final frame (the client detached or went away).
    void stop();
    // Ends the stream with an exit frame carrying `reason`, then normally.
    void endWithExit(const QString &reason);
    // Ends the stream normally without a final frame.
    void endQuietly();
    // Sends one frame as it is (test hooks).
    void sendFrame(const QByteArray &frame);

private:
    enum class State { Starting, Capturing, Live, Ended };

    void onControlOutput();
    void handleControlLine(const QByteArray &line);
    void beginCapture();
    void sendInitial(const QString &error, const QByteArray &history, const QByteArray &cursor, int cols, int rows);
    void sendKeys(const QByteArray &bytes);
    void writeCommand(const QString &command);
    void resize(int cols, int rows);
    void historyMore();
    void checkPaneGone();
    // Reports the pane's mouse and cursor-key modes when they changed.
    void scheduleMouseModeCheck();
    void end(const std::optional<QString> &error, bool paneClosed = false);

    const TmuxClient m_tmux;
    // Given back once the control client has run what it was sent.
    std::shared_ptr<WindowSizeKeeper::Use> m_windowUse;
    bool m_maySize = true;
    QString m_attachId;
    Options m_options;
    std::function<void(const QByteArray &)> m_emit;
    std::function<void(const std::optional<QString> &)> m_finish;
    State m_state = State::Starting;
    QString m_sessionTarget;
    QProcess *m_control = nullptr;
    QByteArray m_lineBuffer;
    // Commands written before the control client runs (keys typed with the attach).
    static constexpr qsizetype kMaxCommandsBeforeStart = 32 * 1024 * 1024;
    QByteArray m_commandsBeforeStart;
    QByteArray m_pendingOutput;  // live output that arrived while the history was captured
    int m_historySent = 0;
    bool m_checkQueued = false;
    bool m_mouseCheckQueued = false;
    bool m_mouseCheckAgain = false;
    QByteArray m_lastMouseMode;
};
