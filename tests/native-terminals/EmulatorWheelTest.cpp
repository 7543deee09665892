/*
 * Checks how wheel and trackpad scrolling over a tmux pane becomes tmux commands. Scroll events
 * are first gathered into whole lines, a one-line reply is parsed into the pane's flags and size,
 * and that state picks the commands for a number of lines and a pointer cell. A client list
 * supplies the offset of the visible part of the window, which shifts the reported cell. The last
 * test joins these steps in the router, over a fake tmux that gives canned replies and records the
 * calls it gets.
 */
#include <NativeTerminals/EmulatorError.h>
#include <NativeTerminals/EmulatorWheelAccumulator.h>
#include <NativeTerminals/EmulatorWheelPaneState.h>
#include <NativeTerminals/EmulatorWheelRouter.h>
#include <NativeTerminals/EmulatorWheelViewport.h>

#include "support/CommandText.h"
#include "support/TestMain.h"

#include <QMutex>

namespace {

using WheelEvent = EmulatorWheelAccumulator::Event;

EmulatorWheelPaneState paneState(const QString &reply)
{
    const auto state = EmulatorWheelPaneState::fromReply(reply);
    Q_ASSERT(state);
    return *state;
}

// A fake tmux for the router: canned replies per command, every command recorded.
struct FakeTmux {
    QMutex mutex;
    QString paneReply;
    QString clientsReply;
    bool failState = false;
    QList<QStringList> commands;

    // The returned function keeps a pointer to this object, so the fake must outlive the router
    // that was given it.
    EmulatorWheelRouter::Run run()
    {
        return [this](const QStringList &args) -> QString {
            QMutexLocker lock(&mutex);
            commands.append(args);
            if (args.value(0) == QStringLiteral("display-message")) {
                if (failState)
                    throw EmulatorError::tmuxFailed(args, 1, QStringLiteral("can't find pane"));
                return paneReply;
            }
            if (args.value(0) == QStringLiteral("list-clients"))
                return clientsReply;
            return {};
        };
    }
    // Shortens each recorded command to its first word and keeps -H as a mark, because send-keys
    // serves both for the raw bytes of a mouse report and for copy-mode scrolling with -X.
    QStringList verbs()
    {
        QMutexLocker lock(&mutex);
        QStringList out;
        for (const QStringList &command : commands)
            out << command.value(0) + (command.contains(QStringLiteral("-H")) ? QStringLiteral(" -H") : QString());
        return out;
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for its
// namesake, which then runs once per row.
class EmulatorWheelTest : public QObject {
    Q_OBJECT

private slots:
    // Classic wheels move three lines a notch; trackpads carry fractions of a
    // cell; new gestures, pauses and reversals start again; 40 lines at most.
    void accumulator()
    {
        // One accumulator goes through the whole sequence, so an expectation can depend on the
        // remainder, direction and time left by earlier events. An event holds the distance,
        // whether it is in points rather than notches, the time in seconds and whether a gesture
        // starts.
        EmulatorWheelAccumulator wheel;
        QCOMPARE(wheel.accumulate(WheelEvent{1.0, false, 1.0, false}, 16), 3);
        QCOMPARE(wheel.accumulate(WheelEvent{-1.0, false, 1.1, false}, 16), -3);

        // A trackpad gesture: 10 points a step on 16-point cells.
        QCOMPARE(wheel.accumulate(WheelEvent{10, true, 2.00, true}, 16), 0);
        // The first event left 10 / 16 = 0.625 of a line. This one makes it 1.25, so one line goes
        // out and 0.25 stays.
        QCOMPARE(wheel.accumulate(WheelEvent{10, true, 2.01, false}, 16), 1);
        QCOMPARE(wheel.remainder, 0.25);
        QCOMPARE(wheel.accumulate(WheelEvent{12, true, 2.02, false}, 16), 1);
        QCOMPARE(wheel.remainder, 0.0);
        // Leaves half a line upward for the reversal to drop. If it were kept, the next event
        // would end at 0 and not at -0.5.
        QCOMPARE(wheel.accumulate(WheelEvent{8, true, 2.03, false}, 16), 0);
        // Reversal drops the upward half line.
        QCOMPARE(wheel.accumulate(WheelEvent{-8, true, 2.04, false}, 16), 0);
        QCOMPARE(wheel.remainder, -0.5);
        // A pause of more than 0.25 s drops it too.
        QCOMPARE(wheel.accumulate(WheelEvent{-8, true, 2.30, false}, 16), 0);
        // 0.26 s have passed since the last event. Added to the kept half, this one would have
        // made a whole line.
        QCOMPARE(wheel.remainder, -0.5);
        // The start of a gesture does as well.
        QCOMPARE(wheel.accumulate(WheelEvent{-8, true, 2.31, true}, 16), 0);
        QCOMPARE(wheel.remainder, -0.5);
        QCOMPARE(wheel.accumulate(WheelEvent{-8, true, 2.32, false}, 16), -1);

        // Beyond 40 lines: 40, and nothing carried.
        QCOMPARE(wheel.accumulate(WheelEvent{20, false, 5.0, true}, 16), 40);
        QCOMPARE(wheel.remainder, 0.0);
        // -1000.5 / 10 is -100.05 lines: the whole part is cut to 40 and only the fraction -0.05
        // stays. It is not exact in binary, hence the tolerance below.
        QCOMPARE(wheel.accumulate(WheelEvent{-1000.5, true, 5.1, false}, 10), -40);
        QVERIFY(qAbs(wheel.remainder + 0.05) < 1e-9);
        // Nothing counts without a usable cell height.
        QCOMPARE(wheel.accumulate(WheelEvent{30, true, 6.0, true}, 0), 0);
        // An infinite distance has to be caught before it is converted to int, which C++ leaves
        // undefined for such a value.
        QCOMPARE(wheel.accumulate(WheelEvent{qInf(), true, 6.1, false}, 16), 0);
    }

    void paneStateReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("valid");
        QTest::newRow("nine integers") << QStringLiteral("1 0 0 0 1 80 24 0 0") << true;
        QTest::newRow("words are skipped") << QStringLiteral("1 x 0 0 0 1 80 24 0 0") << true;
        QTest::newRow("eight") << QStringLiteral("1 0 0 0 1 80 24 0") << false;
        QTest::newRow("ten") << QStringLiteral("1 0 0 0 1 80 24 0 0 0") << false;
        QTest::newRow("zero width") << QStringLiteral("0 0 0 0 0 0 24 0 0") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void paneStateReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, valid);
        const auto state = EmulatorWheelPaneState::fromReply(reply);
        QCOMPARE(state.has_value(), valid);
        // Only the plain nine-integer row gets here: the rows of eight and ten begin alike but
        // give no state. Its first and fifth numbers are 1, for the alternate screen and copy
        // mode.
        if (state && reply.startsWith(QStringLiteral("1 0"))) {
            QVERIFY(state->alternateOn && !state->mouseAnyFlag && state->paneInMode);
            QCOMPARE(state->paneWidth, 80);
            QCOMPARE(state->paneHeight, 24);
        }
    }

