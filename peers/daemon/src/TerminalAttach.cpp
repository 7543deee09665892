/*
 * Streams one tmux pane to a client as frames and turns the client's frames into keys, sizes and
 * history requests. start() prepares the window and opens a tmux control client; its first line
 * starts the capture, and sendInitial() sends that snapshot before the output held back meanwhile.
 * The state goes from Starting through Capturing to Live, and can become Ended at any point. tmux
 * queries run through AsyncWork on copied values, and their result callbacks test the state again,
 * because the attach may have ended while they ran.
 */
#include "TerminalAttach.h"

#include "AsyncWork.h"
#include "DaemonContext.h"
#include "TerminalFrames.h"

#include <nlohmann/json.hpp>

#include <QProcessEnvironment>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

using nlohmann::json;

namespace {

// Bounds the output held back until the snapshot is sent. A portion that would pass it is dropped
// whole.
constexpr qsizetype kMaxPendingOutput = 4 * 1024 * 1024;
constexpr int kKeysPerCommand = 128;
// Lets a burst of output settle, so that it costs one query rather than one per portion.
constexpr int kMouseModeCheckDelayMs = 100;

// Undoes control mode's escaping: bytes below space and the backslash come as \ooo.
QByteArray unescapeControl(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Needs three octal digits after the backslash: \033 becomes 0 + 24 + 3 = 27, the escape
        // byte, and \134 becomes 64 + 24 + 4 = 92, the backslash itself. Anything else passes
        // through unchanged.
        if (c == '\\' && i + 3 < in.size()) {
            const char a = in[i + 1], b = in[i + 2], d = in[i + 3];
            if (a >= '0' && a <= '7' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Captured lines (each ended by a line feed) as terminal text.
QByteArray capturedLines(QByteArray output, int *count)
{
    if (output.endsWith('\n'))
        output.chop(1);
    // Splitting an empty text still gives one empty element, which must count as no line. "a" and
    // "b", each ended by a line feed, count as 2 and come back joined, without a line end after
    // the last.
    const QList<QByteArray> lines = output.split('\n');
    *count = output.isEmpty() && lines.size() == 1 ? 0 : int(lines.size());
    return lines.join("\r\n");
}

struct Opened {
    QString error;
    QString sessionId;
    bool maySize = true;
};

// When `error` is set the other fields are not to be used.
struct Captured {
    QString error;
    QByteArray history;
    QByteArray cursor;
    int cols = 0;
    int rows = 0;
    int historyLines = 0;
};

// The defaults mean that nothing older is left, which is what historyMore() reports when it
// returns early.
struct OlderPage {
    QByteArray bytes;
    int lines = 0;
    bool atTop = true;
};

} // namespace

// Only obtains the window use; its begin() comes in start() and its end() through stop().
TerminalAttach::TerminalAttach(DaemonContext &context, QString attachId, Options options,
                               std::function<void(const QByteArray &)> emitFrame,
                               std::function<void(const std::optional<QString> &)> finish, QObject *parent)
    : QObject(parent), m_tmux(context.tmux()), m_windowUse(context.windowSizes().newUse()),
      m_attachId(std::move(attachId)), m_options(std::move(options)), m_emit(std::move(emitFrame)),
      m_finish(std::move(finish))
{
}

TerminalAttach::~TerminalAttach()
{
    stop();
}

void TerminalAttach::start()
{
    // sendKeys() and resize() put the id unquoted into command lines, so they rely on this check.
    // A bad id calls m_finish before start() has returned.
    if (!TmuxClient::isPaneId(m_options.paneId)) {
        end(QStringLiteral("invalid pane id"));
        return;
    }
    const TmuxClient tmux = m_tmux;
    const Options options = m_options;
    AsyncWork::run(
        this,
        [tmux, options, use = m_windowUse]() {
            Opened opened;
            // Must come before the resize, as its answer decides whether this attach may change
            // the window's size at all.
            opened.maySize = use->begin(tmux, options.paneId);
            if (opened.maySize && options.cols && options.rows && *options.cols > 0 && *options.rows > 0) {
                tmux.run({QStringLiteral("resize-window"), QStringLiteral("-t"), options.paneId, QStringLiteral("-x"),
                          QString::number(std::min(*options.cols, 10000)), QStringLiteral("-y"),
                          QString::number(std::min(*options.rows, 10000))});
            }
            const auto pane = tmux.pane(options.paneId, &opened.error);
            if (pane)
                opened.sessionId = pane->sessionId;
            return opened;
        },
        [this](const Opened &opened) {
            // Without this test a control client would be started for an attach that has already
            // stopped, and nothing would end it.
            if (m_state == State::Ended)
                return;
            if (!opened.error.isEmpty()) {
                end(opened.error);
                return;
            }
            m_sessionTarget = opened.sessionId;
            m_maySize = opened.maySize;
            m_control = new QProcess(this);
            m_control->setProgram(m_tmux.binary());
            // ignore-size keeps this client from influencing the window's size; sizes are set
            // explicitly with resize-window.
            m_control->setArguments(m_tmux.socketArgs()
                                    + QStringList{QStringLiteral("-C"), QStringLiteral("attach-session"),
                                                  QStringLiteral("-f"), QStringLiteral("ignore-size"),
                                                  QStringLiteral("-t"), m_sessionTarget});
            QProcessEnvironment env;
            for (const QString &entry : TmuxClient::childEnvironment()) {
                // Split at the first equals sign, so A=b=c gives the value b=c. An entry without a
                // name is left out.
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                if (eq > 0)
                    env.insert(entry.left(eq), entry.mid(eq + 1));
            }
            m_control->setProcessEnvironment(env);
            m_control->setStandardErrorFile(QProcess::nullDevice());
            // Hands over what writeCommand() collected while the client was starting; the exchange
            // empties the store, so nothing is written twice.
            connect(m_control, &QProcess::started, this, [this]() {
                if (!m_commandsBeforeStart.isEmpty())
                    m_control->write(std::exchange(m_commandsBeforeStart, {}));
            });
            connect(m_control, &QProcess::readyReadStandardOutput, this, &TerminalAttach::onControlOutput);
            // The end of the client does not tell whether the pane is gone too, so tmux is asked.
            connect(m_control, &QProcess::finished, this, [this]() { checkPaneGone(); });
            // A process that fails to start emits no finished(), so this case has to end the
            // attach itself.
            connect(m_control, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    end(QStringLiteral("terminal channel is disconnected: tmux control client did not start"));
            });
            m_control->start();
            // The first line that handleControlLine() sees moves the state on, after which this
            // timer does nothing.
            QTimer::singleShot(3000, this, [this]() {
                if (m_state == State::Starting)
                    end(QStringLiteral("terminal channel is disconnected: tmux control client did not answer"));
            });
        });
}

void TerminalAttach::onControlOutput()
{
    if (!m_control)
        return;
    // A read can stop in the middle of a line. The unfinished rest stays in the buffer until the
    // next read completes it.
    m_lineBuffer += m_control->readAllStandardOutput();
    QByteArray output;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = m_lineBuffer.indexOf('\n', start);
        if (nl < 0)
            break;
        const QByteArray line = m_lineBuffer.mid(start, nl - start);
        start = nl + 1;
        // The space at the end matters: without it the lines of pane %12 would also match pane %1.
        const QByteArray prefix = "%output " + m_options.paneId.toLatin1() + ' ';
        if (line.startsWith(prefix)) {
            // All output found in one read is joined and leaves as one frame.
            output += unescapeControl(line.mid(prefix.size()));
            continue;
        }
        handleControlLine(line);
        if (m_state == State::Ended)
            return;
    }
    m_lineBuffer.remove(0, start);
    if (output.isEmpty())
        return;
    // Before Live the client has no snapshot to draw on yet, so output is kept for sendInitial().
    if (m_state == State::Live) {
        m_emit(TerminalFrames::frame(TerminalFrames::Output, output));
        scheduleMouseModeCheck();
    } else if (m_pendingOutput.size() + output.size() <= kMaxPendingOutput) {
        m_pendingOutput += output;
    }
}

void TerminalAttach::handleControlLine(const QByteArray &line)
{
    // The first line shows that the client is answering. Capturing from here on means that output
    // printed during the capture is collected instead of missed.
    if (m_state == State::Starting && !line.isEmpty())
        beginCapture();
    if (line.startsWith("%window-close") || line.startsWith("%unlinked-window-close")
        || line.startsWith("%layout-change") || line.startsWith("%exit") || line.startsWith("%session-changed")) {
        // These lines are mere hints, and checkPaneGone() decides. Before Live just %exit counts,
        // since tmux also reports a session change for the attach itself.
        if (m_state == State::Live || line.startsWith("%exit"))
            checkPaneGone();
    }
}

void TerminalAttach::beginCapture()
{
    // Set before the work is started, so that the next control line does not begin a second
    // capture.
    m_state = State::Capturing;
    const TmuxClient tmux = m_tmux;
    const QString paneId = m_options.paneId;
    const int limit = std::max(0, m_options.historyLimit);
    AsyncWork::run(
        this,
        [tmux, paneId, limit]() {
            Captured c;
            const auto info = tmux.paneFormat(
                paneId, QStringLiteral("#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} #{cursor_flag} #{history_size}"),
                &c.error);
            if (!info)
                return c;
            const QStringList f = info->split(QLatin1Char(' '));
            if (f.size() != 6) {
                c.error = QStringLiteral("tmux did not describe the pane");
                return c;
            }
            c.cols = f[0].toInt();
            c.rows = f[1].toInt();
            // Negative line numbers reach into the history and 0 is the first visible line. With
            // 5000 lines of history and a limit of 2000 the capture starts at -2000; with a limit
            // of 0 it holds the visible screen alone.
            const int history = std::min(f[5].toInt(), limit);
            const auto r = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-e"),
                                     QStringLiteral("-S"), QString::number(-history), QStringLiteral("-t"), paneId});
            if (!r.ok) {
                c.error = r.error;
                return c;
            }
            int lines = 0;
            c.history = capturedLines(r.output, &lines);
            // Counts the history part without the visible screen, because historyMore() continues
            // from this offset.
            c.historyLines = history;
            // Clears the colours the captured text may have left on, then places the cursor, row
            // first. tmux counts from 0 and the terminal from 1: x 4 and y 9 give "10;5H". The
            // last part hides or shows the cursor as the pane does.
            c.cursor = QByteArray("\x1b[0m\x1b[") + QByteArray::number(f[3].toInt() + 1) + ';'
                + QByteArray::number(f[2].toInt() + 1) + 'H' + (f[4] == QLatin1String("0") ? "\x1b[?25l" : "\x1b[?25h");
            return c;
        },
        [this](const Captured &c) {
            if (m_state == State::Ended)
                return;
            if (!c.error.isEmpty()) {
                end(c.error);
                return;
            }
            m_historySent = c.historyLines;
            sendInitial(c.error, c.history, c.cursor, c.cols, c.rows);
        });
}

