/*
 * Checks what the tmux runner returns, throws and passes on to the process runner below it. A
 * runner is built from a program, the arguments that select a server, a process runner and an
 * optional time limit; run() puts the server arguments before the command's own. Two cases start
 * real processes, with PrivateTmux supplying a server that must be up first, while the time limit
 * is checked with a canned result and so costs no waiting.
 */
#include <NativeTerminals/EmulatorError.h>
#include <NativeTerminals/TmuxRunner.h>

#include "support/PrivateTmux.h"
#include "support/TestMain.h"

#include <Platform/ProcessRunner.h>

class TmuxRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void runsAgainstTheGivenServer()
    {
        PrivateTmux tmux;
        QVERIFY(tmux.isStarted());
        const TmuxRunner runner(tmux.binary(), tmux.socketArgs(), SystemProcessRunner::shared());
        // The window id "new-session" prints comes back without its line feed.
        const QString window = runner.run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-P"),
                                           QStringLiteral("-F"), QStringLiteral("#{window_id}"), QStringLiteral("-s"),
                                           QStringLiteral("second")});
        QVERIFY2(window.startsWith(u'@') && !window.contains(u'\n'), qPrintable(window));
        // Asking through PrivateTmux rather than the runner shows that the session was made on the
        // very server the socket arguments name.
        QCOMPARE(tmux.output({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                              QStringLiteral("second"), QStringLiteral("#{window_id}")}),
                 window);
    }

    void failuresCarryTheirText()
    {
        PrivateTmux tmux;
        QVERIFY(tmux.isStarted());
        const TmuxRunner runner(tmux.binary(), tmux.socketArgs(), SystemProcessRunner::shared());
        try {
            runner.run({QStringLiteral("kill-session"), QStringLiteral("-t"), QStringLiteral("no-such-session")});
            // Reached only if run() returns, and ends the case there; without it a missing
            // exception would pass unnoticed.
            QFAIL("a failing command must throw");
        } catch (const EmulatorError &error) {
            QCOMPARE(error.kind(), EmulatorError::Kind::tmuxFailed);
            // The error keeps the command alone, without the socket arguments that were put in
            // front of it.
            QCOMPARE(error.args(), QStringList({"kill-session", "-t", "no-such-session"}));
            QCOMPARE(error.status(), 1);
            // The start of the description is the runner's own wording. The rest comes from tmux,
            // so only the session name is looked for.
            QVERIFY2(error.description().startsWith(QStringLiteral("tmux kill-session -t no-such-session exited 1: "))
                         && error.standardError().contains(QStringLiteral("no-such-session")),
                     qPrintable(error.description()));
            // The socket arguments never show.
            QVERIFY(!error.description().contains(tmux.socketArgs().last()));
        }

        // Nothing creates this file, so the process cannot start. That must be told apart from a
        // tmux that ran and failed.
        const TmuxRunner missing(TempHome::current()->path(QStringLiteral("no-tmux")), {}, SystemProcessRunner::shared());
        try {
            missing.run({QStringLiteral("list-sessions")});
            QFAIL("a missing tmux must throw");
        } catch (const EmulatorError &error) {
            QCOMPARE(error.kind(), EmulatorError::Kind::launchFailed);
            QVERIFY(!error.description().isEmpty());
        }
    }

    // A command that hangs ends at the runner's time limit.
    void timeLimit()
    {
        // Reports a timeout at once, so the case checks how the result is handled and which limit
        // was asked for, not the clock.
        FakeProcessRunner processes([](const ProcessRequest &request) {
            ProcessResult result;
            result.outcome = ProcessResult::Outcome::TimedOut;
            result.errorText = QStringLiteral("%1 did not finish").arg(request.program);
            return result;
        });
        const TmuxRunner runner(QStringLiteral("/usr/bin/tmux"), {QStringLiteral("-S"), QStringLiteral("/s")}, processes,
                                std::chrono::milliseconds(1500));
        QVERIFY_THROWS_EXCEPTION(EmulatorError, runner.run({QStringLiteral("list-clients")}));
        // value(0) yields a default request if none was recorded, so the comparisons fail instead
        // of crashing.
        const ProcessRequest request = processes.requests().value(0);
        QCOMPARE(request.arguments, QStringList({"-S", "/s", "list-clients"}));
        QCOMPARE(request.timeout, std::chrono::milliseconds(1500));
        QVERIFY(request.environment.contains(QStringLiteral("COLORTERM=truecolor")));
    }
};

VORLIX_TEST_MAIN_CORE(TmuxRunnerTest)
#include "TmuxRunnerTest.moc"
