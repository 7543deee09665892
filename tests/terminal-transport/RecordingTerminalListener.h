/*
 * Turns the callbacks of a transport into a flat log that a test can wait on and compare.
 * Callbacks share one event list, which keeps their order across kinds, except that wheel modes go
 * to a list of their own and output bytes to a buffer, with only a marker in the log. Waiting runs
 * the event loop and rescans the list by prefix, so an event that came before the wait still
 * counts. Nothing is cleared, so a repeat must be found by counting.
 */
#pragma once

#include "support/TestWait.h"

#include <LiveTerminalCore/TerminalMirrorListener.h>

#include <QByteArray>
#include <QStringList>
#include <QTest>

// A transport listener for tests: every callback as one line of text
// ("ready %1 80x24 takeover", "exit displaced_by_open", "reconnecting 1 0",
// ...), and all output bytes in arrival order.
class RecordingTerminalListener : public TerminalMirrorListener {
public:
    QStringList events;
    QByteArray output;
    QList<TerminalProtocol::MouseModePayload> wheelModes;

    void onReady(const TerminalProtocol::ReadyPayload &p) override
    {
        // The arguments go in with a single arg call on purpose. Pane ids look like placeholders,
        // and in chained calls a pane "%3" would be replaced by a later argument.
        events << QStringLiteral("ready %1 %2x%3 %4").arg(p.paneId, QString::number(p.cols), QString::number(p.rows), p.mode);
    }
    void onOutput(const QByteArray &bytes) override
    {
        // One piece of program output may arrive over several callbacks, so tests search the
        // joined bytes.
        output += bytes;
        events << QStringLiteral("output");
    }
    void onExit(const TerminalProtocol::ExitPayload &p) override
    {
        // An exit without a reason is logged as "exit -".
        events << QStringLiteral("exit ") + p.reason.value_or(QStringLiteral("-"));
    }
    void onError(const QString &message) override { events << QStringLiteral("error ") + message; }
    void onRefused(int status, const QString &message) override
    {
        events << QStringLiteral("refused %1 ").arg(status) + message;
    }
    void onGeometry(int64_t cols, int64_t rows) override { events << QStringLiteral("geometry %1x%2").arg(cols).arg(rows); }
    void onHistory(const QByteArray &bytes) override { events << QStringLiteral("history ") + QString::fromUtf8(bytes); }
    void onHistoryEnd() override { events << QStringLiteral("historyEnd"); }
    void onHistoryOlder(const QByteArray &bytes) override { events << QStringLiteral("older ") + QString::fromUtf8(bytes); }
    void onHistoryOlderEnd(bool atTop, int64_t lines) override
    {
        events << QStringLiteral("olderEnd %1 %2").arg(atTop).arg(lines);
    }
    void onReconnecting(int64_t attempt, int64_t delayMs) override
    {
        events << QStringLiteral("reconnecting %1 %2").arg(attempt).arg(delayMs);
    }
    void onPongMode(const QString &mode) override { events << QStringLiteral("pong ") + mode; }
    // A bool is formatted as a number, so turning the mouse on reads "mouse 1" and off "mouse 0".
    void onMouseMode(bool enabled) override { events << QStringLiteral("mouse %1").arg(enabled); }
    void onDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload) override { wheelModes << payload; }

    // Events that start with `prefix`.
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &e : events) {
            // Prefixes can overlap: "history" also finds "historyEnd", so add the trailing space
            // to get only the history bytes.
            if (e.startsWith(prefix))
                out << e;
        }
        return out;
    }
    // Runs the event loop until an event starts with `prefix` (or the time is up).
    bool waitFor(const QString &prefix, int timeoutMs = 10000) const
    {
        return TestWait::until([&] { return !matching(prefix).isEmpty(); }, timeoutMs);
    }
};