void TerminalAttach::sendInitial(const QString &, const QByteArray &history, const QByteArray &cursor, int cols, int rows)
{
    // Whatever is not "owned" is reported as takeover.
    const QString mode = m_options.mode == QLatin1String("owned") ? QStringLiteral("owned") : QStringLiteral("takeover");
    m_emit(TerminalFrames::jsonFrame(TerminalFrames::Ready, {{"paneId", m_options.paneId.toStdString()},
                                                              {"cols", cols},
                                                              {"rows", rows},
                                                              {"mode", mode.toStdString()}}));
    // The order is fixed: the history has to be drawn before the cursor is placed, and the held
    // output continues from that cursor position.
    m_emit(TerminalFrames::frame(TerminalFrames::History, history));
    m_emit(TerminalFrames::frame(TerminalFrames::HistoryEnd));
    m_emit(TerminalFrames::frame(TerminalFrames::Output, cursor));
    m_state = State::Live;
    if (!m_pendingOutput.isEmpty()) {
        m_emit(TerminalFrames::frame(TerminalFrames::Output, m_pendingOutput));
        m_pendingOutput.clear();
    }
    scheduleMouseModeCheck();
}

void TerminalAttach::scheduleMouseModeCheck()
{
    if (m_state != State::Live)
        return;
    // One check at a time, counting both the delay and the query.
    if (m_mouseCheckQueued) {
        // Output after the check began may have changed the modes: look again afterwards.
        m_mouseCheckAgain = true;
        return;
    }
    m_mouseCheckQueued = true;
    m_mouseCheckAgain = false;
    const TmuxClient tmux = m_tmux;
    const QString paneId = m_options.paneId;
    // The first check runs without delay, as no mode has been sent yet.
    QTimer::singleShot(m_lastMouseMode.isEmpty() ? 0 : kMouseModeCheckDelayMs, this, [this, tmux, paneId]() {
        AsyncWork::run(
            this,
            [tmux, paneId]() {
                return tmux.paneFormat(
                    paneId, QStringLiteral("#{mouse_any_flag} #{mouse_sgr_flag} #{mouse_utf8_flag} #{alternate_on} "
                                           "#{keypad_cursor_flag}"));
            },
            [this](const std::optional<QString> &flags) {
                // Cleared before the next check is asked for; otherwise that request would just
                // set the mark again and no check would follow.
                m_mouseCheckQueued = false;
                if (m_mouseCheckAgain)
                    scheduleMouseModeCheck();
                if (m_state != State::Live || !flags)
                    return;
                const QStringList f = flags->split(QLatin1Char(' '));
                if (f.size() != 5)
                    return;
                const auto on = [&f](int i) { return f[i] == QLatin1String("1"); };
                // When both flags are on, SGR wins.
                const char *encoding = on(1) ? "sgr" : on(2) ? "utf8" : "default";
                const QByteArray mode = QByteArray::fromStdString(json{{"enabled", on(0)},
                                                                       {"alternate", on(3)},
                                                                       {"mouseEncoding", encoding},
                                                                       {"applicationCursor", on(4)}}
                                                                      .dump());
                // Comparing the text is enough, because the JSON library writes an object's keys
                // in a fixed order.
                if (mode == m_lastMouseMode)
                    return;
                m_lastMouseMode = mode;
                m_emit(TerminalFrames::frame(TerminalFrames::MouseMode, mode));
            });
    });
}

