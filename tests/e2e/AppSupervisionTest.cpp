#include "RealAppRig.h"
#include "support/TestMain.h"
#include "support/TestTime.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace std::chrono_literals;

// The built app, started as a user starts it beside a running daemon,
// supervises it: seen from the tool's log, the daemon's log and the relay
// peer, and in the app's own screenshot of the status panel.
class AppSupervisionTest : public QObject {
    Q_OBJECT

    static QString readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    // The process ids a log names after `prefix` ("pid 12 ...", "from pid 12").
    static QSet<qint64> pidsAfter(const QString &log, const QString &prefix)
    {
        QSet<qint64> pids;
        const QRegularExpression pattern(QRegularExpression::escape(prefix) + QStringLiteral("(\\d+)"));
        for (auto it = pattern.globalMatch(log); it.hasNext();)
            pids.insert(it.next().captured(1).toLongLong());
        return pids;
    }

    // A paired daemon: the app reads its status, attaches to its panes over
    // the control socket (through the tool) and measures the relay.
    void supervisesTheRunningDaemon()
    {
        RealAppRig rig;
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        QVERIFY2(rig.pairDaemon(), qPrintable(rig.report()));
        QVERIFY(rig.startApp());
        // The app's own processes: itself and the tool runs it started.
        const auto appConnected = [&] {
            QSet<qint64> ours = pidsAfter(rig.toolLog(), QStringLiteral(" pid "));
            ours.insert(rig.appPid());
            return pidsAfter(rig.daemonLog(), QStringLiteral("control connection from pid ")).intersects(ours);
        };
        const auto ranStatus = [&] { return rig.toolLog().contains(QLatin1String(" daemon status\n")); };
        const auto probedRelay = [&] { return rig.relay().count("GET", "/api/health") > 0; };
        const bool supervised =
            RealAppRig::waitUntil([&] { return ranStatus() && appConnected() && probedRelay(); }, TestTime::limit(15s));
        QVERIFY2(supervised, qPrintable(QStringLiteral("ran daemon status: %1, connected: %2, probed the relay: %3")
                                            .arg(ranStatus())
                                            .arg(appConnected())
                                            .arg(probedRelay())
                                        + rig.report()));
        QVERIFY2(rig.appRunning(), qPrintable(rig.report()));
    }

