#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QImage>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The built app walked with Tab alone, page by page and through the status
// panel (keys typed on the X server, the keyboard read over the accessibility
// bus), until focus comes round or leaves the page: each control Tab reaches
// draws a focus ring (a screen crop of it focused differs from the same crop
// before Tab reached it by more than a caret), follows the one before in
// reading order, reads as enabled and is the one object that reads as
// focused, and each control that reads as enabled is one Tab reaches. Every
// fault of a page is listed. The status panel opened again opens at its top,
// the keyboard on its first control.
class FocusRingWalkTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;

    // How many Tabs a walk takes at most before focus must come round.
    static constexpr int walkBound = 60;

    AccessibleReader &reader() { return *m_session->reader; }

    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("focus-ring-walk-tree.txt"),
                            m_session->rig.report());
    }

    void pressKeys(const QString &keys) { m_session->desktop.pressKeys(m_session->rig.appPid(), keys); }

    // Presses a page's keys; its panel once it shows.
    std::optional<AccessibleReader::Node> openPage(const QString &keys, const QString &title)
    {
        pressKeys(keys);
        return reader().waitFor(m_session->window, QStringLiteral("panel"), title, 30s);
    }

    QString label(const AccessibleReader::Node &node)
    {
        return reader().role(node) + QStringLiteral(" \"") + reader().name(node) + QLatin1Char('"');
    }

    // Whether the two looks of `place` differ by more than a caret: a text
    // field's blinking caret alone is no ring.
    static bool differsByARing(const QImage &one, const QImage &other, const QRect &place)
    {
        if (one.isNull() || one.size() != other.size())
            return false;
        qsizetype changed = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x)
                changed += one.pixel(x, y) != other.pixel(x, y);
        }
        return changed > 3 * place.height();
    }

    // Whether `next` comes after `previous` as a page is read: on a row
    // below it, to its right (further along its row, or in a column further
    // right, which may start higher up), or inside it (a group it frames).
    static bool readsAfter(const QRect &previous, const QRect &next)
    {
        // Rounding of the two frames, not a step back.
        constexpr int slack = 4;
        return next.top() >= previous.bottom() - slack || next.left() >= previous.right() - slack
            || previous.contains(next);
    }

    // A focused object that draws nothing of its own: a page or a group
    // holding the keyboard for its controls.
    bool isContainer(const AccessibleReader::Node &node)
    {
        static const QStringList roles{QStringLiteral("panel"),       QStringLiteral("filler"),
                                       QStringLiteral("scroll pane"), QStringLiteral("page tab list"),
                                       QStringLiteral("grouping"),    QStringLiteral("tool bar")};
        return roles.contains(reader().role(node));
    }

    // Walks `place` (a page, or the status panel: a window of its own) with
    // Tab from where the keyboard is until focus comes round to the first
    // control again or leaves the place. Returns every fault found, one a
    // line: a control without a focus ring, a step out of reading order, a
    // control Tab reaches that reads as disabled, an enabled control Tab never
    // reaches, or a walk that never comes round.
    QStringList walk(const AccessibleReader::Node &place, const AccessibleReader::Node &window)
    {
        QStringList faults;
        const std::optional<QRect> screen = reader().extents(window);
        if (!screen)
            return {QStringLiteral("the window has no place on the screen")};
        QList<AccessibleReader::Node> reached;
        std::optional<AccessibleReader::Node> previous;
        QImage before;
        // Focus came round to the first control, or left the place.
        bool over = false;
        for (int step = 0; step <= walkBound && !over; ++step) {
            std::optional<AccessibleReader::Node> focused;
            // The bus shows the next control focused a moment after the Tab.
            if (!RealAppRig::waitUntil(
                    [&] {
                        focused = reader().focusedControl(window);
                        return focused && (!previous || *focused != *previous);
                    },
                    3s)) {
                faults << (previous ? QStringLiteral("Tab stays on ") + label(*previous)
                                    : QStringLiteral("nothing has the keyboard"));
                return faults;
            }
            over = !reader().holds(place, *focused) || (!reached.isEmpty() && *focused == reached.constFirst());
            if (over)
                break;
            // The keyboard is in one place: no group around the control says it has it too.
            QStringList alsoFocused;
            for (const AccessibleReader::Node &each : reader().findAll(window, [&](const AccessibleReader::Node &node) {
                     return node != *focused && reader().role(node) != QLatin1String("frame")
                         && reader().has(node, AccessibleReader::State::Focused);
                 }))
                alsoFocused << label(each);
            if (!alsoFocused.isEmpty())
                faults << label(*focused) + QStringLiteral(" has the keyboard, and these say so too: ")
                        + alsoFocused.join(QStringLiteral(", "));
            if (reached.contains(*focused)) {
                faults << QStringLiteral("Tab circles from ") + label(*previous) + QStringLiteral(" back to ")
                        + label(*focused) + QStringLiteral(", never reaching ") + label(reached.constFirst());
                return faults;
            }
            // The place itself, or a group holding the keyboard for its
            // controls, is passed through, not counted.
            const bool counted = *focused != place && !isContainer(*focused);
            if (counted)
                reached << *focused;
            if (!reader().has(*focused, AccessibleReader::State::Enabled)
                || !reader().has(*focused, AccessibleReader::State::Sensitive))
                faults << QStringLiteral("Tab reaches ") + label(*focused) + QStringLiteral(", which reads as disabled");
            const std::optional<QRect> at = reader().extents(*focused);
            if (counted && previous && reached.contains(*previous)) {
                // Read again now: the Tab may have scrolled the place.
                const std::optional<QRect> from = reader().extents(*previous);
                if (from && at && !readsAfter(*from, *at))
                    faults << QStringLiteral("out of screen order: ") + label(*previous) + QStringLiteral(" then ")
                            + label(*focused);
            }
            // With a margin: a field's ring may be drawn on the frame around it.
            const QRect crop = at.value_or(QRect()).adjusted(-8, -8, 8, 8) & *screen;
            if (counted && !before.isNull() && !crop.isEmpty()) {
                const QImage unfocused = before.copy(crop.translated(-screen->topLeft()));
                if (!RealAppRig::waitUntil([&] { return differsByARing(m_session->desktop.grab(crop), unfocused, crop); },
                                           3s))
                    faults << QStringLiteral("no focus ring on ") + label(*focused);
            }
            previous = focused;
            before = m_session->desktop.grab(*screen);
            // The window the walk is in has the keyboard already.
            m_session->desktop.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Tab")});
        }
        if (!over)
            faults << QStringLiteral("Tab did not come round within %1 steps").arg(walkBound);
        // Each control that reads as enabled is one Tab reaches.
        for (const AccessibleReader::Node &control : reader().findAll(place, [&](const AccessibleReader::Node &node) {
                 return reader().isControl(node) && reader().has(node, AccessibleReader::State::Enabled)
                     && !reached.contains(node);
             }))
            faults << QStringLiteral("Tab never reaches ") + label(control) + QStringLiteral(", which reads as enabled");
        return faults;
    }

    // Opens the status panel from the rail's button by keyboard (on the
    // page shown): the panel once it shows the daemon's PID.
    std::optional<AccessibleReader::Node> openPanel()
    {
        Session &s = *m_session;
        const std::optional<qint64> daemon = s.rig.daemonPid();
        const QString button = QStringLiteral("Status Panel");
        if (!daemon)
            return std::nullopt;
        for (int tab = 0; tab < 80; ++tab) {
            const auto focused = reader().focusedControl(s.window);
            if (focused && reader().role(*focused) == QLatin1String("push button") && reader().name(*focused) == button)
                break;
            pressKeys(QStringLiteral("Tab"));
            RealAppRig::waitUntil([&] { return reader().focusedControl(s.window) != focused; }, 500ms);
        }
        pressKeys(QStringLiteral("Return"));
        const auto application = reader().application(s.rig.appPid(), 10s);
        if (!application || !reader().waitFor(*application, QStringLiteral("label"), QStringLiteral("PID %1").arg(*daemon), 20s))
            return std::nullopt;
        const QList<AccessibleReader::Node> panels = reader().findAll(*application, [&](const AccessibleReader::Node &node) {
            return reader().name(node) == button && reader().role(node) != QLatin1String("push button");
        });
        return panels.isEmpty() ? std::nullopt : std::optional(panels.constFirst());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(s.rig.report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(s.rig.report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("tool bar"), QStringLiteral("Surface launcher"), 30s),
                 qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    void everyControlTabReachesShowsARing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("page");
        // A tab of the page to walk, or none for the page as it opens.
        QTest::addColumn<QString>("tab");
        QTest::newRow("Devices") << "ctrl+shift+6" << "Devices" << "";
        QTest::newRow("Local Servers") << "ctrl+shift+4" << "Local Servers" << "";
        QTest::newRow("Skills") << "ctrl+shift+k" << "Skills" << "";
        QTest::newRow("Settings") << "ctrl+shift+comma" << "Settings" << "";
        QTest::newRow("Settings, Agent Team") << "ctrl+shift+comma" << "Settings" << "Agent Team";
        QTest::newRow("Settings, Storage") << "ctrl+shift+comma" << "Settings" << "Storage";
        QTest::newRow("Settings, Advanced") << "ctrl+shift+comma" << "Settings" << "Advanced";
        QTest::newRow("Inbox") << "ctrl+shift+3" << "Inbox" << "";
        QTest::newRow("Agent Team") << "ctrl+shift+1" << "Agent Team" << "";
        QTest::newRow("Account Board") << "ctrl+shift+2" << "Account Board" << "";
        QTest::newRow("Activity") << "ctrl+shift+5" << "Activity" << "";
        QTest::newRow("Get this computer ready") << "ctrl+shift+g" << "Get this computer ready" << "";
    }
    void everyControlTabReachesShowsARing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, page);
        QFETCH(QString, tab);
        const auto pane = openPage(keys, page);
        QVERIFY2(pane, qPrintable(report()));
        if (!tab.isEmpty()) {
            // The tab chosen, the keyboard is put on the page's first control
            // (the first tab) for the walk to start there.
            QVERIFY2(reader().openTab(m_session->window, page, tab, 10s), qPrintable(report()));
            const auto tabs = reader().find(*pane, QStringLiteral("page tab list"), page);
            const QList<AccessibleReader::Node> each = tabs ? reader().children(*tabs) : QList<AccessibleReader::Node>();
            QVERIFY2(!each.isEmpty() && reader().act(each.constFirst(), QStringLiteral("SetFocus")), qPrintable(report()));
        }
        // The page takes the keyboard, and is walked once it has loaded: its
        // controls come with what it loads, while a busy mark spins.
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().focusedControl(*pane).has_value(); }, 10s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return reader()
                             .findAll(*pane,
                                      [&](const AccessibleReader::Node &node) {
                                          return reader().role(node) == QLatin1String("animation");
                                      })
                             .isEmpty();
                     },
                     20s),
                 qPrintable(report()));

        const QStringList faults = walk(*pane, m_session->window);
        QVERIFY2(faults.isEmpty(), qPrintable(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(":\n")
                                              + faults.join(QLatin1Char('\n'))));
    }

    // The status panel, opened from the rail's button by keyboard, walked
    // the same way.
    void everyPanelControlTabReachesShowsARing()
    {
        Session &s = *m_session;
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices")), qPrintable(report()));
        QVERIFY2(openPanel(), qPrintable(report()));
        // Its first opening in a home brings the setup guidance up behind it
        // a moment later, which takes the keyboard from it: opened again.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("panel"), QStringLiteral("Get this computer ready"), 30s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Escape"));
        const auto panel = openPanel();
        QVERIFY2(panel, qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().focusedControl(*panel).has_value(); }, 10s),
                 qPrintable(reader().dump(*panel)));
        const QStringList faults = walk(*panel, *panel);
        pressKeys(QStringLiteral("Escape"));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("the status panel:\n") + faults.join(QLatin1Char('\n'))));
    }

    // Opened again after the keyboard went down to its last row, the panel
    // opens at its top: the daemon's state in sight, the keyboard on its
    // first control.
    void thePanelReopensAtItsTop()
    {
        Session &s = *m_session;
        const std::optional<qint64> daemon = s.rig.daemonPid();
        QVERIFY(daemon);
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices")), qPrintable(report()));
        auto panel = openPanel();
        QVERIFY2(panel, qPrintable(report()));
        const auto focusedName = [&] {
            const auto focused = reader().focusedControl(*panel);
            return focused ? reader().name(*focused) : QString();
        };
        for (int tab = 0; tab < walkBound && !focusedName().startsWith(QLatin1String("Quit")); ++tab) {
            const QString before = focusedName();
            m_session->desktop.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Tab")});
            RealAppRig::waitUntil([&] { return focusedName() != before; }, 1s);
        }
        QVERIFY2(focusedName().startsWith(QLatin1String("Quit")), qPrintable(reader().dump(*panel)));
        pressKeys(QStringLiteral("Escape"));
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().showsText(s.window, QStringLiteral("PID %1").arg(*daemon)); }, 10s),
                 qPrintable(report()));

        panel = openPanel();
        QVERIFY2(panel, qPrintable(report()));
        const std::optional<QRect> place = reader().extents(*panel);
        QVERIFY(place);
        // The daemon's state within the panel's view.
        const auto pid = reader().find(*panel, QStringLiteral("label"), QStringLiteral("PID %1").arg(*daemon));
        const std::optional<QRect> pidPlace = pid ? reader().extents(*pid) : std::nullopt;
        QVERIFY2(pidPlace && place->contains(*pidPlace), qPrintable(reader().dump(*panel)));
        // The keyboard on a control with no control above it.
        std::optional<AccessibleReader::Node> focused;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         focused = reader().focusedControl(*panel);
                         return focused && reader().isControl(*focused);
                     },
                     10s),
                 qPrintable(reader().dump(*panel)));
        const std::optional<QRect> at = reader().extents(*focused);
        QVERIFY(at);
        for (const AccessibleReader::Node &control : reader().findAll(*panel, [&](const AccessibleReader::Node &node) {
                 return reader().isControl(node) && reader().has(node, AccessibleReader::State::Enabled);
             })) {
            const std::optional<QRect> where = reader().extents(control);
            QVERIFY2(!where || !place->contains(*where) || where->top() >= at->top() - 2,
                     qPrintable(label(control) + QStringLiteral(" above ") + label(*focused)));
        }
        pressKeys(QStringLiteral("Escape"));
    }
};

VORLIX_TEST_MAIN_CORE(FocusRingWalkTest)
#include "FocusRingWalkTest.moc"