void TerminalAttach::input(const QByteArray &frame)
{
    if (m_state == State::Ended || frame.isEmpty())
        return;
    // The first byte says what the frame is and the rest is its payload.
    const auto op = static_cast<unsigned char>(frame[0]);
    const QByteArray payload = frame.mid(1);
    switch (op) {
    case TerminalFrames::Input:
        sendKeys(payload);
        break;
    case TerminalFrames::Resize: {
        int cols = 0, rows = 0;
        // A malformed payload, or a size with a zero in it, is ignored without an answer.
        if (TerminalFrames::readResize(payload, &cols, &rows) && cols > 0 && rows > 0)
            resize(cols, rows);
        break;
    }
    case TerminalFrames::Ping:
        m_emit(TerminalFrames::jsonFrame(
            TerminalFrames::Pong,
            {{"mode", m_options.mode == QLatin1String("owned") ? "owned" : "takeover"}}));
        break;
    case TerminalFrames::HistoryMore:
        historyMore();
        break;
    case TerminalFrames::Detach:
        end(std::nullopt);
        break;
    default:
        break;  // reports of the page (parity, anomalies, open latency) are not kept
    }
}

// Sends bytes as hexadecimal numbers, so no key needs quoting: the letter a and a carriage return
// become "61 0d". 300 bytes make three commands, of 128, 128 and 44 bytes.
void TerminalAttach::sendKeys(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); i += kKeysPerCommand) {
        QString command = QStringLiteral("send-keys -t %1 -H").arg(m_options.paneId);
        const qsizetype end = std::min(bytes.size(), i + kKeysPerCommand);
        // The number is formatted in a string of its own, because a pane id such as %1 in the
        // command would be taken for a placeholder by a later arg(). The unsigned cast keeps bytes
        // above 127 at two digits.
        for (qsizetype j = i; j < end; ++j)
            command += QStringLiteral(" %1").arg(uint(static_cast<unsigned char>(bytes[j])), 2, 16, QLatin1Char('0'));
        writeCommand(command);
    }
}

