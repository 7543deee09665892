#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/ReleaseSigning.h"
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
// the tool wrote its restart marker — a run that ends without it fails, and
// an unsigned, changed or older release is refused; the restart quits the app
// and starts the installed, signed copy once it has gone.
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

    // The release the tool's `update` installs next: its app signed as a
    // release, or not, or changed after signing, at `build`. The new "app" is
    // a stand-in that notes it was started; the old one notes nothing.
    enum class Release { Signed, Unsigned, Tampered };
    static QByteArray newApp() { return "#!/bin/sh\necho started > \"$HOME/relaunched\"\n"; }
    static QByteArray oldApp() { return "#!/bin/sh\nexit 0\n"; }
    static QString installedApp() { return QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage"); }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    bool stage(const QString &mode, Release release = Release::Signed, qint64 build = newBuild,
               const QByteArray &bytes = newApp())
    {
        const QString app = home(QStringLiteral("update-staging/VorlixDesktop.AppImage"));
        QFile::remove(app + QStringLiteral(".sig"));
        bool ok = writeFile(app, bytes);
        if (release != Release::Unsigned)
            ok = ok && ReleaseSigning::sign(app);
        if (release == Release::Tampered)
            ok = ok && writeFile(app, bytes + "#");
        return ok
            && writeFile(home(QStringLiteral("update-staging/release.json")),
                         QStringLiteral(R"({"build":%1,"app":"%2","daemon":"%3","mode":"%4"})")
                             .arg(build)
                             .arg(app, QStringLiteral(VORLIX_DAEMON_BIN), mode)
                             .toUtf8());
    }

    static QByteArray installedBytes()
    {
        QFile file(installedApp());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        // It runs as the installed copy, a signed release in ~/Applications.
        QVERIFY(writeFile(installedApp(), oldApp()) && ReleaseSigning::sign(installedApp()));
        m_rig->appEnvironment().insert(QStringLiteral("APPIMAGE"), installedApp());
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

        // A tool run that ends without its marker is no restart (what it
        // installed is a build in between).
        const QByteArray between = "#!/bin/sh\necho between\n";
        QVERIFY(stage(QStringLiteral("no-marker"), Release::Signed, newBuild, between));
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

        // An unsigned, a changed or an older release is refused, says why, and
        // leaves the installed app as it was.
        const struct {
            Release release;
            qint64 build;
            const char *why;
        } refused[] = {
            {Release::Unsigned, newBuild, "is not signed"},
            {Release::Tampered, newBuild, "has no valid release signature"},
            {Release::Signed, 0, "is not newer than the installed build"},
        };
        for (const auto &refusal : refused) {
            QVERIFY(stage(QStringLiteral("install"), refusal.release, refusal.build));
            const auto tryAgain = row(QStringLiteral("Try Again"));
            QVERIFY2(tryAgain, qPrintable(report()));
            QVERIFY(reader().press(*tryAgain));
            const QString why = QString::fromLatin1(refusal.why);
            QVERIFY2(RealAppRig::waitUntil(
                         [&] {
                             return !reader()
                                         .findAll(m_root, [&](const AccessibleReader::Node &node) {
                                             return reader().name(node).contains(why) || reader().text(node).contains(why);
                                         })
                                         .isEmpty();
                         },
                         60s),
                     qPrintable(report()));
            QCOMPARE(installedBytes(), between);
            QVERIFY(!QFile::exists(home(QStringLiteral("update-needs-restart"))));
        }

        // Again, with a signed, newer release: now the restart is offered.
        QVERIFY(stage(QStringLiteral("install")));
        const auto again = row(QStringLiteral("Try Again"));
        QVERIFY2(again, qPrintable(report()));
        QVERIFY(reader().press(*again));
        const auto restart = row(QStringLiteral("Restart to finish updating Vorlix Desktop"), 60s);
        QVERIFY2(restart, qPrintable(report()));
        QFile marker(home(QStringLiteral("update-needs-restart")));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll().trimmed(), QByteArray::number(newBuild));
        QCOMPARE(installedBytes(), newApp());
        // The signature came with it.
        QVERIFY(QFile::exists(installedApp() + QStringLiteral(".sig")));

        // Restarting quits this app; the installed copy starts once it has gone.
        QVERIFY(reader().press(*restart));
        QVERIFY2(m_rig->waitForAppExit(30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([] { return QFile::exists(QDir::homePath() + QStringLiteral("/relaunched")); }, 30s),
                 qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_GUI(MaintenanceUpdateTest)
#include "MaintenanceUpdateTest.moc"
