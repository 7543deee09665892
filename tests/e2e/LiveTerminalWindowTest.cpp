#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The Live Terminal of the built app on a desktop of its own, driven as a
// user drives it (rows pressed over the accessibility bus, keys typed on the
// X server) and checked from outside: tmux shows every pane the user opens at
// the grid the app measured for its view and, after the window was resized
// while it printed, at the grid its view shows, text typed into the window
// reaches the pane whole, what the pane shows can be read by a screen reader, a
// window closed to the tray costs the daemon nothing, a pane killed while
// shown ends there (its card and last output, no attempt to reach it again),
// and with a daemon that wants a control token the app given it lists the
// panes and types into them.
class LiveTerminalWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        AccessibleReader::Node list;
        QString alpha, beta;
    };
    std::unique_ptr<Session> m_session;
    QString m_xdotool;

    QString report() const
    {
        return m_session->rig.report() + QStringLiteral("\n=== diagnostics\n")
            + m_session->rig.diagnosticLog().right(3000);
    }

    AccessibleReader &reader() { return *m_session->reader; }
    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    // Runs xdotool on the test's X server; its output.
    QString xdotool(const QStringList &arguments) { return m_session->desktop.xdotool(arguments); }

    // The app's main window on the X server.
    QString windowId()
    {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QStringLiteral("Live Terminal")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return ids.isEmpty() ? QString() : ids.constLast();
    }

    QString paneSize(const QString &paneId)
    {
        return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), paneId,
                     QStringLiteral("#{pane_width}x#{pane_height}")});
    }

    // The grid of the newest explicit open the app measured, "<cols>x<rows>",
    // and how many it measured so far; with `anyAttach`, of every attach.
    // `generation`: that attach's generation.
    QString lastMeasuredOpen(int *count = nullptr, bool anyAttach = false, QString *generation = nullptr)
    {
        static const QRegularExpression opens(
            QStringLiteral("MODE_DECISION gen=(\\d+) widthPt=[0-9.]+ computedCols=(\\d+) computedRows=(\\d+) branch=\\w+ isOpen=true"));
        static const QRegularExpression attaches(
            QStringLiteral("MODE_DECISION gen=(\\d+) widthPt=[0-9.]+ computedCols=(\\d+) computedRows=(\\d+) branch=\\w+ isOpen=\\w+"));
        const QRegularExpression &decision = anyAttach ? attaches : opens;
        QString grid;
        int seen = 0;
        auto matches = decision.globalMatch(m_session->rig.diagnosticLog());
        while (matches.hasNext()) {
            const auto match = matches.next();
            grid = match.captured(2) + QLatin1Char('x') + match.captured(3);
            if (generation)
                *generation = match.captured(1);
            ++seen;
        }
        if (count)
            *count = seen;
        return grid;
    }

    // Whether the app's side of the pane's attach `generation` is ready: the
    // input trace's last state line for the pane marks it ready (until then
    // keys typed into the window can find no attached terminal and drop).
    bool attachReady(const QString &paneId, const QString &generation)
    {
        const QStringList states = inputTrace()
                                       .split(QLatin1Char('\n'))
                                       .filter(QStringLiteral(" NATIVE_TRACE_STATE "))
                                       .filter(QStringLiteral(" pane=") + paneId + QLatin1Char(' '));
        return !states.isEmpty()
            && states.constLast().endsWith(QStringLiteral(" currentGeneration=") + generation
                                           + QStringLiteral(" reason=mac-ready"));
    }

    int connectionsFromApp()
    {
        const QString line = QStringLiteral("control connection from pid %1").arg(m_session->rig.appPid());
        return int(m_session->rig.daemonLog().count(line));
    }

    // Presses the row of `paneId`, opening its group first.
    void pressRow(const QString &paneId)
    {
        const QString window = tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                                     paneId, QStringLiteral("#{window_name}")});
        QVERIFY2(reader().pressPaneRow(m_session->list, paneId, window, 30s), qPrintable(reader().dump(m_session->list)));
    }

    // The pane, once opened by the user, shows at the grid the app measured
    // for its view, and the app's side of that attach is ready for keys.
    void expectShownAtMeasuredGrid(const QString &paneId, int opensBefore)
    {
        QString measured;
        QString generation;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         int opens = 0;
                         measured = lastMeasuredOpen(&opens, false, &generation);
                         return opens > opensBefore && paneSize(paneId) == measured;
                     },
                     30s),
                 qPrintable(QStringLiteral("tmux: %1, measured: %2").arg(paneSize(paneId), measured) + report()));
        QVERIFY2(measured != QLatin1String("80x24"), qPrintable(measured));
        QVERIFY2(RealAppRig::waitUntil([&] { return attachReady(paneId, generation); }, 30s),
                 qPrintable(QStringLiteral("attach %1 of %2 not ready\n").arg(generation, paneId) + inputTrace().right(3000)
                            + report()));
    }

    // The daemon with two shell sessions and the app on a desktop of its own,
    // its Live Terminal open. With a control token, the daemon takes requests
    // carrying it only, and the app is given it and runs as the production
    // instance of the temporary home: started without VORLIX_HOME (with it, a
    // build runs isolated, and an isolated instance drops the token by design).
    void startSession(const QString &controlToken = {})
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        if (!controlToken.isEmpty()) {
            QProcessEnvironment &environment = s.rig.appEnvironment();
            environment.insert(QStringLiteral("CONTROL_TOKEN"), controlToken);
            s.rig.runAsInstalledCopy();
        }
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
            const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), name,
                                       QStringLiteral("-n"), name, QStringLiteral("-P"), QStringLiteral("-F"),
                                       QStringLiteral("#{pane_id}")});
            QVERIFY2(!pane.isEmpty(), qPrintable(report()));
            (name == QLatin1String("alpha") ? s.alpha : s.beta) = pane;
        }
        QCOMPARE(paneSize(s.beta), QStringLiteral("80x24"));

        s.rig.markFirstLaunchDone();
        // The input trace: every key the terminal takes in, and each it drops.
        QDir().mkpath(s.rig.vorlixHome() + QStringLiteral("/logs"));
        QFile(s.rig.vorlixHome() + QStringLiteral("/logs/apply-tap-write-armed")).open(QIODevice::WriteOnly);
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        openLiveTerminal();
    }

    // The app's window, its Live Terminal shown and its pane list.
    void openLiveTerminal()
    {
        Session &s = *m_session;
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        const auto list = reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        s.list = *list;
    }

    QString screen(const QString &pane)
    {
        return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"), QStringLiteral("-t"), pane});
    }

    QString inputTrace() const { return RealAppRig::readText(m_session->rig.vorlixHome() + QStringLiteral("/logs/apply-tap.log")); }

    // Types `typed` into the window once the pane the user chose has taken
    // the keyboard, and waits until the pane shows it.
    void typeIntoTheWindow(const QString &pane, const QString &typed)
    {
        const QString window = windowId();
        QVERIFY2(!window.isEmpty(), qPrintable(report()));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        const auto terminalFocused = [&] { return reader().terminalHasKeyboard(m_session->window); };
        QVERIFY2(RealAppRig::waitUntil(terminalFocused, 15s), qPrintable(reader().dump(m_session->window).right(3000)));
        // As fast as a typing tool goes: every key follows the one before at once.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), typed});
        QString shown;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         shown = screen(pane);
                         return shown.contains(typed);
                     },
                     15s),
                 qPrintable(shown + QStringLiteral("\n=== dropped keys\n") + dropsIn(inputTrace()).join(u'\n') + report()));
    }

    static QStringList dropsIn(const QString &trace)
    {
        return trace.split(QLatin1Char('\n')).filter(QStringLiteral("INPUT_DROP"));
    }

    // What the terminal shown draws, read as a screen reader reads it: its
    // rows (text and place) and the place of its page.
    struct DrawnTerminal {
        QRect page;
        QList<QRect> places;
        QStringList rows;
    };
    std::optional<DrawnTerminal> drawnTerminal()
    {
        const QList<AccessibleReader::Node> pages = reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
            return reader().role(n) == QLatin1String("web document");
        });
        if (pages.size() != 1)
            return std::nullopt;
        DrawnTerminal drawn;
        const std::optional<QRect> page = reader().extents(pages.constFirst());
        const QList<AccessibleReader::Node> lists = reader().findAll(pages.constFirst(), [&](const AccessibleReader::Node &n) {
            return reader().role(n) == QLatin1String("list");
        });
        if (!page || lists.isEmpty())
            return std::nullopt;
        drawn.page = *page;
        for (const AccessibleReader::Node &row : reader().children(lists.constFirst())) {
            const std::optional<QRect> place = reader().extents(row);
            if (!place)
                return std::nullopt;
            drawn.places << *place;
            // A row's words lie on it or on the text inside it.
            QString words;
            for (const AccessibleReader::Node &n : reader().findAll(row, [&](const AccessibleReader::Node &each) {
                     return !reader().text(each).trimmed().isEmpty() || !reader().name(each).trimmed().isEmpty();
                 })) {
                words = reader().text(n).trimmed().isEmpty() ? reader().name(n) : reader().text(n);
                break;
            }
            drawn.rows << words.trimmed();
        }
        return drawn;
    }

    // "" when the pane's tmux grid is the grid its view shows: as many rows
    // as tmux gives the pane, the last one inside the page and no room for
    // another; `ruler` (a row of the pane's width, printed by the pane) on
    // one row that fills the page's width but for less than a column; and the
    // pane's last line among the rows. Else what disagrees.
    QString gridDisagreement(const QString &pane, const QString &ruler)
    {
        const QStringList size = paneSize(pane).split(QLatin1Char('x'));
        const std::optional<DrawnTerminal> drawn = drawnTerminal();
        if (size.size() != 2 || !drawn || drawn->places.isEmpty())
            return QStringLiteral("no terminal drawn");
        const int cols = size[0].toInt();
        const int rows = size[1].toInt();
        // The page's terminal lies 6 px inside it at the top and bottom, 8 px
        // at the sides, with a 14 px scroll bar at the right.
        const int bottom = drawn->page.bottom() - 6;
        const QRect last = drawn->places.constLast();
        QStringList wrong;
        if (drawn->rows.size() != rows)
            wrong << QStringLiteral("tmux has %1 rows, the page %2").arg(rows).arg(drawn->rows.size());
        if (last.bottom() > bottom + 1 || bottom - last.bottom() >= last.height())
            wrong << QStringLiteral("last row ends at %1, the page's rows at %2 (rows %3 high)")
                         .arg(last.bottom()).arg(bottom).arg(last.height());
        const qsizetype at = drawn->rows.indexOf(ruler.left(cols));
        if (at < 0 || (at + 1 < drawn->rows.size() && drawn->rows.at(at + 1).startsWith(ruler.left(1)))) {
            wrong << QStringLiteral("the pane's %1 columns are not one row").arg(cols);
        } else {
            const QRect line = drawn->places.at(at);
            const double column = double(line.width()) / cols;
            const int room = drawn->page.width() - 16 - 14;
            if (line.width() > room + 1 || room - line.width() >= column)
                wrong << QStringLiteral("%1 columns take %2 px of %3").arg(cols).arg(line.width()).arg(room);
        }
        QStringList lines = screen(pane).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(ruler.left(cols));
        const QString lastLine = lines.isEmpty() ? QString() : lines.constLast().trimmed();
        if (!drawn->rows.contains(lastLine))
            wrong << QStringLiteral("the last line \"%1\" is not drawn").arg(lastLine);
        if (!wrong.isEmpty())
            wrong << QStringLiteral("page %1x%2 at %3,%4; rows drawn:\n").arg(drawn->page.width()).arg(drawn->page.height())
                         .arg(drawn->page.left()).arg(drawn->page.top())
                    + drawn->rows.join(QLatin1Char('\n'));
        return wrong.join(QStringLiteral("; "));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        startSession();
    }

    void cleanupTestCase() { m_session.reset(); }

    void everyOpenedPaneShowsAtTheGridOfItsView()
    {
        for (const QString &pane : {m_session->beta, m_session->alpha}) {
            int opensBefore = 0;
            lastMeasuredOpen(&opensBefore);
            pressRow(pane);
            expectShownAtMeasuredGrid(pane, opensBefore);
        }
    }

    // Doubled letters and runs of spaces, 200 keys typed at full speed: all arrive.
    void textTypedIntoTheWindowArrivesWhole()
    {
        const QStringList words{QStringLiteral("aabbcc"), QStringLiteral("ddeeff"), QStringLiteral("bookkeeper"),
                                QStringLiteral("sleepy"), QStringLiteral("cooks"), QStringLiteral("mississippi"),
                                QStringLiteral("committee"), QStringLiteral("balloon")};
        QString line;
        for (int i = 0; line.size() < 200; ++i)
            line += words.at(i % words.size()) + (i % 3 == 0 ? QStringLiteral("  ") : QStringLiteral(" "));
        line = line.left(199) + QLatin1Char('z');
        typeIntoTheWindow(m_session->alpha, line);
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), m_session->alpha, QStringLiteral("C-u")});
    }

    // A held key: each of its repeats the terminal took in reaches the pane,
    // but for those the held-key speed setting holds back (80 ms by
    // default); no press is taken for one delivered twice.
    void aHeldKeyRepeatsAsTheSettingSays()
    {
        const QString pane = m_session->alpha;
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-u"), QStringLiteral(": ")});
        QVERIFY2(RealAppRig::waitUntil([&] { return screen(pane).trimmed().endsWith(u':'); }, 10s), qPrintable(screen(pane)));
        const qsizetype traceFrom = inputTrace().size();
        xdotool({QStringLiteral("keydown"), QStringLiteral("x")});
        RealAppRig::waitUntil([] { return false; }, 1500ms);
        xdotool({QStringLiteral("keyup"), QStringLiteral("x")});
        const auto heldCount = [&] {
            const auto match = QRegularExpression(QStringLiteral(": (x+)\\s*$")).match(screen(pane).trimmed());
            return match.hasMatch() ? int(match.capturedLength(1)) : 0;
        };
        const auto taken = [&] {
            const QStringList lines = inputTrace().mid(traceFrom).split(QLatin1Char('\n'));
            const int in = int(lines.filter(QStringLiteral("INPUT_INGRESS")).filter(QStringLiteral("source=rawEncoder")).size());
            const int throttled = int(lines.filter(QStringLiteral("reason=repeat-throttle")).size());
            const int doubled = int(lines.filter(QStringLiteral("reason=duplicate-filter")).size());
            return std::make_tuple(in, throttled, doubled);
        };
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto [in, throttled, doubled] = taken();
                         return in > 5 && heldCount() == in - throttled;
                     },
                     15s),
                 qPrintable(QStringLiteral("%1 x shown, %2 taken in, %3 throttled, %4 doubled")
                                .arg(heldCount()).arg(std::get<0>(taken())).arg(std::get<1>(taken())).arg(std::get<2>(taken()))
                            + screen(pane)));
        QCOMPARE(std::get<2>(taken()), 0);
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-u")});
    }

    // The keyboard is the terminal's: its cursor is drawn focused (xterm's
    // input has the page's focus, not only the window's).
    void theCursorIsDrawnFocusedWhileTheTerminalHasTheKeyboard()
    {
        const QString window = windowId();
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        const auto inputFocused = [&] {
            return !reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                        return reader().name(n) == QLatin1String("Terminal input")
                            && reader().has(n, AccessibleReader::State::Focused);
                    }).isEmpty();
        };
        QVERIFY2(RealAppRig::waitUntil(inputFocused, 15s), qPrintable(reader().dump(m_session->window).right(5000)));
    }

    // The pane shown when the app starts (the one the user had open) is
    // attached at its view's grid, and again after the daemon restarts.
    void thePaneShownAtLaunchFitsItsView()
    {
        Session &s = *m_session;
        const QString pane = s.alpha;
        const auto fitsLatestAttach = [&](int attachesBefore) {
            int attaches = 0;
            const QString measured = lastMeasuredOpen(&attaches, true);
            return attaches > attachesBefore && paneSize(pane) == measured && measured != QLatin1String("80x24");
        };
        tmux({QStringLiteral("resize-window"), QStringLiteral("-t"), pane, QStringLiteral("-x"), QStringLiteral("80"),
              QStringLiteral("-y"), QStringLiteral("24")});
        int attaches = 0;
        lastMeasuredOpen(&attaches, true);
        s.rig.stopApp();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        openLiveTerminal();
        QVERIFY2(RealAppRig::waitUntil([&] { return fitsLatestAttach(attaches); }, 10s),
                 qPrintable(QStringLiteral("tmux: %1, measured: %2").arg(paneSize(pane), lastMeasuredOpen(nullptr, true)) + report()));

        tmux({QStringLiteral("resize-window"), QStringLiteral("-t"), pane, QStringLiteral("-x"), QStringLiteral("80"),
              QStringLiteral("-y"), QStringLiteral("24")});
        lastMeasuredOpen(&attaches, true);
        s.rig.stopDaemon();
        // The app may bring the daemon back itself before the test does.
        QVERIFY2(s.rig.startDaemon() || QFileInfo::exists(s.rig.vorlixHome() + QStringLiteral("/daemon/control.sock")),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return fitsLatestAttach(attaches); }, 30s),
                 qPrintable(QStringLiteral("tmux: %1, measured: %2").arg(paneSize(pane), lastMeasuredOpen(nullptr, true)) + report()));
    }

    void thePanesOutputCanBeReadFromOutside()
    {
        const QString pane = m_session->alpha;
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-u"), QStringLiteral("echo readable-$((6*7))-output"),
              QStringLiteral("Enter")});
        const QString wanted = QStringLiteral("readable-42-output");
        QList<AccessibleReader::Node> found;
        const bool readable = RealAppRig::waitUntil(
            [&] {
                found = reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                    return reader().name(n).contains(wanted) || reader().text(n).contains(wanted);
                });
                return !found.isEmpty();
            },
            20s);
        QVERIFY2(readable, qPrintable(reader().dump(m_session->window).right(4000)));
    }

    // A page is read only while its terminal shows: the page of a pane shown
    // before (kept for a quick return) and the page under another surface
    // are found by no screen reader (no document showing or focused, no row),
    // and the pane shown reads again once the terminal is back.
    void aPageIsReadOnlyWhileItsTerminalShows()
    {
        Session &s = *m_session;
        const auto fromThePages = [&](const QString &wanted) {
            return reader().findAll(s.window, [&](const AccessibleReader::Node &n) {
                const QString role = reader().role(n);
                return role == QLatin1String("web document") || reader().name(n) == QLatin1String("Terminal input")
                    || reader().name(n).contains(wanted) || reader().text(n).contains(wanted);
            });
        };
        const auto named = [&](const QList<AccessibleReader::Node> &nodes) {
            QStringList out;
            for (const AccessibleReader::Node &n : nodes)
                out << reader().describe(n);
            return out.join(QLatin1Char('\n')) + QLatin1Char('\n') + reader().dump(s.window).right(3000);
        };
        // What each pane shows, its page read while it is the one shown.
        const auto show = [&](const QString &pane, const QString &marker) {
            pressRow(pane);
            tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-u"),
                  QStringLiteral("echo ") + marker + QStringLiteral("-$((6*7))"), QStringLiteral("Enter")});
            QVERIFY2(RealAppRig::waitUntil(
                         [&] {
                             const QList<AccessibleReader::Node> found = fromThePages(marker + QStringLiteral("-42"));
                             return std::any_of(found.cbegin(), found.cend(), [&](const AccessibleReader::Node &n) {
                                 return reader().text(n).contains(marker) || reader().name(n).contains(marker);
                             });
                         },
                         20s),
                     qPrintable(reader().dump(s.window).right(4000)));
        };
        show(s.beta, QStringLiteral("kept-page"));
        show(s.alpha, QStringLiteral("shown-page"));
        QList<AccessibleReader::Node> pages;
        const auto onePage = [&] {
            pages = fromThePages(QStringLiteral("kept-page-42"));
            const auto count = [&](const QString &role) {
                return std::count_if(pages.cbegin(), pages.cend(), [&](const AccessibleReader::Node &n) { return reader().role(n) == role; });
            };
            return count(QStringLiteral("web document")) == 1
                && std::none_of(pages.cbegin(), pages.cend(), [&](const AccessibleReader::Node &n) {
                       return reader().text(n).contains(QLatin1String("kept-page")) || reader().name(n).contains(QLatin1String("kept-page"));
                   });
        };
        QVERIFY2(RealAppRig::waitUntil(onePage, 10s), qPrintable(named(pages)));

        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("heading"), QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         pages = fromThePages(QStringLiteral("page-42"));
                         return pages.isEmpty();
                     },
                     10s),
                 qPrintable(named(pages)));

        openLiveTerminal();
        QList<AccessibleReader::Node> rows;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         rows = reader().findAll(s.window, [&](const AccessibleReader::Node &n) {
                             return reader().name(n).contains(QLatin1String("shown-page-42"))
                                 || reader().text(n).contains(QLatin1String("shown-page-42"));
                         });
                         return !rows.isEmpty() && onePage();
                     },
                     20s),
                 qPrintable(named(pages)));

        // Where the rows are drawn: right of the pane list, on the screen.
        const std::optional<QRect> row = rows.isEmpty() ? std::nullopt : reader().extents(rows.constFirst());
        const std::optional<QRect> list = reader().extents(s.list);
        QVERIFY2(row && list, qPrintable(named(rows)));
        QEXPECT_FAIL("", "QtWebEngine 6.4 places a page's accessible objects from its window's origin, not from its view's", Continue);
        QVERIFY2(row->left() >= list->right(), qPrintable(QStringLiteral("row at %1,%2, pane list ends at x=%3")
                                                              .arg(row->left()).arg(row->top()).arg(list->right())));
    }

    // Through more panes than the Live Terminal keeps, and back: each pane
    // the user picks (on a page loaded ahead, on one kept, or made again after
    // it was let go) shows at its view's grid and takes the keys typed at once.
    void aRunOfPanesEachTakesTheKeysTypedAtOnce()
    {
        QStringList more;
        for (const QString &name : {QStringLiteral("delta"), QStringLiteral("epsilon"), QStringLiteral("zeta")}) {
            const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), name,
                                       QStringLiteral("-n"), name, QStringLiteral("-P"), QStringLiteral("-F"),
                                       QStringLiteral("#{pane_id}")});
            QVERIFY2(!pane.isEmpty(), qPrintable(report()));
            more << pane;
        }
        const auto cleanup = qScopeGuard([&] {
            for (const QString &name : {QStringLiteral("delta"), QStringLiteral("epsilon"), QStringLiteral("zeta")})
                tmux({QStringLiteral("kill-session"), QStringLiteral("-t"), name});
        });
        const QStringList run = QStringList{m_session->beta} + more + QStringList{m_session->beta, m_session->alpha};
        for (qsizetype i = 0; i < run.size(); ++i) {
            int opensBefore = 0;
            lastMeasuredOpen(&opensBefore);
            pressRow(run[i]);
            expectShownAtMeasuredGrid(run[i], opensBefore);
            typeIntoTheWindow(run[i], QStringLiteral("run%1  of  panes").arg(i));
            tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), run[i], QStringLiteral("C-u")});
        }
    }

    // The window resized several times while the pane prints a few lines a
    // second: once each size settles, tmux shows the pane at the grid its
    // view shows, with the newest line on screen.
    void aResizeWhileOutputStreamsSettlesAtTheViewsGrid()
    {
        Session &s = *m_session;
        const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("stream"),
                                   QStringLiteral("-n"), QStringLiteral("stream"), QStringLiteral("-P"), QStringLiteral("-F"),
                                   QStringLiteral("#{pane_id}")});
        QVERIFY2(!pane.isEmpty(), qPrintable(report()));
        const QString window = windowId();
        QVERIFY2(!window.isEmpty(), qPrintable(report()));
        const QStringList geometry = xdotool({QStringLiteral("getwindowgeometry"), window}).split(QLatin1Char('\n'));
        const QString before = geometry.filter(QStringLiteral("Geometry:")).value(0).section(QLatin1Char(':'), 1).trimmed();
        const auto cleanup = qScopeGuard([&] {
            tmux({QStringLiteral("kill-session"), QStringLiteral("-t"), QStringLiteral("stream")});
            const QStringList wh = before.split(QLatin1Char('x'));
            if (wh.size() == 2)
                xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, wh[0], wh[1]});
        });
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.list, QStringLiteral("stream, 1 panes, collapsed")); }, 20s),
                 qPrintable(reader().dump(s.list)));
        int opensBefore = 0;
        lastMeasuredOpen(&opensBefore);
        pressRow(pane);
        expectShownAtMeasuredGrid(pane, opensBefore);
        if (QTest::currentTestFailed())
            return;
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane,
              QStringLiteral("for i in $(seq 1 60); do echo stream-line-$i; sleep 0.3; done"), QStringLiteral("Enter")});
        for (const auto &[width, height] : {std::pair(1300, 800), std::pair(1000, 600), std::pair(1400, 880), std::pair(920, 500),
                                            std::pair(1200, 760), std::pair(1040, 660)}) {
            xdotool({QStringLiteral("windowsize"), window, QString::number(width), QString::number(height)});
            RealAppRig::waitUntil([] { return false; }, 1500ms);
        }
        // The output ends; a ruler of the pane's width follows it.
        RealAppRig::waitUntil([&] { return screen(pane).contains(QStringLiteral("stream-line-60")); }, 30s);
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane,
              QStringLiteral("clear; printf '%*s\\n' \"$(tput cols)\" '' | tr ' ' '#'; seq -f 'after-%g' 3"),
              QStringLiteral("Enter")});
        const QString ruler(400, QLatin1Char('#'));
        QString why;
        QVERIFY2(RealAppRig::waitUntil([&] { return (why = gridDisagreement(pane, ruler)).isEmpty(); }, 15s),
                 qPrintable(why + QStringLiteral("\n") + report()));
    }

    void aWindowClosedToTheTrayCostsTheDaemonNothing()
    {
        const QString window = windowId();
        QVERIFY2(!window.isEmpty(), qPrintable(report()));
        // Shown, the viewer's feeds reach the daemon.
        const int shownFrom = connectionsFromApp();
        QVERIFY2(RealAppRig::waitUntil([&] { return connectionsFromApp() > shownFrom; }, 10s), qPrintable(report()));

        xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), window});
        RealAppRig::waitUntil([] { return false; }, 1500ms);
        const int hiddenFrom = connectionsFromApp();
        RealAppRig::waitUntil([] { return false; }, 10s);
        QVERIFY2(connectionsFromApp() == hiddenFrom,
                 qPrintable(QStringLiteral("%1 control connections in 10 s while hidden").arg(connectionsFromApp() - hiddenFrom)
                            + report()));
        xdotool({QStringLiteral("windowmap"), QStringLiteral("--sync"), window});
    }

    void aKilledPaneShowsItsEndedState()
    {
        const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("gamma"),
                                   QStringLiteral("-n"), QStringLiteral("gamma"), QStringLiteral("-P"), QStringLiteral("-F"),
                                   QStringLiteral("#{pane_id}")});
        QVERIFY2(!pane.isEmpty(), qPrintable(report()));
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("echo last-words-$((6*7))"),
              QStringLiteral("Enter")});
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return reader().showsText(m_session->list, QStringLiteral("gamma, 1 panes, collapsed")); }, 20s),
                 qPrintable(reader().dump(m_session->list)));
        int opensBefore = 0;
        lastMeasuredOpen(&opensBefore);
        pressRow(pane);
        expectShownAtMeasuredGrid(pane, opensBefore);
        const QString lastWords = QStringLiteral("last-words-42");
        const auto shows = [&](const QString &wanted) {
            return !reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                        return reader().name(n).contains(wanted) || reader().text(n).contains(wanted);
                    }).isEmpty();
        };
        QVERIFY2(RealAppRig::waitUntil([&] { return shows(lastWords); }, 20s),
                 qPrintable(reader().dump(m_session->window).right(4000)));

        // The pane is killed: the card says it ended and its last output stays
        // readable beneath it.
        int opensAtKill = 0;
        lastMeasuredOpen(&opensAtKill);
        const QString unavailable = QStringLiteral("LOCAL-ATTACH-UNAVAILABLE");
        const qsizetype failuresAtKill = m_session->rig.diagnosticLog().count(unavailable);
        tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QVERIFY2(RealAppRig::waitUntil([&] { return shows(QStringLiteral("This pane ended")); }, 20s),
                 qPrintable(reader().dump(m_session->window).right(4000) + report()));
        QVERIFY2(shows(lastWords), qPrintable(reader().dump(m_session->window).right(4000)));

        // And nothing tries to reach it again: no attach, no self-heal of the
        // daemon, no relay fallback counting reconnects.
        const bool retried = RealAppRig::waitUntil(
            [&] {
                int opens = 0;
                lastMeasuredOpen(&opens);
                return opens > opensAtKill || m_session->rig.diagnosticLog().count(unavailable) > failuresAtKill
                    || shows(QStringLiteral("Reconnecting"));
            },
            10s);
        QVERIFY2(!retried, qPrintable(reader().dump(m_session->window).right(4000) + report()));
        QVERIFY(shows(QStringLiteral("This pane ended")));
    }

    void withAControlTokenThePanesAreListedAndTypingReachesOne()
    {
        m_session.reset();
        startSession(QStringLiteral("e2e-control-token"));
        if (QTest::currentTestFailed() || !m_session->reader)
            return;
        const QString pane = m_session->beta;
        int opensBefore = 0;
        lastMeasuredOpen(&opensBefore);
        pressRow(pane);
        if (QTest::currentTestFailed())
            return;
        expectShownAtMeasuredGrid(pane, opensBefore);
        if (QTest::currentTestFailed())
            return;
        typeIntoTheWindow(pane, QStringLiteral("tokens  travel  quietly"));
    }
};

VORLIX_TEST_MAIN_CORE(LiveTerminalWindowTest)
#include "LiveTerminalWindowTest.moc"