    // The first matching row decides: history or copy mode, mouse report,
    // arrow keys, copy-mode scrolling.
    void commands_data()
    {
        QTest::addColumn<QString>("state");  // alt mouse sgr utf8 mode w h left top
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("commands");
        const QString plain = QStringLiteral("0 0 0 0 0 80 24 0 0");
        const QString inMode = QStringLiteral("0 0 0 0 1 80 24 0 0");
        const QString sgr = QStringLiteral("0 1 1 0 0 80 24 0 0");
        const QString alt = QStringLiteral("1 0 0 0 0 80 24 0 0");
        QTest::newRow("no lines") << plain << 0 << 0 << 0 << false << 0 << QString();
        QTest::newRow("up enters copy mode")
            << plain << 3 << 0 << 0 << false << 0 << QStringLiteral("copy-mode -e -t %5\nsend-keys -t %5 -X -N 3 scroll-up");
        QTest::newRow("down at the live end sends nothing") << plain << -3 << 0 << 0 << false << 0 << QString();
        QTest::newRow("up in copy mode") << inMode << 2 << 0 << 0 << false << 0 << QStringLiteral("send-keys -t %5 -X -N 2 scroll-up");
        QTest::newRow("down in copy mode")
            << inMode << -4 << 0 << 0 << false << 0 << QStringLiteral("send-keys -t %5 -X -N 4 scroll-down");
        // The history flag is looked at before the mouse flag, and the modifiers leave no trace in
        // the copy-mode commands.
        QTest::newRow("shift scrolls history over mouse mode")
            << sgr << 1 << 5 << 5 << true << 16 << QStringLiteral("copy-mode -e -t %5\nsend-keys -t %5 -X -N 1 scroll-up");
        QTest::newRow("copy mode wins over mouse mode")
            << QStringLiteral("0 1 1 0 1 80 24 0 0") << -1 << 0 << 0 << false << 0 << QStringLiteral("send-keys -t %5 -X -N 1 scroll-down");
        // Cells count from 0 in the call and from 1 in the report, so column 9 and row 4 go out as
        // 10 and 5.
        QTest::newRow("sgr report up")
            << sgr << 1 << 9 << 4 << false << 0 << QStringLiteral("send-keys -t %5 -H 1b 5b 3c 36 34 3b 31 30 3b 35 4d");
        // One report stands for one line, so two lines repeat the whole sequence. The button is 64
        // for up and 65 for down, with the modifiers added: 65 + 16 = 81.
        QTest::newRow("sgr report down with ctrl, twice")
            << sgr << -2 << 0 << 0 << false << 16
            << QStringLiteral("send-keys -t %5 -H 1b 5b 3c 38 31 3b 31 3b 31 4d 1b 5b 3c 38 31 3b 31 3b 31 4d");
        QTest::newRow("sgr report with alt") << sgr << 1 << 0 << 0 << false << 8
                                             << QStringLiteral("send-keys -t %5 -H 1b 5b 3c 37 32 3b 31 3b 31 4d");
        // Column 2 less the pane's left edge 10 is negative, as is row 1 less 5, so both are held
        // at the first cell.
        QTest::newRow("pointer left of and above the pane")
            << QStringLiteral("0 1 1 0 0 80 24 10 5") << 1 << 2 << 1 << false << 0
            << QStringLiteral("send-keys -t %5 -H 1b 5b 3c 36 34 3b 31 3b 31 4d");
        QTest::newRow("pointer beyond the right and bottom edges")
            << QStringLiteral("0 1 1 0 0 20 10 0 0") << 1 << 50 << 30 << false << 0
            << QStringLiteral("send-keys -t %5 -H 1b 5b 3c 36 34 3b 32 30 3b 31 30 4d");
        // Here a coordinate is a single byte, the position counted from 1 plus 32: column 2 gives
        // 35 (23 in hex) and row 3 gives 36 (24).
        QTest::newRow("legacy report") << QStringLiteral("0 1 0 0 0 300 300 0 0") << 1 << 2 << 3 << false << 0
                                       << QStringLiteral("send-keys -t %5 -H 1b 5b 4d 60 23 24");
        // 223 + 33 = 256 is the first column that no longer fits in a byte.
        QTest::newRow("legacy report caps at 255") << QStringLiteral("0 1 0 0 0 300 300 0 0") << 1 << 223 << 250 << false << 0
                                                   << QStringLiteral("send-keys -t %5 -H 1b 5b 4d 60 ff ff");
        // 99 + 33 = 132 (84 in hex) lies beyond ASCII, so UTF-8 needs two bytes for the column,
        // while row 0 stays the single byte 33 (21).
        QTest::newRow("utf8 report, two-byte column")
            << QStringLiteral("0 1 0 1 0 300 300 0 0") << -1 << 99 << 0 << false << 0
            << QStringLiteral("send-keys -t %5 -H 1b 5b 4d 61 c2 84 21");
        QTest::newRow("alternate screen: arrow keys up") << alt << 3 << 0 << 0 << false << 0 << QStringLiteral("send-keys -t %5 -N 3 Up");
        QTest::newRow("alternate screen: arrow keys down") << alt << -5 << 0 << 0 << false << 0
                                                           << QStringLiteral("send-keys -t %5 -N 5 Down");
    }
    void commands()
    {
        QFETCH(QString, state);
        QFETCH(int, lines);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(bool, history);
        QFETCH(int, modifiers);
        QFETCH(QString, commands);
        QCOMPARE(commandLines(paneState(state).commands(QStringLiteral("%5"), lines, col, row, history, modifiers, 0, 0)), commands);
    }