void TerminalAttach::writeCommand(const QString &command)
{
    if (m_state == State::Ended)
        return;
    // Keys typed while the control client is still starting wait for it,
    // in order, rather than being lost.
    if (!m_control || m_control->state() == QProcess::Starting) {
        const QByteArray line = command.toUtf8() + '\n';
        // A command that does not fit is dropped whole, so the store never holds half a line.
        if (m_commandsBeforeStart.size() + line.size() <= kMaxCommandsBeforeStart)
            m_commandsBeforeStart += line;
        return;
    }
    // After the control client has ended, commands are dropped.
    if (m_control->state() != QProcess::Running)
        return;
    m_control->write(command.toUtf8() + '\n');
}

void TerminalAttach::resize(int cols, int rows)
{
    if (!m_maySize)
        return;
    cols = std::min(cols, 10000);
    rows = std::min(rows, 10000);
    // All three values are filled in by one call: with chained calls a pane id of %2 would itself
    // be replaced by the width.
    writeCommand(QStringLiteral("resize-window -t %1 -x %2 -y %3").arg(m_options.paneId, QString::number(cols), QString::number(rows)));
    const TmuxClient tmux = m_tmux;
    const QString paneId = m_options.paneId;
    // Reports the size the pane really has after a short wait, not the one asked for: in a split
    // window the pane is smaller than the window.
    QTimer::singleShot(50, this, [this, tmux, paneId]() {
        AsyncWork::run(
            this, [tmux, paneId]() { return tmux.paneFormat(paneId, QStringLiteral("#{pane_width} #{pane_height}")); },
            [this](const std::optional<QString> &size) {
                if (m_state != State::Live || !size)
                    return;
                const QStringList f = size->split(QLatin1Char(' '));
                if (f.size() == 2)
                    m_emit(TerminalFrames::geometry(f[0].toInt(), f[1].toInt()));
            });
    });
}

