// The sidebar's rules without a view: which groups and rows a search keeps
// and what they count, which group opens first, where a focused pane's group
// is, the avatar of each agent, what the sidebar shows for each state of the
// viewer, the sidebar width's bounds, the list items a collapse and a search
// leave, and the scrim of the wallpaper backdrops.

#include "support/TestMain.h"

#include <TerminalViewer/PaneSidebarModel.h>
#include <TerminalViewer/TerminalViewerWindowStore.h>
#include <TerminalViewerCore/PaneSidebarRules.h>
#include <UiKit/MacTerminalWallpaperScrim.h>

#include <QTest>

#include <cmath>
#include <limits>

// The data tables below use these types as columns, and QTest::addColumn and QFETCH look a
// column's type up in Qt's meta-type system. Declaring PaneGroup also serves the QList<PaneGroup>
// column, as Qt builds a list's meta-type from that of its element.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(PaneAgentKind)
Q_DECLARE_METATYPE(PaneGroup)

namespace {

// A group "id" titled `title` whose rows are "paneId:full label" with a
// trailing "*" for a running pane.
PaneGroup sidebarGroup(const QString &id, const QString &title, const QStringList &rows)
{
    PaneGroup group{id, title, {}, false, 0};
    // Each entry is taken by value because the marker is cut off it below. "%1:api server*"
    // becomes a running row with id "%1" and label "api server"; the star has to go before the
    // split, or it would end up in the label.
    for (QString entry : rows) {
        PaneRow row;
        row.isRunning = entry.endsWith(QLatin1Char('*'));
        if (row.isRunning)
            entry.chop(1);
        row.id = entry.section(QLatin1Char(':'), 0, 0);
        // With no end given, section() returns everything after the first colon, so a label may
        // itself contain colons.
        row.fullLabel = entry.section(QLatin1Char(':'), 1);
        row.label = row.fullLabel;
        group.rows.append(row);
        // The group stores its own count. describe() prints that stored number and does not
        // recount, so a filter that drops rows but leaves the old count shows up as a failure.
        group.runningCount += row.isRunning ? 1 : 0;
    }
    return group;
}

// "group(row,row) group(row)": what a filtered roster keeps, with running counts.
QString describe(const QList<PaneGroup> &groups)
{
    QStringList parts;
    for (const PaneGroup &group : groups) {
        QStringList ids;
        for (const PaneRow &row : group.rows)
            ids << row.id;
        // The order of the arg() calls matters: pane ids such as "%1" look like placeholders, and
        // a later arg() would replace them. The joined ids therefore go in last. The first roster
        // group comes out as "a[1](%1,%2)".
        parts << QStringLiteral("%1[%2](%3)").arg(group.id).arg(group.runningCount).arg(ids.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

// The groups differ in how many panes run: one of two in a, both in b, none in c. Expected strings
// in several tests depend on these ids, titles and labels, so changing an entry here means working
// those out again.
const QList<PaneGroup> roster{
    sidebarGroup(QStringLiteral("a"), QStringLiteral("Backend"),
                 {QStringLiteral("%1:api server*"), QStringLiteral("%2:Docs writer")}),
    sidebarGroup(QStringLiteral("b"), QStringLiteral("frontend"),
                 {QStringLiteral("%3:web build*"), QStringLiteral("%4:storybook*")}),
    sidebarGroup(QStringLiteral("c"), QStringLiteral("scratch"), {QStringLiteral("%5:notes")}),
};

// The list's items as "h:group" / "r:pane" (collapsed headers marked "+").
QString listItems(const PaneSidebarModel &model)
{
    QStringList items;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        // The sidebar model answers its own roles and those of PaneRosterModel on the same index,
        // so both sets are read here. Any item that is not a header is printed as a row.
        if (model.data(index, PaneSidebarModel::KindRole).toInt() == int(PaneSidebarModel::ItemKind::Header))
            items << QStringLiteral("h:") + model.data(index, PaneRosterModel::GroupIdRole).toString()
                    + (model.data(index, PaneSidebarModel::IsCollapsedRole).toBool() ? QStringLiteral("+") : QString());
        else
            items << QStringLiteral("r:") + model.data(index, PaneRosterModel::PaneIdRole).toString();
    }
    return items.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per table row.
class PaneSidebarRulesTest : public QObject {
    Q_OBJECT

private slots:
    void searchKeepsMatchingRows_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("kept");
        const QString all = describe(roster);
        QTest::newRow("no search") << "" << all;
        QTest::newRow("only spaces and line breaks") << " \n\t " << all;
        // Neither label in group a contains "backend"; the match on the title alone keeps both
        // rows.
        QTest::newRow("title in another case keeps every row") << "BACKEND" << "a[1](%1,%2)";
        // The spaces around the word are ignored. Group b has two running panes, but only %3
        // matches, so its count drops from 2 to 1.
        QTest::newRow("label in another case, counted alone") << "  WEB " << "b[1](%3)";
        QTest::newRow("idle match counts no running pane") << "docs" << "a[0](%2)";
        // Both labels in a contain an "s", in b only "storybook" does, and c matches by its title
        // as well as its label. Groups and rows stay in roster order.
        QTest::newRow("title and labels across groups") << "s" << "a[1](%1,%2) b[1](%4) c[0](%5)";
        QTest::newRow("nothing matches") << "zzz" << "";
    }

    void searchKeepsMatchingRows()
    {
        QFETCH(QString, search);
        QFETCH(QString, kept);
        QCOMPARE(describe(PaneSidebarRules::filteredGroups(roster, search)), kept);
        // Text that trims to nothing must not count as a search, which agrees with the whitespace
        // row above keeping the full roster.
        QCOMPARE(PaneSidebarRules::isSearching(search), !search.trimmed().isEmpty());
    }

    void defaultExpansion_data()
    {
        QTest::addColumn<QList<PaneGroup>>("groups");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<std::optional<QString>>("expanded");
        const PaneGroup idle1 = sidebarGroup(QStringLiteral("x"), QStringLiteral("x"), {QStringLiteral("%7:a")});
        const PaneGroup running = sidebarGroup(QStringLiteral("y"), QStringLiteral("y"), {QStringLiteral("%8:b*")});
        const PaneGroup idle3 = sidebarGroup(QStringLiteral("z"), QStringLiteral("z"), {QStringLiteral("%9:c")});
        // The selected pane's group wins although it is idle and another group has a running pane.
        // The optionals are spelled out because a table cell must have exactly the type of its
        // column.
        QTest::newRow("the selected pane's group, third") << QList{idle1, running, idle3}
                                                          << std::optional<QString>(QStringLiteral("%9"))
                                                          << std::optional<QString>(QStringLiteral("z"));
        QTest::newRow("no selection: the running group") << QList{idle1, running, idle3} << std::optional<QString>()
                                                        << std::optional<QString>(QStringLiteral("y"));
        // An id that no group lists is treated like no selection, so the choice falls to the
        // running group y and not to x, which comes first.
        QTest::newRow("selection not listed: the running group")
            << QList{idle1, running} << std::optional<QString>(QStringLiteral("%99"))
            << std::optional<QString>(QStringLiteral("y"));
        QTest::newRow("nothing runs: the first") << QList{idle1, idle3} << std::optional<QString>()
                                                 << std::optional<QString>(QStringLiteral("x"));
        QTest::newRow("no groups: none") << QList<PaneGroup>{} << std::optional<QString>(QStringLiteral("%1"))
                                         << std::optional<QString>();
    }

    void defaultExpansion()
    {
        QFETCH(QList<PaneGroup>, groups);
        QFETCH(std::optional<QString>, selected);
        QFETCH(std::optional<QString>, expanded);
        QCOMPARE(PaneSidebarRules::defaultExpandedGroup(groups, selected), expanded);
    }

    void groupOfAPane()
    {
        QCOMPARE(PaneSidebarRules::groupContaining(roster, QStringLiteral("%4")), std::optional<QString>(QStringLiteral("b")));
        // "%44" starts with the listed id "%4", so this fails if ids are compared by prefix
        // instead of as a whole.
        QCOMPARE(PaneSidebarRules::groupContaining(roster, QStringLiteral("%44")), std::nullopt);
        QCOMPARE(PaneSidebarRules::groupContaining({}, QStringLiteral("%1")), std::nullopt);
    }

    void avatarOfEachAgent_data()
    {
        QTest::addColumn<PaneAgentKind>("kind");
        QTest::addColumn<QString>("avatar");
        QTest::newRow("claude") << PaneAgentKind::Claude << "claude";
        QTest::newRow("codex") << PaneAgentKind::Codex << "codex";
        QTest::newRow("cursor draws as codex") << PaneAgentKind::Cursor << "codex";
        QTest::newRow("gemini") << PaneAgentKind::Gemini << "gemini";
        // This kind and the next two have no avatar of their own and share the one of the Unknown
        // kind.
        QTest::newRow("agy") << PaneAgentKind::Agy << "unknown";
        QTest::newRow("codebuddy") << PaneAgentKind::CodeBuddy << "unknown";
        QTest::newRow("opencode") << PaneAgentKind::OpenCode << "unknown";
        QTest::newRow("shell") << PaneAgentKind::Shell << "shell";
        QTest::newRow("unknown") << PaneAgentKind::Unknown << "unknown";
    }

    void avatarOfEachAgent()
    {
        QFETCH(PaneAgentKind, kind);
        QFETCH(QString, avatar);
        QCOMPARE(PaneSidebarRules::avatarKind(kind), avatar);
    }

    void sidebarContentForEachState_data()
    {
        using K = ViewerState::Kind;
        using C = TerminalViewerWindowStore::SidebarContent;
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("searching");
        // Both enums travel as int, since neither is declared as a meta-type above; the test casts
        // the state back before the call.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("content");
        const struct {
            const char *name;
            K kind;
            C content;
        } empties[] = {
            {"reconnecting", K::Reconnecting, C::Connecting},
            {"account unreachable", K::LocalAccountUnreachable, C::Connecting},
            {"daemon not running: the column says so", K::DaemonNotRunning, C::Nothing},
            {"connecting", K::Connecting, C::Connecting},
            {"signed out: the column says so", K::SignedOut, C::Nothing},
            {"account mismatch: the column says so", K::LocalAccountMismatch, C::Nothing},
            {"no panes", K::NoPanes, C::Empty},
            {"streaming running", K::StreamingRunning, C::Empty},
            {"streaming idle", K::StreamingIdle, C::Empty},
            {"pane ended", K::PaneEnded, C::Empty},
        };
        // All ten states are tried with no groups and no search, the only combination in this
        // table where the state decides the content.
        for (const auto &row : empties)
            QTest::newRow(row.name) << true << false << int(row.kind) << int(row.content);
        // The search outranks the state: Connecting with no groups gives Connecting, but with a
        // search it gives Empty.
        QTest::newRow("a search matching nothing while connecting") << true << true << int(K::Connecting) << int(C::Empty);
        // Once there are groups to show, the list stays, even in a state that would otherwise show
        // Connecting.
        QTest::newRow("groups listed while reconnecting") << false << false << int(K::Reconnecting) << int(C::List);
        QTest::newRow("groups found by a search") << false << true << int(K::StreamingIdle) << int(C::List);
    }

    void sidebarContentForEachState()
    {
        QFETCH(bool, empty);
        QFETCH(bool, searching);
        QFETCH(int, state);
        QFETCH(int, content);
        QCOMPARE(int(TerminalViewerWindowStore::sidebarContentFor(empty, searching, ViewerState::Kind(state))), content);
    }

    void sidebarWidthBounds_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("laidOut");
        QTest::newRow("too narrow") << 150.0 << 200.0;
        QTest::newRow("lower bound") << 200.0 << 200.0;
        QTest::newRow("default") << 260.0 << 260.0;
        QTest::newRow("upper bound") << 400.0 << 400.0;
        QTest::newRow("too wide") << 900.0 << 400.0;
        // NaN compares false with every number, so comparing against the bounds cannot settle it;
        // the default 260 is expected instead.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 260.0;
        // Infinity also gives the default and not the upper bound of 400, so a value that is not
        // finite has to be caught before clamping.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 260.0;
    }

    void sidebarWidthBounds()
    {
        QFETCH(double, stored);
        QFETCH(double, laidOut);
        QCOMPARE(TerminalViewerWindowStore::clampedSidebarWidth(stored), laidOut);
    }

    // Headers scroll with the rows in one list: the expanded group's rows
    // follow its header, a search opens every group it keeps, and only the
    // items that came or went are inserted or removed.
    void listItemsFollowExpansionAndSearch()
    {
        PaneSidebarModel model;
        model.setGroups(roster);
        // Setting the groups opens none of them; the model does not apply the default expansion by
        // itself.
        QCOMPARE(listItems(model), QStringLiteral("h:a+ h:b+ h:c+"));
        QVERIFY(!model.isEmpty());

        // The counters are connected after setGroups, so the first three headers are not counted.
        // Qt reports an inclusive range, hence the + 1 in both handlers.
        int inserted = 0;
        int removed = 0;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
        model.toggleGroup(QStringLiteral("b"));
        QCOMPARE(listItems(model), QStringLiteral("h:a+ h:b r:%3 r:%4 h:c+"));
        // Only %3 and %4 arrive, and the header of b stays in place while it loses its collapsed
        // mark. A model reset would leave this count at 0, and rebuilding the list would make the
        // removed count nonzero.
        QCOMPARE(inserted, 2);
        QCOMPARE(removed, 0);
        // At most one group is open outside a search: opening a closes b, and toggling a again
        // leaves no expanded group.
        model.toggleGroup(QStringLiteral("a"));
        QCOMPARE(listItems(model), QStringLiteral("h:a r:%1 r:%2 h:b+ h:c+"));
        QCOMPARE(model.expandedGroupId(), std::optional<QString>(QStringLiteral("a")));
        model.toggleGroup(QStringLiteral("a"));
        QCOMPARE(listItems(model), QStringLiteral("h:a+ h:b+ h:c+"));
        QCOMPARE(model.expandedGroupId(), std::nullopt);

        model.setSearchText(QStringLiteral("S"));
        QCOMPARE(listItems(model), QStringLiteral("h:a r:%1 r:%2 h:b r:%4 h:c r:%5"));
        // Index 3 is the header of b, after the header of a and its two rows. Only %4 is left of
        // its two running panes, so both counts are 1 and not 2.
        QCOMPARE(model.data(model.index(3), PaneRosterModel::GroupRunningCountRole).toInt(), 1);
        QCOMPARE(model.data(model.index(3), PaneSidebarModel::CountRole).toInt(), 1);
        model.setSearchText(QStringLiteral("nothing like it"));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.isEmpty());
        // The search opened groups without changing the stored expansion, so clearing it returns
        // to every group being collapsed, as before.
        model.setSearchText(QString());
        QCOMPARE(listItems(model), QStringLiteral("h:a+ h:b+ h:c+"));

        // A new roster keeps the expansion, even of a group that went.
        model.setExpandedGroupId(QStringLiteral("c"));
        // Group c is gone from this roster, so no listed header is open, yet the model still
        // answers c as its expanded group.
        model.setGroups({roster.at(0), roster.at(1)});
        QCOMPARE(listItems(model), QStringLiteral("h:a+ h:b+"));
        QCOMPARE(model.expandedGroupId(), std::optional<QString>(QStringLiteral("c")));
    }

    void backdropScrim_data()
    {
        QTest::addColumn<std::optional<double>>("luminance");
        QTest::addColumn<double>("dim");
        QTest::addColumn<bool>("floor");
        QTest::addColumn<std::optional<double>>("flat");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        using L = std::optional<double>;
        QTest::newRow("bright photo") << L(0.8) << 1.0 << false << L() << 0.72 << 0.55;
        // The brightness limit is exclusive: exactly 0.55 gets the weaker pair 0.52 and 0.38,
        // which an unknown luminance also uses. The next row halves that pair to 0.26 and 0.19.
        QTest::newRow("0.55 is not bright") << L(0.55) << 1.0 << false << L() << 0.52 << 0.38;
        QTest::newRow("luminance unknown") << L() << 0.5 << false << L() << 0.26 << 0.19;
        // The dim factor multiplies the pair before the cap: 0.72 * 1.6 = 1.152 is cut to 0.92,
        // while 0.55 * 1.6 = 0.88 stays below it.
        QTest::newRow("capped at 0.92") << L(0.8) << 1.6 << false << L() << 0.92 << 0.88;
        // Dimming alone gives 0.72 * 0.4 = 0.288 and 0.55 * 0.4 = 0.22. The floor lifts only the
        // bottom, to 0.565.
        QTest::newRow("floor of a white photo") << L(1.0) << 0.4 << true << L() << 0.288 << 0.565;
        QTest::newRow("no floor without luminance") << L() << 0.4 << true << L() << 0.208 << 0.152;
        // The flat value replaces both ends as it is, with neither the dim factor nor the floor
        // applied.
        QTest::newRow("flat override wins") << L(0.9) << 1.6 << true << L(0.3) << 0.3 << 0.3;
        QTest::newRow("dim not a number") << L(0.8) << std::numeric_limits<double>::quiet_NaN() << false << L() << 0.0
                                          << 0.0;
    }

    void backdropScrim()
    {
        QFETCH(std::optional<double>, luminance);
        QFETCH(double, dim);
        QFETCH(bool, floor);
        QFETCH(std::optional<double>, flat);
        QFETCH(double, top);
        QFETCH(double, bottom);
        const MacTerminalWallpaperScrim scrim = MacTerminalWallpaperScrim::forBackdrop(luminance, dim, floor, flat);
        // Products such as 0.72 * 0.4 are not exact in binary, hence the tolerance. A NaN result
        // fails too, because its comparison is false, and the message prints the value obtained.
        QVERIFY2(std::abs(scrim.top - top) < 1e-9, qPrintable(QString::number(scrim.top)));
        QVERIFY2(std::abs(scrim.bottom - bottom) < 1e-9, qPrintable(QString::number(scrim.bottom)));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it
// for the test to link.
VORLIX_TEST_MAIN_CORE(PaneSidebarRulesTest)
#include "PaneSidebarRulesTest.moc"