    // The viewer's view of a larger window starts at its offset.
    void reportUsesTheViewportOrigin()
    {
        const EmulatorWheelPaneState state = paneState(QStringLiteral("0 1 1 0 0 80 24 0 0"));
        // The origin is added before counting from 1: column 0 + 10 + 1 = 11 and row 0 + 2 + 1 =
        // 3.
        QCOMPARE(commandLines(state.commands(QStringLiteral("%5"), 1, 0, 0, false, 0, 10, 2)),
                 QStringLiteral("send-keys -t %5 -H 1b 5b 3c 36 34 3b 31 31 3b 33 4d"));
    }

    void viewport_data()
    {
        QTest::addColumn<QString>("clients");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("found once") << QStringLiteral("400 other @1 0 0\n500 vorlix-view-1-1 @4 7 3\n") << qint64(500) << true << 7 << 3;
        QTest::newRow("not listed") << QStringLiteral("400 vorlix-view-1-1 @4 0 0") << qint64(500) << false << 0 << 0;
        // Two matching rows leave no way to tell which offset applies, so neither is taken.
        QTest::newRow("listed twice") << QStringLiteral("500 vorlix-view-1-1 @4 0 0\n500 vorlix-view-1-1 @4 1 1")
                                      << qint64(500) << false << 0 << 0;
        QTest::newRow("other window") << QStringLiteral("500 vorlix-view-1-1 @5 0 0") << qint64(500) << false << 0 << 0;
        QTest::newRow("negative offset") << QStringLiteral("500 vorlix-view-1-1 @4 -1 0") << qint64(500) << false << 0 << 0;
        QTest::newRow("four fields") << QStringLiteral("500 vorlix-view-1-1 @4 0") << qint64(500) << false << 0 << 0;
        QTest::newRow("no pid") << QStringLiteral("0 vorlix-view-1-1 @4 0 0") << qint64(0) << false << 0 << 0;
    }
    void viewport()
    {
        QFETCH(QString, clients);
        QFETCH(qint64, pid);
        QFETCH(bool, found);
        QFETCH(int, x);
        QFETCH(int, y);
        const auto viewport =
            EmulatorWheelViewport::fromClients(clients, pid, QStringLiteral("vorlix-view-1-1"), QStringLiteral("@4"));
        QCOMPARE(viewport.has_value(), found);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        if (viewport)
            QCOMPARE(*viewport, (EmulatorWheelViewport{x, y}));
    }

