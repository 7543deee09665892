/*
 * Table-driven tests of the path rules, the build comparison, the relaunch choice and the order of
 * the start-up offer. The inputs are strings, numbers and callbacks, so no AppImage has to exist.
 * Where an argument is optional, a row writes an empty string or -1 for "none" and the test body
 * turns that into an empty optional. Only the start-up offer needs a running event loop, because
 * its steps really suspend.
 */
#include "support/TestMain.h"

#include <LaunchLocationCore/LaunchLocationCore.h>
#include <LaunchLocationCore/LaunchLocationStartup.h>

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>

// Lets QTest store the enum in a data column and fetch it again; the macro has to stand outside
// any namespace or class.
Q_DECLARE_METATYPE(LaunchLocation)

// Where the running AppImage lives, and what follows from it.
class LaunchLocationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classify_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("original");  // empty: none
        QTest::addColumn<LaunchLocation>("location");
        const QString home = QStringLiteral("/home/a");
        QTest::newRow("Downloads") << "/home/a/Downloads/VorlixDesktop.AppImage" << home << "" << LaunchLocation::inDownloads;
        QTest::newRow("below Downloads") << "/home/a/Downloads/sub/V.AppImage" << home << "" << LaunchLocation::inDownloads;
        // The folder itself is not a file inside it, so a match on the bare prefix is not enough.
        QTest::newRow("Downloads itself") << "/home/a/Downloads" << home << "" << LaunchLocation::installed;
        // The home path is used as given. The trailing slash keeps the file from being recognised
        // as lying in Downloads, which pins down that paths are not normalised.
        QTest::newRow("home with trailing slash") << "/home/a/Downloads/V.AppImage" << "/home/a/" << "" << LaunchLocation::installed;
        QTest::newRow("mount point") << "/media/a/USB/VorlixDesktop.AppImage" << home << "" << LaunchLocation::onDMG;
        QTest::newRow("run media") << "/run/media/a/USB/V.AppImage" << home << "" << LaunchLocation::onDMG;
        QTest::newRow("mnt") << "/mnt/share/V.AppImage" << home << "" << LaunchLocation::onDMG;
        QTest::newRow("installed") << "/home/a/Applications/VorlixDesktop.AppImage" << home << "" << LaunchLocation::installed;
        // `installed` is also the answer for a place that is neither Downloads nor a volume, so a
        // copy on the Desktop gets no move offer.
        QTest::newRow("elsewhere") << "/home/a/Desktop/VorlixDesktop.AppImage" << home << "" << LaunchLocation::installed;
        // Without the original path nothing tells where the AppImage lies, and the result is the
        // one that leads to no offer.
        QTest::newRow("runtime mount, no original") << "/tmp/.mount_VorlixAbc/usr/bin/app" << home << "" << LaunchLocation::installed;
        // The same mount path as in the row above now gives another result: the original path
        // decides once it is known.
        QTest::newRow("runtime mount from Downloads")
            << "/tmp/.mount_VorlixAbc/usr/bin/app" << home << "/home/a/Downloads/V.AppImage" << LaunchLocation::inDownloads;
        QTest::newRow("runtime mount from a volume")
            << "/tmp/.mount_VorlixAbc/usr/bin/app" << home << "/media/a/USB/V.AppImage" << LaunchLocation::onDMG;
        // The file lies in Downloads of a home that is itself on a volume. Both rules match, and
        // the volume has to win.
        QTest::newRow("volume before home") << "/media/a/home/Downloads/V.AppImage" << "/media/a/home" << ""
                                            << LaunchLocation::onDMG;
    }

    void classify()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, original);
        QFETCH(LaunchLocation, location);
        const std::optional<QString> given = original.isEmpty() ? std::nullopt : std::optional<QString>(original);
        QCOMPARE(LaunchLocationCore::classify(path, home, given), location);
    }

    void mountPoint_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mount");  // empty: none
        // Below /media and /run/media the mount point takes a user and a volume name; below /mnt
        // one name is enough.
        QTest::newRow("media") << "/media/a/USB/V.AppImage" << "/media/a/USB";
        QTest::newRow("media volume itself") << "/media/a/USB" << "/media/a/USB";
        // The user folder alone names no volume, so there is no mount point.
        QTest::newRow("media user only") << "/media/a" << "";
        // Empty parts from doubled slashes are dropped, and the result is put together again with
        // single ones.
        QTest::newRow("run media") << "//run/media/a/USB//x" << "/run/media/a/USB";
        QTest::newRow("mnt") << "/mnt/share/x" << "/mnt/share";
        QTest::newRow("mnt alone") << "/mnt/" << "";
        QTest::newRow("not at the root") << "/home/a/media/a/USB/x" << "";
        QTest::newRow("relative") << "media/a/USB/x" << "";
    }

    void mountPoint()
    {
        QFETCH(QString, path);
        QFETCH(QString, mount);
        const std::optional<QString> read = LaunchLocationCore::dmgMountPoint(path);
        QCOMPARE(read.value_or(QString()), mount);
    }

    void redirect_data()
    {
        QTest::addColumn<bool>("samePath");
        QTest::addColumn<qint64>("running");    // -1: unknown
        QTest::addColumn<qint64>("canonical");  // -1: unknown
        QTest::addColumn<bool>("redirect");
        // The builds alone (100 against 101) would call for a redirect, so this row shows that
        // equal paths rule it out.
        QTest::newRow("same path, newer canonical") << true << qint64(100) << qint64(101) << false;
        QTest::newRow("older running") << false << qint64(100) << qint64(101) << true;
        QTest::newRow("newer running") << false << qint64(101) << qint64(100) << false;
        QTest::newRow("equal") << false << qint64(100) << qint64(100) << false;
        QTest::newRow("running unknown") << false << qint64(-1) << qint64(101) << false;
        QTest::newRow("canonical unknown") << false << qint64(100) << qint64(-1) << false;
    }

    void redirect()
    {
        QFETCH(bool, samePath);
        QFETCH(qint64, running);
        QFETCH(qint64, canonical);
        QFETCH(bool, redirect);
        // A negative number stands for an unknown build; 0 would count as a known one.
        const auto known = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<int64_t>(v); };
        const QString installed = QStringLiteral("/home/a/Applications/VorlixDesktop.AppImage");
        QCOMPARE(LaunchLocationCore::shouldRedirectToCanonicalInstall(
                     samePath ? installed : QStringLiteral("/home/a/Downloads/V.AppImage"), installed, known(running),
                     known(canonical)),
                 redirect);
    }

    void relaunchTarget_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("target");  // empty: none
        // The exact questions put to `fileExists`, in order. In the "both" row the older name must
        // not be asked about, since the canonical copy has already settled the choice.
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("neither") << QStringList{} << "" << QStringList{"new", "old"};
        QTest::newRow("both") << QStringList{"new", "old"} << "new" << QStringList{"new"};
        QTest::newRow("only the older name") << QStringList{"old"} << "old" << QStringList{"new", "old"};
    }

    void relaunchTarget()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, target);
        QFETCH(QStringList, asked);
        QStringList questions;
        const std::optional<QString> chosen =
            LaunchLocationCore::updateRelaunchTarget(QStringLiteral("new"), QStringLiteral("old"), [&](const QString &p) {
                questions << p;
                return present.contains(p);
            });
        QCOMPARE(chosen.value_or(QString()), target);
        QCOMPARE(questions, asked);
    }

    void startupOffer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("channel");  // empty: none
        // The whole log in order. "provision done" before "offer started" shows that the offer
        // waits for provisioning to finish, not just to begin.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("release from Downloads")
            << "/home/a/Downloads/V.AppImage" << "release"
            << QStringList{"provision started", "provision done", "offer started", "offer done"};
        QTest::newRow("beta from Downloads") << "/home/a/Downloads/V.AppImage" << "beta"
                                             << QStringList{"offer started", "offer done"};
        QTest::newRow("no channel on a volume") << "/media/a/USB/V.AppImage" << ""
                                                << QStringList{"offer started", "offer done"};
        // Neither action may run for an installed copy, even on the release channel.
        QTest::newRow("installed, release") << "/home/a/Applications/VorlixDesktop.AppImage" << "release"
                                            << QStringList{};
    }

    void startupOffer()
    {
        QFETCH(QString, path);
        QFETCH(QString, channel);
        QFETCH(QStringList, steps);
        QStringList done;
        const auto step = [&done](const QString &name) -> LaunchLocationStartup::Action {
            // `name` is captured by value because the parameter of `step` is gone by the time the
            // action runs; `done` belongs to the test body and outlives the actions.
            return [&done, name]() -> QCoro::Task<> {
                done << name + QStringLiteral(" started");
                // Forces a real suspension. If the code under test started an action without
                // awaiting it, the next "started" would be logged before this "done".
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                done << name + QStringLiteral(" done");
            };
        };
        bool finished = false;
        // The coroutine reads its captures after it first suspends, so the
        // lambda that holds them lives until the end of the test.
        const auto offer = [&]() -> QCoro::Task<> {
            co_await LaunchLocationStartup::offerAfterDaemonReadyIfNeeded(
                path, QStringLiteral("/home/a"), std::nullopt,
                channel.isEmpty() ? std::nullopt : std::optional<QString>(channel), step(QStringLiteral("provision")),
                step(QStringLiteral("offer")));
            finished = true;
        };
        // The coroutine runs at once up to its first suspension, and dropping the returned task
        // does not cancel it. In the installed row it has finished before this call returns.
        offer();
        // Turns the event loop so that the timers can fire, until the flag is set or the wait
        // times out.
        QTRY_VERIFY(finished);
        QCOMPARE(done, steps);
    }
};

VORLIX_TEST_MAIN_CORE(LaunchLocationTest)
#include "LaunchLocationTest.moc"
