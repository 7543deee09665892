// The update path in the app's own composition: the check reads the release
// catalogue the relay peer serves (a pinned relay keeps its scheme and port),
// and an installation by the reference tool's `update` ends in a restart
// offer only once the tool wrote its restart marker; one installation runs
// at a time.

#include "MaintenanceHome.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/ReleaseOffer.h"
#include "support/ReleaseSigning.h"
#include "support/TestTime.h"
#include "support/TempHome.h"

#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <UpdateCheckerCore/PendingRestartMarker.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class UpdateFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    UpdateInstaller &installer() { return m_app->context().updateInstaller; }

    static QByteArray catalogue(qint64 build)
    {
        return "[{\"version\":\"9.9\",\"build\":" + QByteArray::number(build)
            + ",\"channel\":\"stable\",\"artifacts\":[{\"name\":\"app\",\"filename\":\"VorlixDesktop.AppImage\"}]}]";
    }

    // The release the catalogue offers next, one build above this app's
    // unless `buildStep` says otherwise, faulty as `fault` says; `mode` is the
    // tool's test hook for how the run ends (empty: no catalogue at all).
    using Release = ReleaseOffer::Fault;
    bool stage(const QString &mode, Release fault = Release::None, qint64 buildStep = 1)
    {
        if (mode.isEmpty()) {
            m_app->relay().on("GET", "/downloads/releases.json", RelayPeerReply::bytes(404, "not here"));
            return true;
        }
        return ReleaseOffer::serve(m_app->relay(), MaintenanceHome::file(QStringLiteral("offered")),
                                   UpdateChecker::ownBuild() + buildStep, newBody(), fault)
            && MaintenanceHome::write(QStringLiteral("update-staging/release.json"),
                                      QStringLiteral(R"({"mode":"%1"})").arg(mode).toUtf8());
    }
    static QByteArray newBody() { return "#!/bin/sh\necho new app\n"; }
    static QByteArray newApp() { return ReleaseOffer::app(newBody(), UpdateChecker::ownBuild() + 1); }
    static QByteArray oldApp() { return "#!/bin/sh\necho old app\n"; }

    // The installed copy before an update: a signed release.
    static bool installOldApp()
    {
        const QString installed = UpdateInstaller::installedAppPath();
        QDir().mkpath(QFileInfo(installed).absolutePath());
        QFile file(installed);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(oldApp()) == oldApp().size()
            && (file.close(), ReleaseSigning::sign(installed));
    }
    static QByteArray installedApp()
    {
        QFile file(UpdateInstaller::installedAppPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(MaintenanceHome::installTool());
        QFile::remove(PendingRestartMarker::path());
        QFile::remove(MaintenanceHome::file(QStringLiteral("update-staging/release.json")));
        const QString library = QFileInfo(UpdateInstaller::toolPath()).absolutePath() + QStringLiteral("/libvorlix-tool.so");
        QFile::remove(library);
        QFile::remove(library + QStringLiteral(".sig"));
    }

    void cleanup() { m_app.reset(); }

    void checkShowsTheCatalogueVerdict_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("offset");  // the catalogue's build less this app's
        QTest::addColumn<UpdateChecker::Kind>("kind");
        QTest::newRow("newer") << 200 << qint64(1) << UpdateChecker::Kind::UpdateAvailable;
        QTest::newRow("same") << 200 << qint64(0) << UpdateChecker::Kind::UpToDate;
        QTest::newRow("an error page is no verdict") << 404 << qint64(1) << UpdateChecker::Kind::Failed;
        QTest::newRow("a server failure is no verdict") << 500 << qint64(0) << UpdateChecker::Kind::Failed;
    }

    void checkShowsTheCatalogueVerdict()
    {
        QFETCH(int, status);
        QFETCH(qint64, offset);
        QFETCH(UpdateChecker::Kind, kind);
        m_app->relay().on("GET", "/downloads/releases.json",
                          RelayPeerReply::jsonText(status, catalogue(UpdateChecker::ownBuild() + offset)));
        UpdateChecker &checker = m_app->context().updateChecker;
        AsyncWait::wait(checker.checkNow());
        QCOMPARE(checker.kind(), kind);
        if (kind == UpdateChecker::Kind::UpdateAvailable)
            QCOMPARE(checker.dmgURL(), m_app->relay().baseUrl().toString() + QStringLiteral("/downloads/VorlixDesktop.AppImage"));
        if (kind == UpdateChecker::Kind::Failed)
            QVERIFY2(checker.message().contains(QString::number(status)), qPrintable(checker.message()));
    }

    // A pending restart skips the catalogue until the app runs the new build.
    void pendingRestartMarkerAnswersWithoutTheCatalogue()
    {
        QVERIFY(MaintenanceHome::write(QStringLiteral("update-needs-restart"),
                                       QByteArray::number(UpdateChecker::ownBuild() + 1)));
        m_app->relay().clearRequests();
        UpdateChecker &checker = m_app->context().updateChecker;
        AsyncWait::wait(checker.checkNow());
        QCOMPARE(checker.kind(), UpdateChecker::Kind::PendingRestart);
        QVERIFY(m_app->relay().requests().isEmpty());
    }

    // A marker whose build cannot be read stays until a check reaches a verdict.
    void unreadableMarkerGoesWithTheFirstVerdict()
    {
        QVERIFY(MaintenanceHome::write(QStringLiteral("update-needs-restart"), "build soon"));
        UpdateChecker &checker = m_app->context().updateChecker;
        m_app->relay().on("GET", "/downloads/releases.json", RelayPeerReply::bytes(503, "busy"));
        AsyncWait::wait(checker.checkNow());
        QCOMPARE(checker.kind(), UpdateChecker::Kind::Failed);
        QVERIFY(PendingRestartMarker::exists());
        m_app->relay().on("GET", "/downloads/releases.json",
                          RelayPeerReply::jsonText(200, catalogue(UpdateChecker::ownBuild())));
        AsyncWait::wait(checker.checkNow());
        QCOMPARE(checker.kind(), UpdateChecker::Kind::UpToDate);
        QVERIFY(!PendingRestartMarker::exists());
    }

    // A catalogue past the size of a JSON reply is not read: the check fails
    // saying so, and nothing is taken from the part that came.
    void anOversizedCatalogueIsNotRead()
    {
        QByteArray huge = catalogue(UpdateChecker::ownBuild() + 1);
        huge.insert(1, "{\"padding\":\"" + QByteArray(17 * 1024 * 1024, 'x') + "\"},");
        m_app->relay().on("GET", "/downloads/releases.json", RelayPeerReply::jsonText(200, huge));
        UpdateChecker &checker = m_app->context().updateChecker;
        AsyncWait::wait(checker.checkNow(), std::chrono::seconds(60));
        QCOMPARE(checker.kind(), UpdateChecker::Kind::Failed);
        QCOMPARE(checker.message(), LanguageManager::text(QStringLiteral("update.catalog_too_large"), {16}));
    }

    // An address given as empty is no address.
    void emptyCatalogueAddressIsInvalid()
    {
        TempHome::current()->setEnv("VORLIX_UPDATE_URL_OVERRIDE", QString());
        UpdateChecker &checker = m_app->context().updateChecker;
        AsyncWait::wait(checker.checkNow());
        TempHome::current()->unsetEnv("VORLIX_UPDATE_URL_OVERRIDE");
        QCOMPARE(checker.kind(), UpdateChecker::Kind::Failed);
        QCOMPARE(checker.message(), QStringLiteral("Invalid update URL."));
    }

    // "Check for Updates" in Settings says what it found, nothing found included.
    void settingsCheckSaysWhatItFound()
    {
        m_app->relay().on("GET", "/downloads/releases.json", RelayPeerReply::jsonText(200, catalogue(UpdateChecker::ownBuild())));
        QVERIFY(m_app->showMainWindow());
        m_app->context().router.setSettingsTab(QStringLiteral("general"));
        m_app->showSurface(QStringLiteral("settings"));
        QTRY_VERIFY(m_app->item(QStringLiteral("checkForUpdatesButton")));
        // Pressed as Space or an assistive press does: the card may lie below the window's fold.
        QMetaObject::invokeMethod(m_app->item(QStringLiteral("checkForUpdatesButton")), "clicked");
        const auto result = [this] {
            QQuickItem *text = m_app->item(QStringLiteral("updateCheckResult"));
            return text && text->isVisible() ? text->property("text").toString() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(result(), QStringLiteral("Up to date (build %1)").arg(UpdateChecker::ownBuild()), 10000);
    }

    // No reply at all is said in the app's words, never the network layer's
    // English: the message is a key the views word in the language shown.
    void noReplyIsWordedByTheApp()
    {
        // A port bound and never listened on: held silent, connections refused.
        const int held = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(held >= 0);
        const auto closed = qScopeGuard([held] { ::close(held); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        const quint16 port = ntohs(address.sin_port);
        TempHome::current()->setEnv("VORLIX_UPDATE_URL_OVERRIDE",
                                    QStringLiteral("http://127.0.0.1:%1/downloads/releases.json").arg(port));
        UpdateChecker &checker = m_app->context().updateChecker;
        AsyncWait::wait(checker.checkNow());
        TempHome::current()->unsetEnv("VORLIX_UPDATE_URL_OVERRIDE");
        QCOMPARE(checker.kind(), UpdateChecker::Kind::Failed);
        QCOMPARE(checker.message(), QStringLiteral("relay_failure.no_reply.refused"));
    }

    void installEndsAsTheToolSays_data()
    {
        QTest::addColumn<QString>("mode");  // empty: no catalogue
        QTest::addColumn<int>("release");
        QTest::addColumn<qint64>("buildStep");
        QTest::addColumn<UpdateInstaller::Kind>("kind");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("why");  // in the failure's text
        const int fine = int(Release::None);
        QTest::newRow("installed with the marker") << "install" << fine << qint64(1) << UpdateInstaller::Kind::PendingRestart << true << QString();
        QTest::newRow("no marker is no restart") << "no-marker" << fine << qint64(1) << UpdateInstaller::Kind::Failed << false << QString();
        QTest::newRow("write failure") << "fail" << fine << qint64(1) << UpdateInstaller::Kind::Failed << false << QString();
        QTest::newRow("no catalogue is no verdict") << "" << fine << qint64(1) << UpdateInstaller::Kind::Failed << false
                                                    << QStringLiteral("The release catalogue could not be read");
        QTest::newRow("unsigned app refused") << "install" << int(Release::Unsigned) << qint64(1)
                                              << UpdateInstaller::Kind::Failed << false << QStringLiteral("is not signed");
        QTest::newRow("tampered app refused") << "install" << int(Release::Tampered) << qint64(1)
                                              << UpdateInstaller::Kind::Failed << false << QStringLiteral("does not match the catalogue's digest");
        QTest::newRow("wrong signature refused") << "install" << int(Release::WrongSignature) << qint64(1)
                                                 << UpdateInstaller::Kind::Failed << false << QStringLiteral("has no valid release signature");
        QTest::newRow("empty app refused") << "install" << int(Release::Empty) << qint64(1)
                                           << UpdateInstaller::Kind::Failed << false << QStringLiteral("is missing or empty");
        QTest::newRow("older build offered as newer refused") << "install" << int(Release::OlderRecord) << qint64(1)
                                                              << UpdateInstaller::Kind::Failed << false << QStringLiteral("is not newer than the installed build");
        QTest::newRow("same build is up to date") << "install" << fine << qint64(0) << UpdateInstaller::Kind::UpToDate << false << QString();
        QTest::newRow("lower build is up to date") << "install" << fine << qint64(-1) << UpdateInstaller::Kind::UpToDate << false << QString();
    }

    void installEndsAsTheToolSays()
    {
        QFETCH(QString, mode);
        QFETCH(int, release);
        QFETCH(qint64, buildStep);
        QFETCH(UpdateInstaller::Kind, kind);
        QFETCH(bool, marker);
        QFETCH(QString, why);
        QVERIFY(installOldApp());
        QVERIFY(stage(mode, Release(release), buildStep));
        QList<UpdateInstaller::Kind> seen;
        connect(&installer(), &UpdateInstaller::stateChanged, this, [&] { seen << installer().kind(); });
        installer().install(true);
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, 60000);
        QCOMPARE(installer().kind(), kind);
        QVERIFY2(installer().output().contains(why), qPrintable(installer().output()));
        QCOMPARE(PendingRestartMarker::exists(), marker);
        // The restart is offered once, at the end, never while the tool ran without its marker.
        QCOMPARE(seen.count(UpdateInstaller::Kind::PendingRestart), marker ? 1 : 0);
        if (mode == QLatin1String("fail"))
            QVERIFY(installer().isPermsError());
        if (!mode.isEmpty() && mode != QLatin1String("fail") && buildStep > 0) {
            // The progress line the tool wrote in two pieces, cut inside "…", is read once, whole.
            QVERIFY2(installer().collectedOutput().contains(QStringLiteral("Downloading Vorlix Desktop … (10%)")),
                     qPrintable(installer().collectedOutput().join(QLatin1Char('|'))));
        }
        // What is installed is the whole new release, each file with its own
        // signature, or the old app alone, as it was; nothing half-way stays.
        const bool installed = kind == UpdateInstaller::Kind::PendingRestart || mode == QLatin1String("no-marker");
        QCOMPARE(installedApp(), installed ? newApp() : oldApp());
        QVERIFY(DaemonProvision::hasTrustedReleaseSignature(UpdateInstaller::installedAppPath()));
        const QString library = QFileInfo(UpdateInstaller::toolPath()).absolutePath() + QStringLiteral("/libvorlix-tool.so");
        QCOMPARE(QFileInfo::exists(library), installed);
        if (installed) {
            QVERIFY(DaemonProvision::hasTrustedReleaseSignature(library));
            QVERIFY(DaemonProvision::hasTrustedReleaseSignature(UpdateInstaller::toolPath()));
        }
        const QStringList leftovers = QDir(QFileInfo(UpdateInstaller::installedAppPath()).absolutePath())
                                          .entryList({QStringLiteral("*.incoming*"), QStringLiteral("*.previous*")})
            + QDir(QFileInfo(library).absolutePath()).entryList({QStringLiteral("*.incoming*"), QStringLiteral("*.previous*")});
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));
    }

    // The tool's refusal reaches the app as a code, worded in the user's
    // language when shown, and again after a switch; while it runs, its steps
    // are worded the same way.
    void aRefusalIsWordedInTheUsersLanguage()
    {
        QVERIFY(installOldApp());
        QVERIFY(stage(QStringLiteral("install"), Release::Tampered));
        QStringList steps;
        connect(&installer(), &UpdateInstaller::stateChanged, this, [&] {
            if (installer().kind() == UpdateInstaller::Kind::Installing)
                steps << installer().progress();
        });
        installer().install(true);
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, 60000);
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Failed);
        // Its steps as the app words them, never the tool's own lines; steps
        // that reach the app together show as the last of them.
        const QStringList toolSteps{QStringLiteral("Checking the release catalogue…"), QStringLiteral("Downloading the update…")};
        QVERIFY2(std::any_of(steps.cbegin(), steps.cend(), [&](const QString &step) { return toolSteps.contains(step); }),
                 qPrintable(steps.join(QLatin1Char('|'))));
        for (const QString &step : std::as_const(steps))
            QVERIFY2(!step.contains(QLatin1String("%)")), qPrintable(step));
        QCOMPARE(installer().output(), QStringLiteral("The app of this release does not match the catalogue's digest. "
                                                      "Nothing was changed."));
        QSignalSpy reworded(&installer(), &UpdateInstaller::stateChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = installer().output();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY(reworded.count() >= 1);
        QCOMPARE(german, QStringLiteral("„App“ dieser Version stimmt nicht mit der Prüfsumme des Katalogs überein. "
                                        "Es wurde nichts geändert."));
        QVERIFY(!installer().isPermsError());
    }

    // The tool reads no more of the catalogue than a catalogue holds: an
    // oversized one fails the update, saying so, and the old app stays.
    void anOversizedCatalogueInstallsNothing()
    {
        QVERIFY(installOldApp());
        QVERIFY(stage(QStringLiteral("install")));
        m_app->relay().on("GET", "/downloads/releases.json",
                          RelayPeerReply::jsonText(200, "[" + QByteArray(17 * 1024 * 1024, ' ') + "]"));
        installer().install(true);
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, 60000);
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Failed);
        QVERIFY2(installer().output().contains(QStringLiteral("is larger than 16777216 bytes")), qPrintable(installer().output()));
        QCOMPARE(installedApp(), oldApp());
    }

    // A tool that never ends is stopped past the hang limit, and the
    // installation fails; it is never taken for a pending restart.
    void hungToolIsStopped()
    {
        QVERIFY(stage(QStringLiteral("hang")));
        installer().setLimits({0.0, 1.0, 50});
        installer().install(true);
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, 30000);
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Failed);
        QVERIFY(!PendingRestartMarker::exists());
    }

    // Without an installed copy there is nothing to restart into: the app stays.
    void restartWithoutAnInstalledCopyFails()
    {
        QFile::remove(UpdateInstaller::installedAppPath());
        QFile::remove(UpdateInstaller::legacyAppPath());
        QSignalSpy quits(&installer(), &UpdateInstaller::quitForRelaunch);
        installer().restartToFinishUpdate();
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Failed);
        QCOMPARE(installer().output(),
                 QStringLiteral("The updated app was not found at %1.").arg(UpdateInstaller::installedAppPath()));
        QCOMPARE(quits.count(), 0);
    }

    // The restart goes through the app's runner: a helper that starts the
    // installed copy once this app has quit, and the app quits; a helper
    // that cannot start leaves the app as it is, saying why.
    void restartStartsItsHelperThroughTheRunner_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("the helper starts") << true;
        QTest::newRow("the helper cannot start") << false;
    }
    void restartStartsItsHelperThroughTheRunner()
    {
        QFETCH(bool, starts);
        QVERIFY(installOldApp());
        FakeProcessRunner runner([starts](const ProcessRequest &) {
            if (starts)
                return FakeProcessRunner::exited(0);
            ProcessResult failed;
            failed.errorText = QStringLiteral("no shell");
            return failed;
        });
        UpdateInstaller restarting(runner, nullptr);
        QSignalSpy quits(&restarting, &UpdateInstaller::quitForRelaunch);
        restarting.restartToFinishUpdate();
        // The copy's signature is checked first, off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(runner.requests().size(), 1, 30000);
        QCOMPARE(runner.requests().first().program, QStringLiteral("/bin/sh"));
        QCOMPARE(runner.requests().first().arguments.last(), UpdateInstaller::installedAppPath());
        QTRY_COMPARE(quits.count(), starts ? 1 : 0);
        if (!starts)
            QCOMPARE(restarting.output(), QStringLiteral("Vorlix Desktop could not restart: no shell"));
    }

    // Only a copy whose release signature verifies is started: an unsigned
    // or changed one leaves this app running and says why.
    void restartRunsOnlyASignedCopy_data()
    {
        QTest::addColumn<int>("release");
        QTest::addColumn<bool>("starts");
        QTest::newRow("signed") << int(Release::None) << true;
        QTest::newRow("unsigned") << int(Release::Unsigned) << false;
        QTest::newRow("changed after signing") << int(Release::Tampered) << false;
    }
    void restartRunsOnlyASignedCopy()
    {
        QFETCH(int, release);
        QFETCH(bool, starts);
        QVERIFY(installOldApp());
        const QString installed = UpdateInstaller::installedAppPath();
        if (Release(release) == Release::Unsigned)
            QVERIFY(QFile::remove(installed + QStringLiteral(".sig")));
        if (Release(release) == Release::Tampered) {
            QFile file(installed);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("#") == 1);
        }
        QSignalSpy quits(&installer(), &UpdateInstaller::quitForRelaunch);
        installer().restartToFinishUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(quits.count() == 1 || installer().kind() == UpdateInstaller::Kind::Failed, 30000);
        QCOMPARE(quits.count(), starts ? 1 : 0);
        if (!starts)
            QCOMPARE(installer().output(),
                     LanguageManager::text(QStringLiteral("update.relaunch_untrusted"), {installed}));
    }

    // One installation at a time: while the tool runs, a reset (what
    // "Check for Updates" and "Try Again" do first), a second install, or
    // both, leave that one run alone; once it has ended, a reset clears it
    // and the next installation runs.
    void oneInstallationAtATime_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("installAgain");
        QTest::newRow("reset while it runs") << true << false;
        QTest::newRow("install pressed again") << false << true;
        QTest::newRow("reset, then install again") << true << true;
    }
    void oneInstallationAtATime()
    {
        QFETCH(bool, reset);
        QFETCH(bool, installAgain);
        QVERIFY(stage(QStringLiteral("hang")));
        // The hang is not found for 4 s (longer under a sanitizer's slowdown): the run is
        // still going while a reset or a second install is tried on it.
        installer().setLimits({0.0, 4.0 * TestTime::scale(), 50});
        installer().install(true);
        QTRY_COMPARE_WITH_TIMEOUT(installer().collectedOutput().size(), 1, 30000);
        QVERIFY(stage(QStringLiteral("install")));
        if (reset)
            installer().reset();
        if (installAgain)
            installer().install(true);
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Installing);
        QVERIFY(installer().toolRunning());
        // Seen running through all of that, the run is past its hang limit from now on.
        installer().setLimits({0.0, 0.0, 50});
        // The one run ends (stopped as hung) and says so.
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, 30000);
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Failed);
        QCOMPARE(installer().output(), LanguageManager::text(QStringLiteral("update.installer_hung")));
        QTRY_VERIFY_WITH_TIMEOUT(!installer().toolRunning(), 30000);

        installer().reset();
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::Idle);
        // The real installation runs under the app's own limits: on a busy
        // machine it can take longer than the hung run was given.
        installer().setLimits(UpdateInstaller::Limits::standard());
        installer().install(true);
        QTRY_VERIFY_WITH_TIMEOUT(installer().kind() != UpdateInstaller::Kind::Installing, TestTime::ms(60000));
        QCOMPARE(installer().kind(), UpdateInstaller::Kind::PendingRestart);
    }
};

VORLIX_TEST_MAIN_APP(UpdateFlowTest)
#include "UpdateFlowTest.moc"
