// The agent-team rules without state: the name rule of teams, groups and
// terminals, agent kinds, task labels, the tool's argument lists, the pane a
// group is addressed by, and how a failed run is worded.
#include "support/TestMain.h"

#include <Teams/CrewCommandRunner.h>
#include <Teams/CrewRules.h>

#include <QProcessEnvironment>

// Checks CrewRules and two CrewCommandRunner helpers purely through their return values. Where a
// slot has a partner ending in _data, Qt Test runs it once per row of that table, and QFETCH reads
// the columns by name and type, so a renamed or retyped column must change in both. The slots
// share no fields, so their order does not matter.
class CrewRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowNameError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("a word") << "scratch" << "";
        QTest::newRow("40 characters") << QString(40, u'a') << "";
        QTest::newRow("41 characters") << QString(41, u'a') << "window.name.length_error";
        // This emoji takes two UTF-16 units, so the QString has size 80. The row passes only if
        // the limit of 40 counts characters, not QString units.
        QTest::newRow("40 emoji") << QString(QStringLiteral("\U0001F680")).repeated(40) << "";
        // Three spaces are within the limit as they stand, so the length error here means that a
        // name of nothing but spaces counts as too short.
        QTest::newRow("blank") << "   " << "window.name.length_error";
        QTest::newRow("spaces around a word") << "  api  " << "";
        QTest::newRow("full stop") << "shop.api" << "window.name.characters_error";
        QTest::newRow("colon") << "a:b" << "window.name.characters_error";
        QTest::newRow("quotation mark") << "say \"hi\"" << "window.name.characters_error";
        QTest::newRow("backslash") << "a\\b" << "window.name.characters_error";
        QTest::newRow("dollar and backtick") << "$(rm) `x`" << "window.name.characters_error";
        QTest::newRow("semicolon and bar") << "a;b|c" << "window.name.characters_error";
        // Trimming would strip the final tab or line feed and leave the valid "name", so this row
        // and the next hold only if the characters are checked on the untrimmed text.
        QTest::newRow("ends in a tab") << "name\t" << "window.name.characters_error";
        QTest::newRow("ends in a line feed") << "name\n" << "window.name.characters_error";
        QTest::newRow("escape character") << "a\x1b[31m" << "window.name.characters_error";
    }
    void windowNameError()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        // No error is std::nullopt, which value_or turns into the empty string that the accepted
        // rows expect.
        QCOMPARE(CrewRules::windowNameError(name).value_or(QString()), error);
    }

    void agentKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isAgent");
        QTest::addColumn<bool>("daemonKind");
        QTest::newRow("claude") << "claude" << true << true;
        QTest::newRow("tool path with an option") << "/usr/local/bin/codex --full-auto" << true << true;
        QTest::newRow("shell") << "shell" << false << false;
        QTest::newRow("unknown") << " Unknown " << false << false;
        // The one row where the two answers differ: bash is no agent, yet it does have a daemon
        // kind.
        QTest::newRow("bash") << "bash" << false << true;
        QTest::newRow("blank") << "  " << false << false;
    }
    void agentKinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, isAgent);
        QFETCH(bool, daemonKind);
        QCOMPARE(CrewRules::isAgentKind(text), isAgent);
        QCOMPARE(CrewRules::hasDaemonAgentKind(text), daemonKind);
    }

    void taskLabels()
    {
        QCOMPARE(CrewRules::displayableTaskLabel(std::nullopt), std::nullopt);
        // The leading spaces matter: the check mark must be found behind them, or this status text
        // would be shown as a task.
        QCOMPARE(CrewRules::displayableTaskLabel(QStringLiteral("  \u2713 done: shipped")), std::nullopt);
        QCOMPARE(CrewRules::displayableTaskLabel(QStringLiteral("\u2713 Pane %3 finished")), std::nullopt);
        QCOMPARE(CrewRules::displayableTaskLabel(QStringLiteral("\n fix the build \n")), QStringLiteral("fix the build"));
        QCOMPARE(CrewRules::displayableTaskLabel(QString(300, u'x'))->size(), 120);
    }

    void argumentLists()
    {
        // A name of only spaces leaves out the whole --name pair instead of passing an empty
        // value. The parentheses around the expected list keep its commas from splitting the
        // macro's arguments.
        QCOMPARE(CrewRules::agentGroupCreateArgs(4, QStringLiteral("codex"), QStringLiteral("   ")),
                 (QStringList{"agent-group", "create", "--count", "4", "--model", "codex"}));
        QCOMPARE(CrewRules::agentGroupCreateArgs(2, QStringLiteral("claude"), QStringLiteral(" scratch ")),
                 (QStringList{"agent-group", "create", "--count", "2", "--model", "claude", "--name", "scratch"}));
        QCOMPARE(CrewRules::addWorkersArgs(QStringLiteral("shop-1"), 2),
                 (QStringList{"crew", "add-worker", "--crew", "shop-1", "--count", "2"}));
    }

    void groupTargetPane()
    {
        CrewInfo group;
        group.isAgentGroup = true;
        group.members = {{QStringLiteral("%1"), QStringLiteral("shell")},
                         {QStringLiteral("%2"), QStringLiteral("codex"), QStringLiteral("@9")},
                         {QStringLiteral("%3"), QStringLiteral("codex")}};
        // %3 wins over the shell in front of it and over %2, which is also codex but carries the
        // extra value "@9".
        QCOMPARE(CrewRules::groupTargetPane(group), QStringLiteral("%3"));
        group.members.removeLast();
        // With %3 gone the shell %1 is the fallback; %2 is still passed over.
        QCOMPARE(CrewRules::groupTargetPane(group), QStringLiteral("%1"));
        group.members.removeFirst();
        // Only %2 is left, and it is not used even as a last resort.
        QCOMPARE(CrewRules::groupTargetPane(group), std::nullopt);
    }

    void orders()
    {
        // Needs both case folding and number order: by code units "T" sorts before "t", and "1"
        // before "9", either of which would put "Team 10" first.
        QVERIFY(CrewRules::finderCompare(QStringLiteral("team 9"), QStringLiteral("Team 10")) < 0);
        // The opposite rule: character by character, "1" is below "9", so %10 comes before %9.
        QVERIFY(CrewRules::scalarCompare(QStringLiteral("%10"), QStringLiteral("%9")) < 0);
    }

    void shortFailure_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("error output, spaces trimmed") << "" << "\n\n   disk full  \nmore" << "disk full";
        // Empty lines are skipped, as the row above shows, but a line of spaces and a tab is taken
        // as the first line. It trims to nothing, so the output is used and "later" is never
        // considered.
        QTest::newRow("blank first error line: the output") << "from stdout\n" << " \t \nlater" << "from stdout";
        QTest::newRow("nothing: the fallback") << "\n \n" << "" << "route failed";
        QTest::newRow("unicode line separator") << "" << "first\u2028second" << "first";
    }
    void shortFailure()
    {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, sentence);
        QCOMPARE(CrewCommandRunner::shortFailure({2, out, err}, QStringLiteral("crew.message.route_failed")).text(), sentence);
    }

    // The child's environment: the home resolved now, the tool beside it, the
    // package folders ahead on PATH.
    void childEnvironment()
    {
        QProcessEnvironment base;
        base.insert(QStringLiteral("VORLIX_HOME"), QStringLiteral("/elsewhere"));
        base.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        base.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        const QStringList env = CrewCommandRunner::environment(QStringLiteral("/home/me/.vorlix"), base);
        QVERIFY(env.contains(QStringLiteral("VORLIX_HOME=/home/me/.vorlix")));
        QVERIFY(env.contains(QStringLiteral("VORLIX_CREW_IMPL_BIN=/home/me/.vorlix/bin/vorlix")));
        QVERIFY(env.contains(QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin")));
        // Entries have the form NAME=value, so the list is joined and searched as text; looking
        // for an entry equal to "NO_COLOR" would miss "NO_COLOR=1".
        QVERIFY(!env.join(QLatin1Char('\n')).contains(QStringLiteral("NO_COLOR")));
        const QStringList noPath = CrewCommandRunner::environment(QStringLiteral("/h"), QProcessEnvironment());
        // Without an inherited PATH the package folders are followed by a default list of system
        // folders.
        QVERIFY(noPath.contains(QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")));
    }
};

VORLIX_TEST_MAIN_CORE(CrewRulesTest)
#include "CrewRulesTest.moc"
