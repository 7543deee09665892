#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/AsyncWait.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <TerminalViewerCore/PaneGrouping.h>

#include <QDirIterator>
#include <QRect>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

// The Live Terminal page of the built app, read over the accessibility bus:
// its sidebar lists the reference daemon's real tmux panes in the groups the
// pane model makes of them, in their order; pressing a group's header opens
// it, and pressing a pane's row selects that pane (the app remembers it in
// its preferences) and shows it live.
class AccessibleLiveTerminalTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;

    QString report() const
    {
        return m_session->rig.report()
            + RealAppRig::printedInFull(QStringLiteral("accessible tree"),
                                        m_session->reader ? m_session->reader->dump(m_session->window) : QString());
    }

    AccessibleReader &reader() { return *m_session->reader; }

    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    // A shell pane titled `title` in a new session whose window bears its name.
    QString newSession(const QString &name, const QString &title)
    {
        const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), name,
                                   QStringLiteral("-n"), name, QStringLiteral("-P"), QStringLiteral("-F"),
                                   QStringLiteral("#{pane_id}")});
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), title});
        return pane;
    }

    // The sidebar's items in the order the list shows them, top to bottom:
    // "group:<title>" for a header, the pane row's name for a row. The bus lists a
    // view's rows in the order they were made, and a row made when its group
    // opened comes after every header made before it.
    QStringList sidebarItems(const AccessibleReader::Node &list)
    {
        struct Placed {
            int top;
            QString item;
        };
        QList<Placed> placed;
        for (const AccessibleReader::Node &node : reader().findAll(list, [&](const AccessibleReader::Node &n) {
                 return reader().role(n) == QLatin1String("push button");
             })) {
            const QString description = reader().description(node);
            const std::optional<QRect> where = reader().extents(node);
            placed.append({where ? where->top() : std::numeric_limits<int>::max(),
                           description.startsWith(QLatin1String("pane-row-primary-"))
                               ? reader().name(node)
                               : QStringLiteral("group:") + reader().name(node)});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.top < b.top; });
        QStringList items;
        for (const Placed &each : std::as_const(placed))
            items << each.item;
        return items;
    }

    std::optional<AccessibleReader::Node> buttonNamed(const AccessibleReader::Node &root, const QString &prefix)
    {
        const QList<AccessibleReader::Node> found = reader().findAll(root, [&](const AccessibleReader::Node &n) {
            return reader().role(n) == QLatin1String("push button") && reader().name(n).startsWith(prefix);
        });
        return found.isEmpty() ? std::nullopt : std::optional(found.constFirst());
    }

    // The pane the app remembers as selected, read from its preferences file.
    QString rememberedPane()
    {
        QDirIterator files(m_session->rig.path(QStringLiteral("desktop-state")), {QStringLiteral("*.ini")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith("terminalViewerLastSelectedPaneId="))
                    return QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
            }
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        RealAppRig &rig = m_session->rig;
        rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        m_session->desktop.applyTo(rig.appEnvironment());
        QVERIFY2(rig.startDaemon(), qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    void listsTheDaemonsPanesGroupedAndSelectsOnPress()
    {
        Session &s = *m_session;
        const QString first = newSession(QStringLiteral("alpha"), QStringLiteral("api server"));
        const QString beside = tmux({QStringLiteral("split-window"), QStringLiteral("-d"), QStringLiteral("-t"), first,
                                     QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), beside, QStringLiteral("-T"), QStringLiteral("docs writer")});
        const QString other = newSession(QStringLiteral("beta"), QStringLiteral("web build"));
        QVERIFY2(!first.isEmpty() && !beside.isEmpty() && !other.isEmpty(), qPrintable(report()));

        // The groups the pane model makes of the daemon's panes.
        ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                                  ControlPlaneClient::kStandardRequestTimeout);
        std::vector<PaneEntry> panes;
        QVERIFY(RealAppRig::waitUntil(
            [&] {
                panes = AsyncWait::wait(client.listPanes());
                return panes.size() == 3;
            },
            20s));
        const QList<PaneGroup> groups = PaneGrouping::group(panes);
        QCOMPARE(groups.size(), 2);

        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        const auto list = reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));

        // The list opens the selected pane's group by itself; closed again,
        // every group is closed, and opening the first puts its rows between
        // headers already shown.
        QList<AccessibleReader::Node> opened;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         opened = reader().findAll(*list, [&](const AccessibleReader::Node &n) {
                             return reader().role(n) == QLatin1String("push button")
                                 && reader().name(n).endsWith(QLatin1String("expanded"));
                         });
                         return opened.size() == 1;
                     },
                     15s),
                 qPrintable(report()));
        QVERIFY(reader().press(opened.constFirst()));
        QVERIFY2(RealAppRig::waitUntil([&] { return sidebarItems(*list).size() == groups.size(); }, 15s),
                 qPrintable(sidebarItems(*list).join(QLatin1String(" | ")) + report()));

        // Every group in the model's order; each opened by its header in
        // turn shows the model's rows in order, the others closed.
        for (const PaneGroup &group : groups) {
            QStringList expected;
            for (const PaneGroup &each : groups) {
                expected << QStringLiteral("group:") + each.title;
                if (each.id != group.id)
                    continue;
                // A row reads its label and its pane's id.
                for (const PaneRow &row : each.rows)
                    expected << row.label + QStringLiteral(", ") + row.id;
            }
            const auto header = buttonNamed(*list, group.title + QLatin1Char(','));
            QVERIFY2(header, qPrintable(report()));
            if (reader().name(*header).contains(QLatin1String("collapsed")))
                QVERIFY(reader().press(*header));
            QStringList shown;
            const bool matches = RealAppRig::waitUntil(
                [&] {
                    shown = sidebarItems(*list);
                    for (QString &item : shown) {
                        if (item.startsWith(QLatin1String("group:")))
                            item = item.section(QLatin1Char(','), 0, 0);
                    }
                    return shown == expected;
                },
                15s);
            QVERIFY2(matches, qPrintable(shown.join(QLatin1String(" | ")) + QStringLiteral("\nexpected: ")
                                         + expected.join(QLatin1String(" | ")) + report()));
        }

        // Pressing a row selects its pane: the app remembers it.
        const PaneGroup &last = groups.constLast();
        const QList<AccessibleReader::Node> rows = reader().findAll(*list, [&](const AccessibleReader::Node &n) {
            return reader().description(n) == QStringLiteral("pane-row-primary-") + last.rows.constLast().id;
        });
        QVERIFY2(rows.size() == 1, qPrintable(report()));
        QVERIFY(reader().press(rows.constFirst()));
        QVERIFY2(RealAppRig::waitUntil([&] { return rememberedPane() == last.rows.constLast().id; }, 15s),
                 qPrintable(rememberedPane() + report()));

        // The column shows that pane live: the daemon streams it to the app
        // through a tmux client of its session.
        const QString session = tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                                      last.rows.constLast().id, QStringLiteral("#{session_name}")});
        QVERIFY2(!session.isEmpty(), qPrintable(report()));
        QString clients;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         clients = tmux({QStringLiteral("list-clients"), QStringLiteral("-F"),
                                         QStringLiteral("#{client_control_mode}:#{session_name}")});
                         return clients.split(QLatin1Char('\n')).contains(QStringLiteral("1:") + session);
                     },
                     30s),
                 qPrintable(clients + report()));
    }
};

VORLIX_TEST_MAIN_CORE(AccessibleLiveTerminalTest)
#include "AccessibleLiveTerminalTest.moc"
