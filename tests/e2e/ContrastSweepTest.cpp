/*
 * Drives the running app by keyboard from page to page and, on each, sets a picture of the screen
 * against the accessibility tree, which tells where a text or control lies and what it is.
 * initTestCase starts one desktop, daemon and app, and the four data rows share them through
 * m_session, so a row first sets its own look and window size. sweepNow lets the window settle,
 * grabs it and hands the picture to sweep, which walks the tree and appends a line per shortfall.
 * A row gathers these lines from its pages and fails on them at its end, while a page that does
 * not open ends the row at once.
 */
#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/Contrast.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The built app as a user sees it, read from the screen: every page, the
// Live Terminal with an agent waiting on its selected pane, and the status
// panel, in the light and the dark look, in a 1440 × 900 window and an
// 800 × 600 one. Every text a screen reader finds stands out from what lies
// under it at 4.5:1 (a symbol alone on a small button at 3:1), and every
// control drawn without words (a switch, a slider) stands out from what lies
// around it at 3:1 in each of its parts, as the picture shows them: colours
// are read from the pixels, not from the theme. Every shortfall is listed.
class ContrastSweepTest : public QObject {
    Q_OBJECT

    struct Session {
        // Members are destroyed in reverse order, so the reader goes first, then the rig, and the
        // desktop they run on last; keep it declared first. The initializer dereferences
        // TempHome::current(), so a Session can be made only while there is a current home.
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        // Empty until the app has been started, because it is built from the accessibility bus of
        // a desktop that already runs.
        std::optional<AccessibleReader> reader;
        // The root of the searches in all rows. It is looked up once, for the process started in
        // initTestCase, so restarting the app would mean looking it up again.
        AccessibleReader::Node window;
        QString agent;
    };
    std::unique_ptr<Session> m_session;

    // Dereferences the session and the optional without a check: valid only after initTestCase has
    // filled the reader.
    AccessibleReader &reader() { return *m_session->reader; }