    // One step: the pane's state, the viewport for a mouse report, then the
    // commands; failures drop the step silently; a closed router stops.
    void routerSteps()
    {
        FakeTmux tmux;
        tmux.paneReply = QStringLiteral("0 1 1 0 0 80 24 0 0");
        tmux.clientsReply = QStringLiteral("500 vorlix-view-1-1 @4 0 0");
        {
            EmulatorWheelRouter router(QStringLiteral("%5"), 500, QStringLiteral("vorlix-view-1-1"), QStringLiteral("@4"), tmux.run());
            router.scroll(1, 0, 0, false, 0);
            // The step may still be running when scroll returns, so the record and the canned
            // replies are read or changed only after this wait.
            router.waitUntilIdle();
            QCOMPARE(tmux.verbs(), QStringList({"display-message", "list-clients", "send-keys -H"}));

            // The client is not listed: nothing is sent.
            tmux.commands.clear();
            tmux.clientsReply = QStringLiteral("501 vorlix-view-1-1 @4 0 0");
            router.scroll(1, 0, 0, false, 0);
            router.waitUntilIdle();
            QCOMPARE(tmux.verbs(), QStringList({"display-message", "list-clients"}));

            // History needs no viewport.
            tmux.commands.clear();
            router.scroll(2, 0, 0, true, 0);
            router.waitUntilIdle();
            QCOMPARE(tmux.verbs(), QStringList({"display-message", "copy-mode", "send-keys"}));

            // A failed state query drops the step.
            tmux.commands.clear();
            // The fake records the query before it throws, so the query is still seen below, while
            // the exception must not leave the router.
            tmux.failState = true;
            router.scroll(2, 0, 0, true, 0);
            router.waitUntilIdle();
            QCOMPARE(tmux.verbs(), QStringList({"display-message"}));

            tmux.commands.clear();
            router.close();
            // After close not even the state query runs, and waitUntilIdle still has to return.
            router.scroll(2, 0, 0, true, 0);
            router.waitUntilIdle();
            QVERIFY(tmux.verbs().isEmpty());
        }
    }
};

VORLIX_TEST_MAIN_CORE(EmulatorWheelTest)
#include "EmulatorWheelTest.moc"
