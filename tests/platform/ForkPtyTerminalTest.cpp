/*
 * Runs real shell children on a pseudo-terminal and follows each from start to end. Output comes
 * in through the received signal, the end through exited, which carries a status number and a flag
 * that is true for a child that exited by itself and false for one ended by a hang-up. Spies are
 * attached before start, so no signal can be missed.
 */
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Platform/ForkPtyTerminal.h>

#include <QSignalSpy>

#include <csignal>

namespace {

PseudoTerminal::Launch shell(const QString &script, int columns = 80, int rows = 24)
{
    PseudoTerminal::Launch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {QStringLiteral("-c"), script};
    // PATH lets the scripts find stty and sleep; the second variable is printed by the
    // conversation test to show that the environment reached the child.
    launch.environment = {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("VORLIX_PTY=on")};
    launch.columns = columns;
    launch.rows = rows;
    return launch;
}

// Everything the child printed so far.
struct Output {
    QByteArray bytes;
    // The lambda keeps this object's address, so an Output must not be copied or moved once built.
    explicit Output(PseudoTerminal &terminal)
    {
        QObject::connect(&terminal, &PseudoTerminal::received, &terminal, [this](const QByteArray &b) { bytes += b; });
    }
};

} // namespace

// The Linux pseudo-terminal with real children.
class ForkPtyTerminalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Output, typed input, the terminal size and the exit status.
    void conversation()
    {
        ForkPtyTerminal terminal;
        Output output(terminal);
        QSignalSpy exits(&terminal, &PseudoTerminal::exited);
        QString error;
        // stty prints rows before columns, so 100 columns by 30 rows reads "30 100". The read
        // holds the child between its two size reports until the test types a line.
        QVERIFY2(terminal.start(shell(QStringLiteral("printf 'ready %s ' \"$VORLIX_PTY\"; stty size; read line; "
                                                     "echo \"got:$line\"; stty size; exit 3"),
                                      100, 30),
                                &error),
                 qPrintable(error));
        QVERIFY(terminal.isRunning() && terminal.processId() > 0);
        // Waiting for the first size keeps the resize below from changing it.
        QTRY_VERIFY(output.bytes.contains("ready on 30 100"));
        terminal.resize(90, 20);
        // Enter sends a carriage return, which the terminal's default input mode turns into the
        // newline that read waits for.
        terminal.write("a line\r");
        QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1, 10000);
        QVERIFY2(output.bytes.contains("got:a line") && output.bytes.contains("20 90"), output.bytes.constData());
        QCOMPARE(exits.at(0).at(0).toInt(), 3);
        QCOMPARE(exits.at(0).at(1).toBool(), true);
        QVERIFY(!terminal.isRunning());
        QCOMPARE(terminal.processId(), 0);
    }

    // A hang-up ends a child that waits; the end is reported once.
    void terminateHangsUp()
    {
        ForkPtyTerminal terminal;
        QSignalSpy exits(&terminal, &PseudoTerminal::exited);
        QString error;
        QVERIFY(terminal.start(shell(QStringLiteral("sleep 100")), &error));
        terminal.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1, 10000);
        QCOMPARE(exits.at(0).at(1).toBool(), false);
        // Events run a little longer so that a second exited signal would be counted.
        TestWait::run(50);
        QCOMPARE(exits.size(), 1);
    }

    // The child goes with the terminal.
    void destructionKillsTheChild()
    {
        qint64 pid = 0;
        {
            ForkPtyTerminal terminal;
            QString error;
            // An ignored signal stays ignored across exec, so sleep ignores the hang-up too and
            // the destructor needs something stronger.
            QVERIFY(terminal.start(shell(QStringLiteral("trap '' HUP; sleep 100")), &error));
            pid = terminal.processId();
            QVERIFY(::kill(pid_t(pid), 0) == 0);
        }
        // Signal 0 only tests whether the process exists. A dead child not yet waited for still
        // counts as existing, so the destructor must also have reaped it.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }

    void missingProgram()
    {
        ForkPtyTerminal terminal;
        QSignalSpy exits(&terminal, &PseudoTerminal::exited);
        PseudoTerminal::Launch launch;
        launch.program = QStringLiteral("/nonexistent/program");
        QString error;
        // Start succeeds even though the program does not exist; the failure arrives later as exit
        // status 127, the shell's convention for a command not found.
        QVERIFY(terminal.start(launch, &error));
        QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1, 10000);
        QCOMPARE(exits.at(0).at(0).toInt(), 127);
        // Started once only.
        QVERIFY(!terminal.start(launch, &error));
        QVERIFY(!error.isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(ForkPtyTerminalTest)
#include "ForkPtyTerminalTest.moc"
