#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/ReleaseOffer.h"
#include "support/ReleaseSigning.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace std::chrono_literals;

// Updating the built app as a user does, on a desktop of its own and read as
// a screen reader reads it. The app runs as the installed copy: the built
// binary with the build record of build 1000 at its end, signed. "Check for
// Updates" in the status panel asks the relay peer's release catalogue and
// shows its verdict; "Download & Install" runs the reference tool's
// `update`, which downloads the release the catalogue offers, checks each
// file against the catalogue's digest and its release signature and installs
// app, daemon and tool library together. The restart is offered only once
// the tool wrote its restart marker; a changed file, a wrong signature and an
// older build offered as newer are refused, say why and leave the installed
// app as it was. The restart quits the app and starts the new build: the same
// binary recording build 1001, which finds the update done.
class MaintenanceUpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    std::unique_ptr<RealAppRig> m_rig;
    std::optional<AccessibleReader> m_reader;
    AccessibleReader::Node m_root;
    AccessibleReader::Node m_window;

    static constexpr qint64 oldBuild = 1000;
    static constexpr qint64 newBuild = 1001;

    QString report() const
    {
        return m_rig->report() + QStringLiteral("\n=== tree\n")
            + (m_reader ? m_reader->dump(m_root).right(8000) : QString());
    }
    AccessibleReader &reader() { return *m_reader; }

    QString home(const QString &name) const { return m_rig->vorlixHome() + QLatin1Char('/') + name; }

    static QString installedApp() { return QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage"); }
    // Read once: every offer and comparison takes the same bytes.
    static const QByteArray &builtApp()
    {
        static const QByteArray bytes = ReleaseOffer::readAll(QStringLiteral(VORLIX_APP_BIN));
        return bytes;
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // The catalogue offers build 1001 with `body` as its app, faulty as
    // `fault` says; the tool's run ends as `mode` says.
    bool offer(const QByteArray &body, ReleaseOffer::Fault fault = ReleaseOffer::Fault::None,
               const QString &mode = QStringLiteral("install"))
    {
        return ReleaseOffer::serve(m_rig->relay(), TempHome::current()->path(QStringLiteral("offered")), newBuild, body,
                                   fault)
            && writeFile(home(QStringLiteral("update-staging/release.json")),
                         QStringLiteral(R"({"mode":"%1"})").arg(mode).toUtf8());
    }

    static QByteArray installedBytes() { return ReleaseOffer::readAll(installedApp()); }

    // The processes running the installed copy's file (the relaunched app).
    static QList<qint64> runningInstalledCopies()
    {
        QList<qint64> pids;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == installedApp())
                pids << pid;
        }
        return pids;
    }

    std::optional<AccessibleReader::Node> row(const QString &name, std::chrono::milliseconds bound = 30s)
    {
        // The panel scrolls: the row may lie below what it shows.
        return reader().scrollTo(m_root, QStringLiteral("push button"), name, bound);
    }

    bool saysSomewhere(const QString &why)
    {
        return !reader()
                    .findAll(m_root, [&](const AccessibleReader::Node &node) {
                        return reader().name(node).contains(why) || reader().text(node).contains(why);
                    })
                    .isEmpty();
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
        // Installing updates is a host action an isolated instance refuses: the
        // app runs as the installed copy, a signed release of build 1000 in
        // ~/Applications, on the test's home, where the daemon runs.
        QCOMPARE(m_rig->vorlixHome(), QDir::homePath() + QStringLiteral("/.vorlix"));
        QVERIFY(writeFile(installedApp(), ReleaseOffer::app(builtApp(), oldBuild)) && ReleaseSigning::sign(installedApp()));
        m_rig->runAsInstalledCopy();
        m_rig->setPrograms(installedApp(), QStringLiteral(VORLIX_DAEMON_BIN));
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
        // The relaunched app is this test's too.
        for (const qint64 pid : runningInstalledCopies())
            ::kill(pid_t(pid), SIGTERM);
        RealAppRig::waitUntil([] { return runningInstalledCopies().isEmpty(); }, 20s);
        for (const qint64 pid : runningInstalledCopies())
            ::kill(pid_t(pid), SIGKILL);
        m_rig.reset();
        m_desktop.reset();
    }

    void checkThenInstallEndsInTheRestartIntoTheNewBuild()
    {
        const auto open = reader().waitFor(m_window, QStringLiteral("push button"), QStringLiteral("Status Panel"), 20s);
        QVERIFY2(open, qPrintable(report()));
        QVERIFY(reader().press(*open));
        // The check at start-up found no catalogue: a failure, not "up to date".
        QVERIFY2(reader().waitFor(m_root, QStringLiteral("label"),
                                  QStringLiteral("The release catalog is not available (HTTP 404)."), 30s),
                 qPrintable(report()));

        // A tool run that ends without its marker is no restart (what it
        // installed is a build in between).
        const QByteArray between = "#!/bin/sh\necho between\n";
        QVERIFY(offer(between, ReleaseOffer::Fault::None, QStringLiteral("no-marker")));
        const auto check = row(QStringLiteral("Check for Updates"));
        QVERIFY2(check, qPrintable(report()));
        QVERIFY(reader().press(*check));
        const auto install = row(QStringLiteral("Download & Install 9.9"));
        QVERIFY2(install, qPrintable(report()));
        QVERIFY(reader().press(*install));
        const auto confirm = reader().waitFor(m_root, QStringLiteral("push button"), QStringLiteral("Install"), 30s);
        QVERIFY2(confirm, qPrintable(report()));
        QVERIFY(reader().press(*confirm));
        QVERIFY2(reader().waitFor(m_root, QStringLiteral("label"), QStringLiteral("Update failed"), 120s),
                 qPrintable(report()));
        QVERIFY(!QFile::exists(home(QStringLiteral("update-needs-restart"))));
        QVERIFY2(!reader().find(m_root, QStringLiteral("push button"),
                                QStringLiteral("Restart to finish updating Vorlix Desktop")),
                 qPrintable(report()));
        const QByteArray kept = ReleaseOffer::app(between, newBuild);
        QCOMPARE(installedBytes(), kept);

        // A changed file, a wrong signature or an older build offered as newer
        // is refused, says why, and leaves the installed app as it was. The
        // app offered is a small one of its own (installed, it would show).
        const QByteArray refusedApp = "#!/bin/sh\necho refused\n";
        const struct {
            ReleaseOffer::Fault fault;
            const char *why;
        } refused[] = {
            {ReleaseOffer::Fault::Tampered, "does not match the catalogue's digest"},
            {ReleaseOffer::Fault::WrongSignature, "has no valid release signature"},
            {ReleaseOffer::Fault::OlderRecord, "is not newer than the installed build"},
        };
        for (const auto &refusal : refused) {
            QVERIFY(offer(refusedApp, refusal.fault));
            const auto tryAgain = row(QStringLiteral("Try Again"));
            QVERIFY2(tryAgain, qPrintable(report()));
            QVERIFY(reader().press(*tryAgain));
            const QString why = QString::fromLatin1(refusal.why);
            QVERIFY2(RealAppRig::waitUntil([&] { return saysSomewhere(why); }, 120s), qPrintable(report()));
            QCOMPARE(installedBytes(), kept);
            QVERIFY(!QFile::exists(home(QStringLiteral("update-needs-restart"))));
        }

        // Again, with the release as signed: now the restart is offered.
        QVERIFY(offer(builtApp()));
        const auto again = row(QStringLiteral("Try Again"));
        QVERIFY2(again, qPrintable(report()));
        QVERIFY(reader().press(*again));
        const auto restart = row(QStringLiteral("Restart to finish updating Vorlix Desktop"), 120s);
        QVERIFY2(restart, qPrintable(report()));
        QCOMPARE(RealAppRig::readText(home(QStringLiteral("update-needs-restart"))).trimmed(), QString::number(newBuild));
        QVERIFY(installedBytes() == ReleaseOffer::app(builtApp(), newBuild));
        // Each file came with its signature, the tool library beside the daemon.
        for (const QString &file : {installedApp(), home(QStringLiteral("bin/vorlix")), home(QStringLiteral("bin/libvorlix-tool.so"))})
            QVERIFY2(QFile::exists(file + QStringLiteral(".sig")), qPrintable(file));

        // Restarting quits this app; the new build starts once it has gone and
        // finds the update it waited for done.
        QVERIFY(reader().press(*restart));
        QVERIFY2(m_rig->waitForAppExit(30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [this] {
                         return !runningInstalledCopies().isEmpty()
                             && !QFile::exists(home(QStringLiteral("update-needs-restart")));
                     },
                     60s),
                 qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_GUI(MaintenanceUpdateTest)
#include "MaintenanceUpdateTest.moc"