    // What the README promises of the status panel: the daemon's live state
    // with its pid, shown in the app's own screenshot of the panel opened
    // from the main window (no tray here).
    void screenshotShowsTheRunningDaemon()
    {
        RealAppRig rig;
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const auto daemonPid = rig.daemonPid();
        QVERIFY(daemonPid);
        const QString image = rig.path(QStringLiteral("panel.png"));
        // Taken once the panel shows the daemon's pid; the delay bounds a hang.
        QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                              QStringLiteral("status-panel"), QStringLiteral("--screenshot-when"),
                              QStringLiteral("PID %1").arg(*daemonPid), QStringLiteral("--screenshot-delay"),
                              QStringLiteral("60000")}));
        const auto status = rig.waitForAppExit(TestTime::limit(120s));
        QVERIFY2(status == 0, qPrintable(rig.report()));
        const QImage shot(image);
        QVERIFY2(!shot.isNull(), qPrintable(rig.report()));
        // The texts the screenshot shows, one per line.
        const QString texts = readAll(image + QStringLiteral(".txt"));
        QVERIFY2(texts.contains(QStringLiteral("PID %1\n").arg(*daemonPid)), qPrintable(texts + rig.report()));
        for (const char *notRunning : {"Not paired\n", "Daemon stopped\n", "checking…\n"})
            QVERIFY2(!texts.contains(QString::fromUtf8(notRunning)), qPrintable(texts));
        // The controls of a running daemon.
        QVERIFY2(texts.contains(QStringLiteral("Stop Daemon\n")), qPrintable(texts));
        // For review beside the other screenshots.
        const QString output = qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR");
        if (!output.isEmpty() && QDir().mkpath(output)) {
            const QString kept = output + QStringLiteral("/e2e-main-window-status-panel.png");
            QFile::remove(kept);
            QFile::copy(image, kept);
        }
    }

    // The light appearance chosen: the window is light, also over the
    // wallpaper a first launch sets (which keeps it dark otherwise).
    void theLightAppearanceMakesTheWindowLight()
    {
        const auto meanGray = [](const QImage &image) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    sum += qGray(image.pixel(x, y));
                    ++count;
                }
            }
            return count ? sum / count : 0.0;
        };
        QMap<QString, double> gray;
        for (const QString &appearance : {QStringLiteral("dark"), QStringLiteral("light")}) {
            RealAppRig rig;
            QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
            rig.markFirstLaunchDone();
            rig.setPreference(QStringLiteral("appearancePreference"), appearance);
            const QString image = rig.path(QStringLiteral("settings-%1.png").arg(appearance));
            QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                                  QStringLiteral("settings"), QStringLiteral("--screenshot-delay"), QStringLiteral("4000")}));
            QVERIFY2(rig.waitForAppExit(40s) == 0, qPrintable(rig.report()));
            const QImage shot(image);
            QVERIFY2(!shot.isNull(), qPrintable(rig.report()));
            gray.insert(appearance, meanGray(shot));
            const QString output = qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR");
            if (!output.isEmpty() && QDir().mkpath(output)) {
                const QString kept = output + QStringLiteral("/e2e-settings-%1.png").arg(appearance);
                QFile::remove(kept);
                QFile::copy(image, kept);
            }
        }
        QVERIFY2(gray.value(QStringLiteral("light")) > gray.value(QStringLiteral("dark")) + 60,
                 qPrintable(QStringLiteral("mean gray: dark %1, light %2")
                                .arg(gray.value(QStringLiteral("dark"))).arg(gray.value(QStringLiteral("light")))));
    }

    // The Live Terminal as a user first sees it: the daemon's pane in the
    // sidebar and live in the column, in the app's own screenshot.
    void screenshotShowsTheLivePane()
    {
        RealAppRig rig;
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const auto tmux = [&](const QStringList &arguments) { return rig.tmux(arguments); };
        const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                   QStringLiteral("work"), QStringLiteral("-x"), QStringLiteral("100"), QStringLiteral("-y"),
                                   QStringLiteral("30"), QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
        QVERIFY2(pane.startsWith(QLatin1Char('%')), qPrintable(rig.report()));
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), QStringLiteral("api server")});
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("echo live-$((6*7))"), QStringLiteral("Enter")});

        const QString image = rig.path(QStringLiteral("live.png"));
        // The app's stream is watched while it runs: the picture is taken
        // after a fixed time, not on an event the app could reach before it
        // attaches.
        QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                              QStringLiteral("terminal-viewer"), QStringLiteral("--screenshot-delay"),
                              QString::number(TestTime::ms(12000))}));
        // While it runs, the daemon streams the pane to the app through a tmux client of its session.
        QString clients;
        const bool attached = RealAppRig::waitUntil(
            [&] {
                clients = tmux({QStringLiteral("list-clients"), QStringLiteral("-F"),
                                QStringLiteral("#{client_control_mode}:#{session_name}")});
                return clients.split(QLatin1Char('\n')).contains(QStringLiteral("1:work"));
            },
            TestTime::limit(30s));
        QVERIFY2(attached, qPrintable(clients + rig.report()));
        const auto status = rig.waitForAppExit(TestTime::limit(60s));
        QVERIFY2(status == 0, qPrintable(rig.report()));
        const QImage shot(image);
        QVERIFY2(!shot.isNull(), qPrintable(rig.report()));
        const QString texts = readAll(image + QStringLiteral(".txt"));
        QVERIFY2(texts.contains(QStringLiteral("api server\n")), qPrintable(texts));
        const QString output = qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR");
        if (!output.isEmpty() && QDir().mkpath(output)) {
            const QString kept = output + QStringLiteral("/e2e-main-window-live-terminal.png");
            QFile::remove(kept);
            QFile::copy(image, kept);
        }
    }
};

VORLIX_TEST_MAIN_CORE(AppSupervisionTest)
#include "AppSupervisionTest.moc"
