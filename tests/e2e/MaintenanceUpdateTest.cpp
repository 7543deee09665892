#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// Updating the built app as a user does, on a desktop of its own and read as
// a screen reader reads it: "Check for Updates" in the status panel asks the
// relay peer's release catalogue and shows its verdict; "Download & Install"
// runs the reference tool's `update`, and the restart is offered only once
// the tool wrote its restart marker — a run that ends without it fails; the
// restart quits the app and starts the installed copy once it has gone.
class MaintenanceUpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    std::unique_ptr<RealAppRig> m_rig;
    std::optional<AccessibleReader> m_reader;
    AccessibleReader::Node m_root;
    AccessibleReader::Node m_window;

    static constexpr qint64 newBuild = 999999999;

    QString report() const
    {
        return m_rig->report() + QStringLiteral("\n=== tree\n")
            + (m_reader ? m_reader->dump(m_root).right(8000) : QString());
    }
    AccessibleReader &reader() { return *m_reader; }

    static QByteArray catalogue()
    {
        return "[{\"version\":\"9.9\",\"build\":" + QByteArray::number(newBuild)
            + ",\"channel\":\"stable\",\"artifacts\":[{\"name\":\"app\",\"filename\":\"VorlixDesktop.AppImage\"}]}]";
    }

    QString home(const QString &name) const { return m_rig->vorlixHome() + QLatin1Char('/') + name; }

    // The release the tool's `update` installs next, in `mode`.
    // The new "app" is a stand-in that notes it was started.
    static QByteArray newApp() { return "#!/bin/sh\necho started > \"$HOME/relaunched\"\n"; }

    bool stage(const QString &mode)
    {
        const QString app = home(QStringLiteral("update-staging/VorlixDesktop.AppImage"));
        QDir().mkpath(QFileInfo(app).absolutePath());
        QFile appFile(app);
        if (!appFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || appFile.write(newApp()) != newApp().size())
            return false;
        appFile.close();
        QFile release(home(QStringLiteral("update-staging/release.json")));
        return release.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && release.write(QStringLiteral(R"({"build":%1,"app":"%2","daemon":"%3","mode":"%4"})")
                                 .arg(newBuild)
                                 .arg(app, QStringLiteral(VORLIX_DAEMON_BIN), mode)
                                 .toUtf8())
            > 0;
    }

    std::optional<AccessibleReader::Node> row(const QString &name, std::chrono::milliseconds bound = 30s)
    {
        return reader().waitFor(m_root, QStringLiteral("push button"), name, bound);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString logs = TempHome::current()->path(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        m_desktop = std::make_unique<AccessibilityDesktop>(logs);
        QString why;
        if (!m_desktop->start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        m_rig = std::make_unique<RealAppRig>();
        m_desktop->applyTo(m_rig->appEnvironment());
        // The catalogue is the relay peer's; at start-up it is not there yet.
        m_rig->appEnvironment().remove(QStringLiteral("VORLIX_UPDATE_URL_OVERRIDE"));
        m_rig->relay().on("GET", "/downloads/releases.json", RelayPeerReply::bytes(404, "not here"));
        QVERIFY2(m_rig->startDaemon(), qPrintable(report()));
        // Installing updates is a host action an isolated instance refuses, and
        // a copy started with an explicit home runs isolated: this app finds
        // its home (the test's, where the daemon runs) as a user's app does.
        QCOMPARE(m_rig->vorlixHome(), QDir::homePath() + QStringLiteral("/.vorlix"));
        m_rig->appEnvironment().remove(QStringLiteral("VORLIX_DESKTOP_ISOLATED"));
        m_rig->appEnvironment().remove(QStringLiteral("VORLIX_HOME"));
        QVERIFY2(m_rig->startApp(), qPrintable(report()));
        m_reader.emplace(m_desktop->accessibilityBus());
        const auto root = reader().application(m_rig->appPid(), 30s);
        QVERIFY2(root, qPrintable(report()));
        m_root = *root;
        const auto window = reader().mainWindow(m_rig->appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        m_window = *window;
    }

    void cleanupTestCase()
    {
        m_reader.reset();
        m_rig.reset();
        m_desktop.reset();
    }

    void checkThenInstallEndsInTheRestartOfferAfterTheMarker()
    {
        const auto open = reader().waitFor(m_window, QStringLiteral("push button"), QStringLiteral("Status Panel"), 20s);
        QVERIFY2(open, qPrintable(report()));
        QVERIFY(reader().press(*open));
        // The check at start-up found no catalogue: a failure, not "up to date".
        QVERIFY2(reader().waitFor(m_root, QStringLiteral("label"),
                                  QStringLiteral("The release catalog is not available (HTTP 404)."), 30s),
                 qPrintable(report()));

        m_rig->relay().on("GET", "/downloads/releases.json", RelayPeerReply::jsonText(200, catalogue()));
        const auto check = row(QStringLiteral("Check for Updates"));
        QVERIFY2(check, qPrintable(report()));
        QVERIFY(reader().press(*check));
        const auto install = row(QStringLiteral("Download & Install 9.9"));
        QVERIFY2(install, qPrintable(report()));

        // A tool run that ends without its marker is no restart.
        QVERIFY(stage(QStringLiteral("no-marker")));
        QVERIFY(reader().press(*install));
        const auto confirm = reader().waitFor(m_root, QStringLiteral("push button"), QStringLiteral("Install"), 30s);
        QVERIFY2(confirm, qPrintable(report()));
        QVERIFY(reader().press(*confirm));
        QVERIFY2(reader().waitFor(m_root, QStringLiteral("label"), QStringLiteral("Update failed"), 60s),
                 qPrintable(report()));
        QVERIFY(!QFile::exists(home(QStringLiteral("update-needs-restart"))));
        QVERIFY2(!reader().find(m_root, QStringLiteral("push button"),
                                QStringLiteral("Restart to finish updating Vorlix Desktop")),
                 qPrintable(report()));

        // Again, with a tool that writes the marker: now the restart is offered.
        QVERIFY(stage(QStringLiteral("install")));
        const auto again = row(QStringLiteral("Try Again"));
        QVERIFY2(again, qPrintable(report()));
        QVERIFY(reader().press(*again));
        const auto restart = row(QStringLiteral("Restart to finish updating Vorlix Desktop"), 60s);
        QVERIFY2(restart, qPrintable(report()));
        QFile marker(home(QStringLiteral("update-needs-restart")));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll().trimmed(), QByteArray::number(newBuild));
        QFile installed(QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), newApp());

        // Restarting quits this app; the installed copy starts once it has gone.
        QVERIFY(reader().press(*restart));
        QVERIFY2(m_rig->waitForAppExit(30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([] { return QFile::exists(QDir::homePath() + QStringLiteral("/relaunched")); }, 30s),
                 qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_GUI(MaintenanceUpdateTest)
#include "MaintenanceUpdateTest.moc"