void TerminalAttach::historyMore()
{
    const TmuxClient tmux = m_tmux;
    const QString paneId = m_options.paneId;
    const int sent = m_historySent;
    // Without a history limit the snapshot had no history, but paging still needs a step.
    const int page = m_options.historyLimit > 0 ? m_options.historyLimit : 2000;
    AsyncWork::run(
        this,
        [tmux, paneId, sent, page]() {
            OlderPage older;
            const auto size = tmux.paneFormat(paneId, QStringLiteral("#{history_size}"));
            const int history = size ? size->toInt() : 0;
            if (sent >= history)
                return older;
            // With 2000 lines sent, 5000 in the history and pages of 2000, `first` is 4000 and
            // lines -4000 to -2001 are captured. The next request reaches 5000 and reports the
            // top.
            const int first = std::min(history, sent + page);
            const auto r = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-e"),
                                                QStringLiteral("-S"), QString::number(-first), QStringLiteral("-E"),
                                                QString::number(-(sent + 1)), QStringLiteral("-t"), paneId});
            if (!r.ok)
                return older;
            older.bytes = capturedLines(r.output, &older.lines);
            // The page goes above text already sent, so its last line needs an end as well.
            if (older.lines > 0)
                older.bytes += "\r\n";
            older.atTop = first >= history;
            return older;
        },
        [this](const OlderPage &older) {
            if (m_state != State::Live)
                return;
            m_historySent += older.lines;
            if (older.lines > 0)
                m_emit(TerminalFrames::frame(TerminalFrames::HistoryOlder, older.bytes));
            // Sent even when there are no lines, so that the client knows its request is finished.
            m_emit(TerminalFrames::jsonFrame(TerminalFrames::HistoryOlderEnd,
                                             {{"atTop", older.atTop}, {"lines", older.lines}}));
        });
}

