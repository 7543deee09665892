/*
 * Checks the environment given to child processes in two layers: one settles the terminal and
 * colour variables, the other redirects home and tmux variables while an isolation context is set.
 * Table rows become an environment, pass through one function and are compared with a written-out
 * result. The isolation tests must set the context before asking for a child environment, because
 * the static calls share it.
 */
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>

#include "support/TestMain.h"

namespace {

// Splits at the first '=', so X=a=b gives X the value a=b. Each entry needs an '=': without one,
// indexOf returns -1 and the whole text becomes both name and value.
QProcessEnvironment envOf(const QStringList &entries)
{
    QProcessEnvironment env;
    for (const QString &e : entries) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        env.insert(e.left(eq), e.mid(eq + 1));
    }
    return env;
}

// toStringList promises no order, so expected lists must be in sorted order too.
QStringList sortedEntries(const QProcessEnvironment &env)
{
    QStringList list = env.toStringList();
    list.sort();
    return list;
}

} // namespace

class TerminalEnvironmentTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, so a context left by one case
    // cannot redirect the next.
    void cleanup() { DesktopIsolation::clearContextForTesting(); }

    void sanitized_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("dumb, no colour") << QStringList{"TERM=dumb", "NO_COLOR=1"}
                                         << QStringList{"COLORTERM=truecolor", "TERM=xterm-256color"};
        // A filled COLORTERM and a TERM other than dumb are left alone, while FORCE_COLOR is
        // dropped even at 0.
        QTest::newRow("kept") << QStringList{"TERM=screen", "COLORTERM=24bit", "FORCE_COLOR=0"}
                              << QStringList{"COLORTERM=24bit", "TERM=screen"};
        // The match on dumb is case-sensitive, and an empty COLORTERM counts as missing.
        QTest::newRow("upper-case DUMB stays") << QStringList{"TERM=DUMB", "COLORTERM="}
                                               << QStringList{"COLORTERM=truecolor", "TERM=DUMB"};
        QTest::newRow("empty") << QStringList{} << QStringList{"COLORTERM=truecolor", "TERM=xterm-256color"};
    }
    void sanitized()
    {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        QCOMPARE(sortedEntries(TerminalEnvironment::sanitized(envOf(in))), out);
    }

    void sanitizedArray_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");
        // A repeated name keeps its first position but takes its last value, an empty TERM is
        // replaced where it stands, and the added COLORTERM comes before entries with no '=', such
        // as B.
        QTest::newRow("order") << QStringList{"A=1", "B", "TERM=", "A=2", "NO_COLOR=1"}
                               << QStringList{"A=2", "TERM=xterm-256color", "COLORTERM=truecolor", "B"};
        QTest::newRow("split at first =") << QStringList{"X=a=b", "TERM=vt100", "COLORTERM=x"}
                                          << QStringList{"X=a=b", "TERM=vt100", "COLORTERM=x"};
        QTest::newRow("colorterm added only") << QStringList{"TERM=screen"}
                                              << QStringList{"TERM=screen", "COLORTERM=truecolor"};
    }
    void sanitizedArray()
    {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        QCOMPARE(TerminalEnvironment::sanitizedArray(in), out);
    }

    void productionChildrenInheritEverything()
    {
        // With no context nothing is filtered, not even DAEMON_TOKEN and TMUX, which the isolated
        // case drops.
        DesktopIsolation::setContextForTesting(std::nullopt);
        const QProcessEnvironment base = envOf({"DAEMON_TOKEN=t", "TMUX=/x", "HOME=/h"});
        QCOMPARE(sortedEntries(DesktopIsolation::childEnvironment(base)), sortedEntries(base));
        QCOMPARE(DesktopIsolation::childHome(QStringLiteral("/h")), QStringLiteral("/h"));
    }

    void isolatedChildren_data()
    {
        QTest::addColumn<bool>("labelled");
        QTest::newRow("quarantined") << false;
        QTest::newRow("labelled") << true;
    }
    void isolatedChildren()
    {
        QFETCH(bool, labelled);
        DesktopIsolation::Context c;
        c.vorlixHome = QStringLiteral("/iso/.vorlix");
        c.accountHome = QStringLiteral("/iso/acct");
        c.stateDirectory = QStringLiteral("/iso/state");
        c.tmuxSocketDirectory = QStringLiteral("/tmp/vorlix-iso-1-x");
        if (labelled)
            c.launchLabel = QStringLiteral("com.vorlix.daemon.test.abcdef012345");
        DesktopIsolation::setContextForTesting(c);
        // The tmux, token, relay and board entries must vanish, HOME must be replaced and PATH
        // must pass.
        const QProcessEnvironment base = envOf({"VORLIX_HOME=/prod/.vorlix", "TMUX=/x", "TMUX_PANE=%1", "DAEMON_TOKEN=t",
                                                "RELAY_URL=u", "BOARD_PUSH_API=b", "TASK_BOARD_API=a",
                                                "CONTROL_TOKEN=c", "PATH=/bin", "HOME=/root"});
        const QProcessEnvironment child = DesktopIsolation::childEnvironment(base);
        QStringList expected{"HOME=/iso/acct", "PATH=/bin", "TMUX_TMPDIR=/tmp/vorlix-iso-1-x",
                             "VORLIX_CLI_LINK_DIRS=/iso/state/cli-links"};
        // Only a context with a launch label exports its vorlixHome, under two names plus a
        // marker.
        if (labelled)
            expected += QStringList{"MOSSY_LANTERN_HOME=/iso/.vorlix", "VORLIX_HOME=/iso/.vorlix", "VORLIX_HOME_INTENTIONAL=1"};
        else
            expected += QStringLiteral("VORLIX_HOME=/prod/.vorlix");  // neither replaced nor removed
        expected.sort();
        QCOMPARE(sortedEntries(child), expected);
        QCOMPARE(DesktopIsolation::childHome(QStringLiteral("/h")), QStringLiteral("/iso/acct"));

        // The list handed to the process runner carries both layers.
        const QStringList forChild = TerminalEnvironment::forChildProcess();
        QVERIFY(forChild.contains(QStringLiteral("HOME=/iso/acct")));
        // forChildProcess takes no argument, so a COLORTERM already set for the test run may
        // survive with another value; the check is then waived.
        QVERIFY(forChild.contains(QStringLiteral("COLORTERM=truecolor")) || qEnvironmentVariableIsSet("COLORTERM"));
    }
};

VORLIX_TEST_MAIN_CORE(TerminalEnvironmentTest)
#include "TerminalEnvironmentTest.moc"
