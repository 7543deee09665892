#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "maintenance/storage/StorageFixtureHome.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// The storage tab of the built app, read over the accessibility bus, on the
// reference tool over fixture files: opened from the rail's Settings, it
// scans by itself; while the tool holds after its first category, that row
// already reads measured and the others wait; let go, the scan ends in the
// breakdown with its total and Rescan.
class StorageWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;
    QString m_gate;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("storage-e2e-tree.txt"),
                            m_session->rig.report());
    }
    std::optional<AccessibleReader::Node> byIdentifier(const QString &id)
    {
        return reader().findByIdentifier(m_session->window, id);
    }
    QString nameOf(const QString &id)
    {
        const auto node = byIdentifier(id);
        return node ? reader().name(*node) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        // The tool waits after each measured category until the gate file exists.
        m_gate = TempHome::current()->path(QStringLiteral("storage-gate"));
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_CLEAN_GATE"), m_gate);
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY(StorageFixtureHome::seed(s.rig.vorlixHome()));

        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.pairDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
    }

    void cleanupTestCase()
    {
        QFile(m_gate).open(QIODevice::WriteOnly);
        m_session.reset();
    }

    void theScanStreamsProgressThenShowsTheBreakdown()
    {
        Session &s = *m_session;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        // The storage page is the settings' storage tab.
        QVERIFY2(reader().openTab(s.window, QStringLiteral("Settings"), QStringLiteral("Storage"), 30s), qPrintable(report()));
        // Worktrees measured (its size, not the waiting dash) while Logs still waits.
        QVERIFY2(RealAppRig::waitUntil([&] { return nameOf(QStringLiteral("storage-progress-worktrees")).endsWith(QStringLiteral(" KB")); }, 30s),
                 qPrintable(report()));
        QVERIFY(byIdentifier(QStringLiteral("storage-loading")));
        QVERIFY2(nameOf(QStringLiteral("storage-progress-logs")).endsWith(QStringLiteral("\u2014")), qPrintable(report()));
        QVERIFY(!byIdentifier(QStringLiteral("storage-loaded")));

        QFile gate(m_gate);
        QVERIFY(gate.open(QIODevice::WriteOnly));
        QVERIFY2(RealAppRig::waitUntil([&] { return byIdentifier(QStringLiteral("storage-loaded")).has_value(); }, 30s),
                 qPrintable(report()));
        QVERIFY(byIdentifier(QStringLiteral("storage-rescan")));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Scanned just now")), qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(StorageWindowTest)
#include "StorageWindowTest.moc"