void TerminalAttach::checkPaneGone()
{
    // Several control lines can ask in quick succession; one query answers them all.
    if (m_state == State::Ended || m_checkQueued)
        return;
    m_checkQueued = true;
    const TmuxClient tmux = m_tmux;
    const QString paneId = m_options.paneId;
    AsyncWork::run(
        this, [tmux, paneId]() { return tmux.pane(paneId).has_value(); },
        [this](bool exists) {
            m_checkQueued = false;
            if (m_state == State::Ended)
                return;
            // A missing pane ends the attach as closed. If the pane exists but the control client
            // does not run, the client is told to retry. With both alive nothing happens.
            if (!exists)
                end(std::nullopt, true);
            else if (!m_control || m_control->state() == QProcess::NotRunning)
                endWithExit(QStringLiteral("peer_exited_retry"));  // the pane lives on: a fresh attach works
        });
}

// The first call wins: stop() sets Ended, so m_finish is called at most once. An error goes to
// m_finish without an Exit frame. m_finish comes last, and no member is used after it.
void TerminalAttach::end(const std::optional<QString> &error, bool paneClosed)
{
    if (m_state == State::Ended)
        return;
    if (paneClosed && !error)
        m_emit(TerminalFrames::jsonFrame(TerminalFrames::Exit, {{"code", 0}, {"reason", "pane_closed"}}));
    stop();
    if (m_finish)
        m_finish(error);
}

void TerminalAttach::endWithExit(const QString &reason)
{
    if (m_state == State::Ended)
        return;
    // Sent before end(), since sendFrame() lets nothing through afterwards.
    m_emit(TerminalFrames::jsonFrame(TerminalFrames::Exit, {{"code", 0}, {"reason", reason.toStdString()}}));
    end(std::nullopt);
}

// No frame and no error, but m_finish is still called.
void TerminalAttach::endQuietly()
{
    end(std::nullopt);
}

void TerminalAttach::sendFrame(const QByteArray &frame)
{
    if (m_state != State::Ended)
        m_emit(frame);
}

void TerminalAttach::stop()
{
    // Set first, so that results still on their way find the attach ended. A second call does
    // nothing harmful: the window use and the process have been taken out by then.
    m_state = State::Ended;
    // Holds the window use itself and not this object, because it may run after the attach has
    // been destroyed.
    const auto release = [use = std::exchange(m_windowUse, nullptr)]() {
        if (use)
            QThreadPool::globalInstance()->start([use]() { use->end(); });
    };
    if (!m_control) {
        release();
        return;
    }
    QProcess *control = m_control;
    m_control = nullptr;
    // From here the process outlives the attach: its signals no longer reach this object, and
    // without a parent it is not destroyed, still running, along with it.
    control->disconnect(this);
    control->setParent(nullptr);
    // A process that is not running will not emit finished(), so both steps are done here.
    if (control->state() == QProcess::NotRunning) {
        control->deleteLater();
        release();
        return;
    }
    // Closing its input ends the control client; it is killed if it lingers.
    // The window is given back after it, so no size it was sent comes later.
    QObject::connect(control, &QProcess::finished, control, release);
    QObject::connect(control, &QProcess::finished, control, &QObject::deleteLater);
    control->closeWriteChannel();
    // The process is the timer's context, so the timer is dropped if the process ends and is
    // deleted earlier.
    QTimer::singleShot(2000, control, [control]() { control->kill(); });
}