    // For use once the reader and window are set; the earlier checks in initTestCase print the
    // rig's own report instead.
    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("contrast-sweep-tree.txt"),
                            m_session->rig.report());
    }

    void pressKeys(const QString &keys) { m_session->desktop.pressKeys(m_session->rig.appPid(), keys); }

    // Success is judged by a panel with this title turning up within 30 s, not by the key press,
    // so `title` must match the panel's accessible name.
    bool openPage(const QString &keys, const QString &title)
    {
        pressKeys(keys);
        return reader().waitFor(m_session->window, QStringLiteral("panel"), title, 30s).has_value();
    }

    // Roles whose name is words drawn on the screen.
    static bool drawsWords(const QString &role)
    {
        static const QStringList roles{QStringLiteral("label"),        QStringLiteral("heading"),
                                       QStringLiteral("push button"),  QStringLiteral("page tab"),
                                       QStringLiteral("radio button"), QStringLiteral("check box"),
                                       QStringLiteral("toggle button"), QStringLiteral("menu item"),
                                       QStringLiteral("link"),         QStringLiteral("static"),
                                       QStringLiteral("alert message"), QStringLiteral("combo box"),
                                       QStringLiteral("text"),         QStringLiteral("entry"),
                                       QStringLiteral("spin button"),  QStringLiteral("list item")};
        return roles.contains(role);
    }

    // Places whose content scrolls: what lies outside them is not on screen.
    static bool clipsItsContent(const QString &role)
    {
        static const QStringList roles{QStringLiteral("scroll pane"), QStringLiteral("list"), QStringLiteral("viewport"),
                                       QStringLiteral("tree"), QStringLiteral("table")};
        return roles.contains(role);
    }

    // The faults of what shows under `node`, in `picture` (taken of `screen`).
    void sweep(const AccessibleReader::Node &node, const QRect &visible, const QImage &picture, const QRect &screen,
               QStringList &faults, int depth = 0)
    {
        // The depth limit of 40 ends the walk on a very deep tree. A node that is not showing is
        // left out with all its children, but the node the sweep starts from is exempt from that
        // test.
        if (depth > 40 || (depth > 0 && !reader().has(node, AccessibleReader::State::Showing)))
            return;
        const QString role = reader().role(node);
        // The terminal's page draws the pane's own colours.
        if (role == QLatin1String("web document"))
            return;
        const std::optional<QRect> at = reader().extents(node);
        // `inside` is narrowed for the children, while the node itself is tested against what its
        // ancestors left visible. With a list spanning y 100 to 500, a row from 480 to 520 reaches
        // past the list and is not measured, though a label in it from 485 to 495 still is.
        QRect inside = visible;
        if (at && clipsItsContent(role))
            inside &= *at;
        // A node cut off at an edge, under 6 pixels either way, or disabled is not measured, since
        // the pixels there are partly something else's, too few, or a dimmed control's. Its
        // children are visited all the same.
        if (at && visible.contains(*at) && at->width() >= 6 && at->height() >= 6
            && reader().has(node, AccessibleReader::State::Enabled)) {
            const QString name = reader().name(node);
            // Extents are in screen coordinates, the picture starts at the window's corner: with
            // the window at (80, 50), a node at (100, 90) is found at (20, 40) in the picture.
            const QRect area = at->translated(-screen.topLeft());
            // A small toggle is a switch or a symbol (the rail's pages at
            // its narrow width); a small button a symbol; a picture a
            // graphic: each stands out at 3:1. A slider's every part does.
            const bool small = at->width() <= 64 && at->height() <= 48;
            // An image counts at whatever size, the other roles only up to 64 × 48. A 40 × 40 push
            // button is thus held to 3:1, while one of 120 × 32 is taken to show words and held to
            // 4.5:1.
            const bool graphic = role == QLatin1String("image")
                || (small && (role == QLatin1String("check box") || role == QLatin1String("toggle button")
                              || role == QLatin1String("push button")));
            // Comes before the test for a name, so a slider without one is measured too; the other
            // roles are passed over when their name is blank.
            if (role == QLatin1String("slider")) {
                const Contrast::Reading parts = Contrast::partsOn(picture, area);
                if (parts.ratio < 3.0)
                    faults << QStringLiteral("%1 \"%2\": a part %3 on %4, %5:1 (3:1 wanted)")
                                  .arg(role, name, parts.ink.name(), parts.ground.name())
                                  .arg(parts.ratio, 0, 'f', 2);
            } else if ((graphic || drawsWords(role)) && !name.trimmed().isEmpty()) {
                const double wanted = graphic ? 3.0 : 4.5;
                // The name shows that there is something to read and labels the fault; the colours
                // come from the pixels in the area. A ratio equal to the wanted one passes.
                const Contrast::Reading text = Contrast::inkOn(picture, area);
                if (text.ratio < wanted)
                    faults << QStringLiteral("%1 \"%2\": %3 on %4, %5:1 (%6:1 wanted)")
                                  .arg(role, name.left(60), text.ink.name(), text.ground.name())
                                  .arg(text.ratio, 0, 'f', 2)
                                  .arg(wanted);
            }
        }
        // Runs whether or not the node itself was measured or at fault, so a button and the label
        // inside it can both be listed for the same words.
        for (const AccessibleReader::Node &child : reader().children(node))
            sweep(child, inside, picture, screen, faults, depth + 1);
    }

    // The faults of `place` as the screen shows it now, each under `where`.
    QStringList sweepNow(const AccessibleReader::Node &place, const QString &where)
    {
        // Asked anew each time, because rows resize the window. It is the whole window even when
        // `place` is just a part, as the picture and the coordinates in sweep both start from its
        // corner. Failing here adds a fault line, which lets the remaining pages still be swept.
        const std::optional<QRect> screen = reader().extents(m_session->window);
        if (!screen)
            return {where + QStringLiteral(": the window has no place on the screen")};
        // Settled: no busy mark spins, and a moment for the last frame.
        RealAppRig::waitUntil(
            [&] {
                return reader()
                    .findAll(place, [&](const AccessibleReader::Node &node) {
                        return reader().role(node) == QLatin1String("animation");
                    })
                    .isEmpty();
            },
            20s);
        // The wait above is not checked: a page still animating after 20 s is pictured as it is.
        TestWait::run(600);
        // The tree is read after this grab, so nothing may move the page in between, or the
        // rectangles would no longer fit the pixels.
        const QImage picture = m_session->desktop.grab(*screen);
        if (picture.isNull())
            return {where + QStringLiteral(": the screen could not be read")};
        // Runs of other characters become one dash: "Light, 1440 x 900, Inbox" is saved as
        // contrast-light-1440-x-900-inbox.png. The picture is kept even when the page has no
        // faults.
        QString file = where;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        picture.save(qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR", QDir::tempPath()) + QStringLiteral("/contrast-")
                     + file.toLower() + QStringLiteral(".png"));
        QStringList faults;
        sweep(place, *screen, picture, *screen, faults);
        for (QString &fault : faults)
            fault.prepend(where + QStringLiteral(": "));
        return faults;
    }

    // `look` is the radio button's name as the app shows it. Leaves the app on Settings, so the
    // caller has to open the page it wants next.
    bool chooseLook(const QString &look)
    {
        if (!openPage(QStringLiteral("ctrl+shift+comma"), QStringLiteral("Settings")))
            return false;
        reader().openTab(m_session->window, QStringLiteral("Settings"), QStringLiteral("General"), 10s);
        // The result of openTab is not looked at; a tab that failed to open shows up here as a
        // missing panel. The button is then searched for within this panel, not in the whole
        // window.
        const auto modes = reader().waitFor(m_session->window, QStringLiteral("panel"), QStringLiteral("Theme mode"), 20s);
        const auto mode = modes ? reader().find(*modes, QStringLiteral("radio button"), look) : std::nullopt;
        if (!mode)
            return false;
        reader().press(*mode);
        // The button's checked state decides, not what press returned.
        return RealAppRig::waitUntil([&] { return reader().has(*mode, AccessibleReader::State::Checked); }, 10s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        m_session = std::make_unique<Session>();
        Session &s = *m_session;
        // Set before the desktop starts, and large enough to hold the bigger window, 1440 × 900,
        // whole: parts off the screen could not be read from a picture.
        s.desktop.setScreenSize(QSize(1600, 1000));
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        // Has to come before the app starts, since a process takes its environment at launch.
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(s.rig.report()));
        const QString stub = qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/peers/daemon/agent-stub/vorlix-agent-stub");
        // The first option's text, "Merge it", is the name of the push button everyPageReads waits
        // for; change the two together.
        s.agent = s.rig.newSession(QStringLiteral("agent"),
                                   {QStringLiteral("/bin/sh"), stub, QStringLiteral("--id"), QStringLiteral("look-1"),
                                    QStringLiteral("--question"), QStringLiteral("Merge the branch?"), QStringLiteral("--options"),
                                    QStringLiteral(R"(["1: Merge it","2: Hold"])")});
        // tmux pane ids begin with a percent sign, so this tells a created pane from an error.
        // Both sessions exist before the app starts.
        QVERIFY2(s.agent.startsWith('%') && s.rig.newSession(QStringLiteral("shell")).startsWith('%'), qPrintable(s.rig.report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(s.rig.report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s), qPrintable(report()));
    }

    // Resetting an empty pointer does nothing, so this also holds when initTestCase skipped before
    // making the session.
    void cleanupTestCase() { m_session.reset(); }

    void everyPageReads_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("size");
        // The look names double as the radio button names chooseLook searches for, and the row
        // names end up in the fault lines and picture names.
        for (const char *look : {"Light", "Dark"}) {
            QTest::addRow("%s, 1440 x 900", look) << QString::fromLatin1(look) << QSize(1440, 900);
            QTest::addRow("%s, 800 x 600", look) << QString::fromLatin1(look) << QSize(800, 600);
        }
    }
    void everyPageReads()
    {
        QFETCH(QString, look);
        QFETCH(QSize, size);
        Session &s = *m_session;
        // Runs at the size the previous row left: the look for "Dark, 1440 x 900" is chosen in a
        // window still 800 × 600.
        QVERIFY2(chooseLook(look), qPrintable(report()));
        QVERIFY(s.desktop.resizeWindow(s.rig.appPid(), size));
        // The resize takes effect some time after the request, and sweepNow grabs whatever extents
        // the window reports, so the reported size must match first.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const std::optional<QRect> at = reader().extents(s.window);
                         return at && at->size() == size;
                     },
                     10s),
                 qPrintable(report()));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QStringList faults;

        // The Live Terminal on the waiting agent: its card and its selected row.
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        // The shortcut is pressed again if no card shows within 3 s, up to ten times, about 30 s
        // in all. The loop ends alike on success and failure; the check after it decides.
        for (int attempt = 0; attempt < 10; ++attempt) {
            pressKeys(QStringLiteral("ctrl+alt+1"));
            if (reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Merge it"), 3s))
                break;
        }
        QVERIFY2(reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Merge it")), qPrintable(report()));
        faults << sweepNow(s.window, tag + QStringLiteral(", Live Terminal"));

        // Shortcut and panel title, in the order visited. The Live Terminal and the status panel
        // are missing here because they need steps of their own.
        const QList<std::pair<QString, QString>> pages{
            {QStringLiteral("ctrl+shift+1"), QStringLiteral("Agent Team")},
            {QStringLiteral("ctrl+shift+2"), QStringLiteral("Account Board")},
            {QStringLiteral("ctrl+shift+3"), QStringLiteral("Inbox")},
            {QStringLiteral("ctrl+shift+4"), QStringLiteral("Local Servers")},
            {QStringLiteral("ctrl+shift+5"), QStringLiteral("Activity")},
            {QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices")},
            {QStringLiteral("ctrl+shift+k"), QStringLiteral("Skills")},
            {QStringLiteral("ctrl+shift+comma"), QStringLiteral("Settings")},
            {QStringLiteral("ctrl+shift+g"), QStringLiteral("Get this computer ready")},
        };
        for (const auto &[keys, page] : pages) {
            QVERIFY2(openPage(keys, page), qPrintable(page + QLatin1Char('\n') + report()));
            faults << sweepNow(s.window, tag + QStringLiteral(", ") + page);
        }
        // Each of Settings' other tabs.
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+comma"), QStringLiteral("Settings")), qPrintable(report()));
        for (const char *tab : {"Agent Team", "Storage", "Advanced"}) {
            QVERIFY2(reader().openTab(s.window, QStringLiteral("Settings"), QString::fromLatin1(tab), 10s), qPrintable(report()));
            faults << sweepNow(s.window, tag + QStringLiteral(", Settings, ") + QString::fromLatin1(tab));
        }
        QVERIFY(reader().openTab(s.window, QStringLiteral("Settings"), QStringLiteral("General"), 10s));

        // The status panel, opened from the rail.
        const auto open = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Status Panel"), 10s);
        QVERIFY2(open && reader().press(*open), qPrintable(report()));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Vorlix"), 20s), qPrintable(report()));
        // The rail's button has the same name as the panel it opens, so it is left out by role;
        // otherwise the button could come first and be swept instead.
        const QList<AccessibleReader::Node> panels = reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
            return reader().name(node) == QLatin1String("Status Panel") && reader().role(node) != QLatin1String("push button");
        });
        QVERIFY2(!panels.isEmpty(), qPrintable(report()));
        // Starts at the panel, so the page behind it is not measured while partly covered.
        faults << sweepNow(panels.constFirst(), tag + QStringLiteral(", status panel"));
        pressKeys(QStringLiteral("Escape"));

        QVERIFY2(faults.isEmpty(), qPrintable(RealAppRig::printedInFull(QStringLiteral("contrast faults"),
                                                                        faults.join(QLatin1Char('\n')))
                                              + QString::number(faults.size()) + QStringLiteral(" faults")));
    }
};

VORLIX_TEST_MAIN_CORE(ContrastSweepTest)
#include "ContrastSweepTest.moc"
