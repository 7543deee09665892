// The roster rules: groups and their titles, row order, labels, locations and
// flags, and the model chips.

#include "support/TestMain.h"

#include <TerminalViewerCore/PaneGrouping.h>

#include <QTest>

#include <functional>

namespace {

// Builds a plain shell pane and lets a test change just the fields it is about. The edit runs
// last, so it can override any default, and an empty function is skipped. A pane left alone is in
// session work, window 1 named api, pane 0, which is why api and 1.0 turn up in expectations that
// never set them.
PaneEntry pane(const QString &id, const QString &windowId, const std::function<void(PaneEntry &)> &edit = {})
{
    PaneEntry p;
    p.paneId = id;
    p.sessionName = QStringLiteral("work");
    p.windowIndex = 1;
    p.windowId = windowId;
    p.windowName = QStringLiteral("api");
    p.paneIndex = 0;
    p.zav = QStringLiteral("zsh");
    if (edit)
        edit(p);
    return p;
}

// "title[row,row]" per group: a row is its id, with "*" for a manager.
QString shape(const QList<PaneGroup> &groups)
{
    // Flattens groups into one string, so a single comparison checks titles, group order, row
    // order and the manager flag together. Two groups come out as shop (a1)[%1] shop (b2)[%2].
    QStringList out;
    for (const PaneGroup &g : groups) {
        QStringList rows;
        for (const PaneRow &r : g.rows)
            rows << r.id + (r.isManager ? QStringLiteral("*") : QString());
        out << g.title + QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

using PaneList = std::vector<PaneEntry>;
// Test data columns hold their values as QVariant, so the vector type has to be known to the
// meta-type system. The macro must stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(PaneList)

class PaneGroupingTest : public QObject {
    Q_OBJECT

private slots:
    void groups_data()
    {
        QTest::addColumn<PaneList>("panes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty roster") << PaneList{} << "";
        QTest::newRow("one window, two panes") << PaneList{pane("%1", "@1"), pane("%2", "@1")} << "api[%1,%2]";
        // Pane %2 is in window @9 but names @1 as its home, and %1 shows that @1 is still there.
        // It moves into that group without affecting the title: its own window name x is not used.
        QTest::newRow("parked pane joins its live home window")
            << PaneList{pane("%1", "@1"), pane("%2", "@9", [](PaneEntry &p) { p.takeoverHomeWindowId = "@1"; p.windowName = "x"; })}
            << "api[%1,%2]";
        // Both panes name @1 as home, but no pane is actually in @1. Naming a home does not make
        // it live, so both stay grouped under @9, and the title comes from %2, the first of them.
        QTest::newRow("home window gone: parked pane stays where it is")
            << PaneList{pane("%2", "@9", [](PaneEntry &p) { p.takeoverHomeWindowId = "@1"; p.windowName = "parked"; }),
                        pane("%3", "@9", [](PaneEntry &p) { p.takeoverHomeWindowId = "@1"; p.windowName = "other"; })}
            << "parked[%2,%3]";
        // The kind of window decides the fallback here. An ordinary window without a name takes
        // the session name instead, as the last row of this table shows.
        QTest::newRow("agent group without a name")
            << PaneList{pane("%1", "@1", [](PaneEntry &p) { p.windowKind = "group"; p.windowName = ""; })} << "Agent Group[%1]";
        QTest::newRow("solo window whatever its name")
            << PaneList{pane("%1", "@1", [](PaneEntry &p) { p.soloWindow = true; })} << "Solo[%1]";
        // Both groups would be titled shop. Each gets the part of its crew id after the project in
        // brackets, so shop-a1 becomes shop (a1).
        QTest::newRow("two teams on one project told apart")
            << PaneList{pane("%1", "@1", [](PaneEntry &p) { p.crewId = "shop-a1"; p.crewProject = "shop"; }),
                        pane("%2", "@2", [](PaneEntry &p) { p.crewId = "shop-b2"; p.crewProject = "shop"; })}
            << "shop (a1)[%1] shop (b2)[%2]";
        // With no second team on the project there is nothing to tell apart, so no suffix is added
        // even though the crew id has one.
        QTest::newRow("one team keeps the project; no project: the id")
            << PaneList{pane("%1", "@1", [](PaneEntry &p) { p.crewId = "shop-a1"; p.crewProject = "shop"; }),
                        pane("%2", "@2", [](PaneEntry &p) { p.crewId = "team-7"; })}
            << "shop[%1] team-7[%2]";
        // Ids compare as numbers, so %10 comes after %4, and x goes last although it is first in
        // the input. The role must match exactly: %4 with Manager gets no star and sorts among the
        // ordinary panes.
        QTest::newRow("manager first, numeric order, non-numeric last")
            << PaneList{pane("x", "@1"), pane("%10", "@1"), pane("%2", "@1"),
                        pane("%30", "@1", [](PaneEntry &p) { p.role = "manager"; }),
                        pane("%4", "@1", [](PaneEntry &p) { p.role = "Manager"; })}
            << "api[%30*,%2,%4,%10,x]";
        // Alpha and alpha are equal when case is ignored, so the window ids decide: @1 goes before
        // @2, although the pane in @2 comes first in the input.
        QTest::newRow("titles sort case-insensitively, ties by id")
            << PaneList{pane("%1", "@3", [](PaneEntry &p) { p.windowName = "beta"; }),
                        pane("%2", "@2", [](PaneEntry &p) { p.windowName = "alpha"; }),
                        pane("%3", "@1", [](PaneEntry &p) { p.windowName = "Alpha"; })}
            << "Alpha[%3] alpha[%2] beta[%1]";
        // Only the title is visible in this form. The key made from session and index is checked
        // in groupKeysLocationsAndCounts.
        QTest::newRow("no window id: keyed by session and index, titled by session")
            << PaneList{pane("%1", "", [](PaneEntry &p) { p.windowName = ""; p.windowIndex = 2; })} << "work[%1]";
    }

    void groups()
    {
        QFETCH(PaneList, panes);
        QFETCH(QString, expected);
        QCOMPARE(shape(PaneGrouping::group(panes)), expected);
    }

    void groupKeysLocationsAndCounts()
    {
        // Four panes give three groups: %1 and %2 share window @1, %3 has no window id, and %4
        // belongs to a crew. They are expected in title order, api, shop, work, so the crew pane
        // given last lands in the middle.
        const auto groups = PaneGrouping::group(
            {pane("%1", "@1", [](PaneEntry &p) { p.load = "light"; }), pane("%2", "@1", [](PaneEntry &p) { p.paneIndex = 1; }),
             pane("%3", "", [](PaneEntry &p) { p.windowName = ""; p.windowIndex = 2; }),
             pane("%4", "@5", [](PaneEntry &p) { p.crewId = "c1"; p.crewProject = "shop"; p.sessionName = "shop-crew"; p.windowName = ""; p.windowIndex = 2; p.paneIndex = 1; })});
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).id, QStringLiteral("window:@1"));
        QCOMPARE(groups.at(0).rows.at(0).paneLocation, QStringLiteral("1.0"));
        QCOMPARE(groups.at(0).rows.at(1).paneLocation, QStringLiteral("1.1"));
        // Only %1 has a load set, so one of the two rows counts as running.
        QCOMPARE(groups.at(0).runningCount, 1);
        QCOMPARE(groups.at(1).title, QStringLiteral("shop"));
        // The location is window index, dot, pane index. For this crew pane, in session shop-crew,
        // a crew: prefix comes before the 2.1.
        QCOMPARE(groups.at(1).rows.at(0).paneLocation, QStringLiteral("crew:2.1"));
        QCOMPARE(groups.at(2).id, QStringLiteral("window:work:2"));
        QCOMPARE(groups.at(2).rows.at(0).paneLocation, QStringLiteral("2.0"));
    }

    void labels_data()
    {
        QTest::addColumn<PaneList>("panes");  // one pane
        QTest::addColumn<QString>("expected");  // "label|parentChip|fullLabel"
        // Wraps one edited pane in a list, so this table can use the same column type as the
        // grouping table.
        auto one = [](const std::function<void(PaneEntry &)> &edit) { return PaneList{pane("%1", "@1", edit)}; };
        // The task t is set as well, to show that a custom name is preferred to it.
        QTest::newRow("custom name wins") << one([](PaneEntry &p) { p.paneLabel = PaneLabelRow{"%1", {}, QString("My agent"), {}}; p.task = "t"; })
                                          << "My agent|-|My agent";
        QTest::newRow("dispatch task skipped for the topic")
            << one([](PaneEntry &p) { p.task = "run CREW-DISPATCH now"; p.topicPreview = "Refactor"; }) << "Refactor|-|Refactor";
        // The leading mark and the space after it are stripped from the title before it becomes
        // the label.
        QTest::newRow("contract task skipped for the title")
            << one([](PaneEntry &p) { p.task = "[crew contract] x"; p.paneTitle = "\u2733 Fix login"; }) << "Fix login|-|Fix login";
        // An assignment hides the pane's own task even when the assignment's text is empty, so own
        // is passed over and the search goes on to the topic.
        QTest::newRow("assignment task without text does not fall back")
            << one([](PaneEntry &p) { p.assignment = AssignmentRow{"%1", {}, "", "active", 0, 0}; p.task = "own"; p.topicPreview = "topic"; })
            << "topic|-|topic";
        // Stripping the spinner frame would leave an empty label, so the title is kept whole.
        QTest::newRow("only a braille spinner frame") << one([](PaneEntry &p) { p.paneTitle = "\u280B"; }) << "\u280B|-|\u280B";
        // The variation selector stands between the mark and the space. The mark then does not
        // count as a status prefix, and nothing is stripped.
        QTest::newRow("mark with variation selector is kept")
            << one([](PaneEntry &p) { p.paneTitle = "\u2733\uFE0F Deploy"; }) << "\u2733\uFE0F Deploy|-|\u2733\uFE0F Deploy";
        QTest::newRow("cd title skipped, shell without label") << one([](PaneEntry &p) { p.paneTitle = "cd src"; }) << "Terminal|-|Terminal";
        QTest::newRow("dot title skipped, daemon label") << one([](PaneEntry &p) { p.paneTitle = ".zshrc"; p.label = "shell 1"; })
                                                         << "shell 1|-|shell 1";
        // The project name is preferred to the directory name, so x does not appear.
        QTest::newRow("claude in project") << one([](PaneEntry &p) { p.zav = "claude"; p.crewProject = "shop"; p.cwdBasename = "x"; })
                                           << "Claude \u00B7 shop|-|Claude \u00B7 shop";
        QTest::newRow("claude alone") << one([](PaneEntry &p) { p.agentKind = "claude"; }) << "Claude|-|Claude";
        // A path is split for display: the last part becomes the label, the directory above it the
        // chip, and the full label keeps the whole path.
        QTest::newRow("path label with a parent") << one([](PaneEntry &p) { p.paneTitle = "/Users/me/code/shop"; })
                                                  << "shop|code|/Users/me/code/shop";
        QTest::newRow("home path without chip") << one([](PaneEntry &p) { p.paneTitle = "~/shop"; }) << "shop|-|~/shop";
        // The parent directory is a, a single character, which is too short to be worth a chip.
        QTest::newRow("parent too short") << one([](PaneEntry &p) { p.paneTitle = "/a/x"; }) << "x|-|/a/x";
        QTest::newRow("space and slash is no path") << one([](PaneEntry &p) { p.paneTitle = "fix a/b"; }) << "fix a/b|-|fix a/b";
        // The first 42 characters end exactly with the word "that". The cut still goes back to the
        // last space inside them, so that word is lost too and 37 characters remain before the
        // ellipsis.
        const QString words = QStringLiteral("Refactor the roster grouping rules so that teams sort well");
        QTest::newRow("long label cut at a word")
            << one([&](PaneEntry &p) { p.topicPreview = words; }) << "Refactor the roster grouping rules so\u2026|-|" + words;
        // There is no space to go back to, so the label is cut hard at the limit: 42 of the 60
        // characters, then the ellipsis. The full label is not shortened.
        const QString solid(60, QLatin1Char('x'));
        QTest::newRow("long label without spaces")
            << one([&](PaneEntry &p) { p.topicPreview = solid; }) << QString(42, QLatin1Char('x')) + "\u2026|-|" + solid;
        // The emoji is three code points and five UTF-16 units but one visible character. With the
        // 41 letters before it that makes 42, so it fits whole; counting units would cut it in the
        // middle.
        const QString emoji = QString(41, QLatin1Char('a')) + QStringLiteral("\U0001F469\u200D\U0001F4BB tail");
        QTest::newRow("elision counts user-perceived characters")
            << one([&](PaneEntry &p) { p.topicPreview = emoji; }) << QString(41, QLatin1Char('a')) + "\U0001F469\u200D\U0001F4BB\u2026|-|" + emoji;
    }

    void labels()
    {
        QFETCH(PaneList, panes);
        QFETCH(QString, expected);
        const PaneRow row = PaneGrouping::row(panes.front());
        // Joins the three results into one string for the comparison, with a dash standing for a
        // chip that is absent.
        QCOMPARE(row.label + QLatin1Char('|') + row.parentChip.value_or(QStringLiteral("-")) + QLatin1Char('|') + row.fullLabel,
                 expected);
    }

    void kindsRolesAndFlags()
    {
        // The agent kind is trimmed and compared without regard to case.
        QCOMPARE(PaneGrouping::classifyKind(pane("%1", "@1", [](PaneEntry &p) { p.agentKind = " Codex \n"; })), PaneAgentKind::Codex);
        // An agent kind of unknown does not settle the matter; the pane title is looked at next.
        QCOMPARE(PaneGrouping::classifyKind(pane("%1", "@1", [](PaneEntry &p) { p.agentKind = "unknown"; p.paneTitle = "Gemini CLI"; })),
                 PaneAgentKind::Gemini);
        // Only the last part of a command path counts, so /usr/bin/fish is recognised as a shell.
        QCOMPARE(PaneGrouping::classifyKind(pane("%1", "@1", [](PaneEntry &p) { p.zav = "/usr/bin/fish"; })), PaneAgentKind::Shell);
        QCOMPARE(PaneGrouping::classifyKind(pane("%1", "@1", [](PaneEntry &p) { p.zav = "vim"; })), PaneAgentKind::Unknown);
        QCOMPARE(PaneGrouping::resolveRole(pane("%1", "@1", [](PaneEntry &p) { p.role = "coworker"; })), QStringLiteral("worker"));
        QCOMPARE(PaneGrouping::resolveRole(pane("%1", "@1", [](PaneEntry &p) {
                     p.role = "boss";
                     p.paneLabel = PaneLabelRow{"%1", QString("manager"), {}, {}};
                 })),
                 QStringLiteral("manager"));
        for (const char *load : {"light", "heavy"})
            QVERIFY(PaneGrouping::isRunning(pane("%1", "@1", [&](PaneEntry &p) { p.load = load; })));
        // Load values are matched exactly: heavy counts as running, Heavy does not.
        QVERIFY(!PaneGrouping::isRunning(pane("%1", "@1", [](PaneEntry &p) { p.load = "Heavy"; })));
        // The marker words are found at the start, in the middle or at the end of a name, set off
        // by hyphens. The name latest contains the letters of test but not as a part of its own,
        // so it must not match.
        for (const char *name : {"test", "Test-api", "my-scratch-pad", "wt-42", "feature-wt", "a-test", "x-test-y", "worktree"})
            QVERIFY2(PaneGrouping::isStaleSession(name), name);
        QVERIFY(!PaneGrouping::isStaleSession("latest"));
        // A minus sign is accepted. An id without digits, or one too large for 64 bits, gives the
        // largest value instead of an error, which fits the rule that such panes sort last.
        QCOMPARE(PaneGrouping::paneIdNumeric("%-3"), -3);
        QCOMPARE(PaneGrouping::paneIdNumeric("%"), std::numeric_limits<int64_t>::max());
        QCOMPARE(PaneGrouping::paneIdNumeric("%99999999999999999999"), std::numeric_limits<int64_t>::max());
        // A row is made from one pane alone, so the parked flag depends on the home window id
        // being set and not on whether that window exists.
        const PaneRow parked = PaneGrouping::row(pane("%1", "@1", [](PaneEntry &p) { p.takeoverHomeWindowId = "@2"; p.load = "heavy"; }));
        QVERIFY(parked.isTakeoverParked);
        QCOMPARE(parked.statusCaption, QStringLiteral("running"));
    }

    void modelLabels_data()
    {
        // A string column cannot hold an absent value, so a marker text stands for it. This keeps
        // absent apart from blank, which has a row of its own below.
        QTest::addColumn<QString>("modelLabel");  // "<none>" for absent
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral("<none>");
        // The claude prefix and the trailing date are dropped, and the numbers after the name are
        // joined with a dot: 4 and 5 become 4.5.
        QTest::newRow("sonnet with date") << none << "claude-sonnet-4-5-20250929" << "Sonnet 4.5";
        QTest::newRow("opus") << none << "claude-opus-4-1" << "Opus 4.1";
        // Numbers that come before the name are not joined, so 3 and 5 stay separate words.
        QTest::newRow("number in head position") << none << "claude-3-5-haiku-20241022" << "3 5 Haiku";
        QTest::newRow("gpt codex") << none << "gpt-5-codex" << "GPT-5 Codex";
        QTest::newRow("gpt mini") << none << "gpt-4.1-mini" << "GPT-4.1 Mini";
        QTest::newRow("gemini") << none << "gemini-2.5-pro" << "Gemini 2.5 Pro";
        QTest::newRow("o3") << none << "o3" << "O3";
        QTest::newRow("default") << none << "default" << none;
        QTest::newRow("AUTO") << none << "AUTO" << none;
        QTest::newRow("gpt alone") << none << "gpt" << "GPT";
        QTest::newRow("cursor auto id") << none << "Unknown (Cursor Auto)" << "Cursor Auto";
        // This row and the next fix the limit for a trailing date: a last piece of five digits is
        // part of the name, one of six digits is dropped.
        QTest::newRow("five-digit last piece stays") << none << "model-x-12345" << "Model X 12345";
        QTest::newRow("six-digit last piece dropped") << none << "model-2-123456" << "Model 2";
        // Without its prefix nothing is left of this id, so there is no chip. The id gpt alone
        // does keep its name.
        QTest::newRow("claude alone") << none << "claude" << none;
        QTest::newRow("doubled separators") << none << "gpt--5" << "GPT-5";
        QTest::newRow("blank daemon label: id decides") << " \n" << "gpt-5" << "GPT-5";
        QTest::newRow("unknown daemon label ignored") << "Unknown model" << "o3" << "O3";
        QTest::newRow("cursor auto daemon label") << "Unknown (Cursor Auto)" << none << "Cursor Auto";
        // A usable daemon label wins over the model id. It is trimmed but otherwise left alone,
        // brackets included.
        QTest::newRow("daemon label shown as is") << " Sonnet 4.5 (observed) " << "gpt-5" << "Sonnet 4.5 (observed)";
        QTest::newRow("nothing known") << none << none << none;
    }

    void modelLabels()
    {
        QFETCH(QString, modelLabel);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        // The marker leaves the field unset instead of storing the marker text, so the code under
        // test meets a truly absent value.
        const PaneEntry entry = pane("%1", "@1", [&](PaneEntry &p) {
            if (modelLabel != QLatin1String("<none>"))
                p.modelLabel = modelLabel;
            if (model != QLatin1String("<none>"))
                p.model = model;
            p.modelReason = QStringLiteral("observed in output");
        });
        QCOMPARE(PaneGrouping::modelChipLabel(entry).value_or(QStringLiteral("<none>")), expected);
        // The reason reaches the row in every case of the table, including those that give no
        // chip.
        QCOMPARE(PaneGrouping::row(entry).modelReason, QStringLiteral("observed in output"));
    }
};

VORLIX_TEST_MAIN_CORE(PaneGroupingTest)
#include "PaneGroupingTest.moc"
