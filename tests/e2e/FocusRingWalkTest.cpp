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

// The built app walked with Tab alone, page by page (keys typed on the X
// server, the keyboard read over the accessibility bus): each control Tab
// reaches on a page draws a focus ring, so a screen crop of it while focused
// differs from the same crop before Tab reached it by more than a caret.
// Every control without one is listed.
class FocusRingWalkTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;

    // How many Tabs a page's walk takes at most.
    static constexpr int walkLength = 10;

    AccessibleReader &reader() { return *m_session->reader; }

    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("focus-ring-walk-tree.txt"),
                            m_session->rig.report());
    }

    void pressKeys(const QString &keys) { m_session->desktop.pressKeys(m_session->rig.appPid(), keys); }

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

    // A focused object that draws nothing of its own: a page or a group
    // holding the keyboard for its controls.
    bool isContainer(const AccessibleReader::Node &node)
    {
        static const QStringList roles{QStringLiteral("panel"),       QStringLiteral("filler"),
                                       QStringLiteral("scroll pane"), QStringLiteral("page tab list"),
                                       QStringLiteral("grouping"),    QStringLiteral("tool bar")};
        return roles.contains(reader().role(node));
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
        QTest::newRow("Devices") << "ctrl+shift+6"
                                 << "Devices";
        QTest::newRow("Local Servers") << "ctrl+shift+4"
                                       << "Local Servers";
        QTest::newRow("Skills") << "ctrl+shift+k"
                                << "Skills";
        QTest::newRow("Settings") << "ctrl+shift+comma"
                                  << "Settings";
        QTest::newRow("Inbox") << "ctrl+shift+3"
                               << "Inbox";
        QTest::newRow("Agent Team") << "ctrl+shift+1"
                                    << "Agent Team";
        QTest::newRow("Account Board") << "ctrl+shift+2"
                                       << "Account Board";
        QTest::newRow("Activity") << "ctrl+shift+5"
                                  << "Activity";
        QTest::newRow("Get this computer ready") << "ctrl+shift+g"
                                                 << "Get this computer ready";
    }
    void everyControlTabReachesShowsARing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, page);
        Session &s = *m_session;
        pressKeys(keys);
        const auto pane = reader().waitFor(s.window, QStringLiteral("panel"), page, 30s);
        QVERIFY2(pane, qPrintable(report()));
        // The page takes the keyboard once it has loaded.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto focused = reader().focusedControl(s.window);
                         return focused && reader().holds(*pane, *focused);
                     },
                     10s),
                 qPrintable(report()));

        const std::optional<QRect> screen = reader().extents(s.window);
        QVERIFY2(screen, qPrintable(report()));
        // Each control Tab reaches is held against how it looked before the
        // Tab, until its ring shows (the frame follows the bus's news).
        std::optional<AccessibleReader::Node> previous;
        QImage before;
        QStringList ringless;
        int checked = 0;
        for (int step = 0; step <= walkLength; ++step) {
            std::optional<AccessibleReader::Node> focused;
            const bool moved = RealAppRig::waitUntil(
                [&] {
                    focused = reader().focusedControl(s.window);
                    return focused && (!previous || focused->path != previous->path);
                },
                3s);
            if (!moved || !reader().holds(*pane, *focused))
                break;
            // With a margin: a field's ring may be drawn on the frame around it.
            const QRect place = reader().extents(*focused).value_or(QRect()).adjusted(-8, -8, 8, 8) & *screen;
            if (!before.isNull() && !place.isEmpty() && !isContainer(*focused)) {
                ++checked;
                const QImage unfocused = before.copy(place.translated(-screen->topLeft()));
                if (!RealAppRig::waitUntil(
                        [&] { return differsByARing(m_session->desktop.grab(place), unfocused, place); }, 3s))
                    ringless << reader().role(*focused) + QStringLiteral(" \"") + reader().name(*focused)
                            + QLatin1Char('"');
            }
            if (step == walkLength)
                break;
            previous = focused;
            before = m_session->desktop.grab(*screen);
            pressKeys(QStringLiteral("Tab"));
        }
        QVERIFY2(checked > 0, qPrintable(report()));
        QVERIFY2(ringless.isEmpty(),
                 qPrintable(QStringLiteral("no focus ring on %1: ").arg(page) + ringless.join(QStringLiteral(", "))));
    }
};

VORLIX_TEST_MAIN_CORE(FocusRingWalkTest)
#include "FocusRingWalkTest.moc"
