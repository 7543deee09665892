/*
 * Checks what the app can tell about itself and its computer: version texts, the stamp in the
 * built binary, the machine identifier and the folder of its resources. Most checks hand fixed
 * input to a function and compare the answer, with an empty optional meaning that there is no such
 * fact. The build stamp test instead reads the linked app and asks git for the current revision.
 * The tests share no state and can run in any order; only the resource test writes files, below
 * the temporary home.
 */
#include <Foundation/AppResourceBundle.h>
#include <Foundation/AppTranslocationOriginalPath.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/MacMachineIdentity.h>

#include "support/TestMain.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

class AppFactsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is an info map with the three answers expected from it. An invalid QVariant as
    // marker stands for no marker at all. QString compares null and empty as equal, so a missing,
    // an empty and a non-text channel all expect the same empty text.
    void versionFacts_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QVariant>("marker");
        QTest::newRow("no channel is no release") << QVariantMap{} << QString() << QString() << QVariant();
        // With every key present the label is the version with the build in brackets, and the
        // marker is the revision, a space and the time.
        QTest::newRow("full") << QVariantMap{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "57"},
                                             {"VorlixBuildChannel", "beta"}, {"VorlixBuildSHA", "abc123"},
                                             {"VorlixBuildTime", "2026-01-05T09:14:03Z"}}
                              << QStringLiteral("beta") << QStringLiteral("2.1 (57)")
                              << QVariant(QStringLiteral("abc123 2026-01-05T09:14:03Z"));
        QTest::newRow("empty channel kept") << QVariantMap{{"VorlixBuildChannel", ""}} << QString() << QString() << QVariant();
        // The number 3 is not turned into the text "3".
        QTest::newRow("channel not text") << QVariantMap{{"VorlixBuildChannel", 3}} << QString()
                                          << QString() << QVariant();
        QTest::newRow("build without version") << QVariantMap{{"CFBundleVersion", "57"}} << QString()
                                               << QString() << QVariant();
        // The marker hangs on the revision: a revision alone is enough, while a time alone, as in
        // the next row, gives none.
        QTest::newRow("sha without time") << QVariantMap{{"VorlixBuildSHA", "abc"}} << QString()
                                          << QString() << QVariant(QStringLiteral("abc"));
        QTest::newRow("time without sha") << QVariantMap{{"VorlixBuildTime", "t"}} << QString()
                                          << QString() << QVariant();
    }
    void versionFacts()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, channel);
        QFETCH(QString, label);
        QFETCH(QVariant, marker);
        QCOMPARE(AppVersionInfo::buildChannel(info), channel);
        QCOMPARE(AppVersionInfo::versionLabel(info), label);
        const auto got = AppVersionInfo::buildMarker(info);
        // Presence is compared first. QCOMPARE leaves the function on a mismatch, so the text
        // below is read only when both sides agree that there is one.
        QCOMPARE(got.has_value(), marker.isValid());
        if (got)
            QCOMPARE(*got, marker.toString());
    }

    void builtInFacts()
    {
        QVERIFY(!AppVersionInfo::version().isEmpty());
        // Called without a map, these functions use the facts built into the program; the label
        // must begin with that same version.
        QVERIFY(AppVersionInfo::versionLabel().startsWith(AppVersionInfo::version() + QStringLiteral(" (")));
        QVERIFY(AppVersionInfo::bundleIdentifier().has_value());
        // Only the packaged build is a release.
        QCOMPARE(AppVersionInfo::buildChannel(), QStringLiteral("dev"));
    }

    // The app carries the revision it was built from and the time it was
    // built, not those of an earlier configuration of the build folder.
    void appBinaryCarriesItsBuildStamp()
    {
        QProcess git;
        git.setWorkingDirectory(QStringLiteral(VORLIX_SOURCE_DIR));
        git.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("--short=12"), QStringLiteral("HEAD")});
        // A missing git, one that takes over 10 s, or a source folder outside a checkout skips the
        // test, since there is then no revision to compare with.
        if (!git.waitForFinished(10000) || git.exitCode() != 0)
            QSKIP("the sources are not a git checkout");
        // The line end that git prints is not part of the stamp in the binary and would make the
        // search fail.
        const QByteArray sha = git.readAllStandardOutput().trimmed();
        QFile app(QStringLiteral(VORLIX_APP));
        QVERIFY(app.open(QIODevice::ReadOnly));
        const QByteArray binary = app.readAll();
        QVERIFY2(binary.contains(sha), sha.constData());

        // Some "YYYY-MM-DDThh:mm:ssZ" in the binary lies shortly before it was linked.
        const QDateTime linked = QFileInfo(app).lastModified().toUTC();
        bool near = false;
        // The T is character 10 of a 20-character stamp. Starting at offset 10 leaves room for the
        // date before it, and at + 9 < size leaves room for the time and the Z after it.
        for (qsizetype at = binary.indexOf('T', 10); at >= 0 && at + 9 < binary.size(); at = binary.indexOf('T', at + 1)) {
            const QByteArray text = binary.mid(at - 10, 20);
            // In 2026-01-05T09:14:03Z the dashes are at 4 and 7, the colons at 13 and 16 and the Z
            // at 19. This cheap test passes over nearly every other T before a date is parsed.
            if (text.at(4) != '-' || text.at(7) != '-' || text.at(13) != ':' || text.at(16) != ':' || text.at(19) != 'Z')
                continue;
            const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
            // One fitting stamp is enough, as the binary may hold other dates. For a file written
            // at 09:20:00, a stamp of 09:14:03 is 357 s old and passes, while one of 09:05:00 is
            // 900 s old and does not. Up to one second after the file's time is also accepted.
            near = near || (time.isValid() && time <= linked.addSecs(1) && time.secsTo(linked) < 15 * 60);
        }
        QVERIFY2(near, qPrintable(linked.toString(Qt::ISODate)));
    }

    void noTranslocation()
    {
        // Even a path that has the form of a translocated app gives no original path here.
        QVERIFY(!AppTranslocationOriginalPath::resolve(QStringLiteral("/private/var/folders/x/AppTranslocation/y/Vorlix.app")));
        QVERIFY(!AppTranslocationOriginalPath::resolve(QStringLiteral("/usr/bin")));
    }

    void machineIdentifier()
    {
        // The input ends with a line break, as a machine-id file does, and must still be accepted.
        const auto a = MacMachineIdentity::identifierFromMachineId("0123456789abcdef0123456789abcdef\n");
        QVERIFY(a);
        // The form of a random UUID in capitals: the third group starts with 4 and the fourth with
        // 8, 9, A or B.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"))
                    .match(*a).hasMatch());
        // Stable for one machine, different across machines, and never the raw id.
        QCOMPARE(MacMachineIdentity::identifierFromMachineId("0123456789ABCDEF0123456789ABCDEF"), a);
        QVERIFY(MacMachineIdentity::identifierFromMachineId("1123456789abcdef0123456789abcdef") != a);
        // The dashes are removed first, so that a run of the raw id is found even where it crosses
        // two groups.
        QVERIFY(!QString(*a).remove(QLatin1Char('-')).contains(QStringLiteral("0123456789ABCDEF")));
        // Refused are an empty id, the word systemd uses before an id is set, one of 16 digits,
        // and one of the right length whose last character is not a hex digit.
        for (const QByteArray &bad : {QByteArray(), QByteArray("uninitialized"), QByteArray("0123456789abcdef"),
                                     QByteArray("0123456789abcdef0123456789abcdeg")})
            QVERIFY(!MacMachineIdentity::identifierFromMachineId(bad));
    }

    void readerRunsOffTheCallingThread()
    {
        QThread *caller = QThread::currentThread();
        QThread *ranOn = nullptr;
        // The lambda writes a local variable from another thread. That holds because waitFor
        // returns only when the task is done, so the variable outlives the write and is read after
        // it.
        const auto id = QCoro::waitFor(MacMachineIdentity::current([&]() -> std::optional<QString> {
            ranOn = QThread::currentThread();
            return QStringLiteral("ID");
        }));
        QCOMPARE(id, std::optional<QString>(QStringLiteral("ID")));
        // The null check tells a reader that never ran from one that ran on the wrong thread.
        QVERIFY(ranOn && ranOn != caller);
        QVERIFY(!QCoro::waitFor(MacMachineIdentity::current([] { return std::optional<QString>(); })));
    }

    // Goes through three states of the disk: no folder, a folder without the icon, and a folder
    // with it.
    void resourceBundleSkipsFoldersWithoutTheIcon()
    {
        const QString root = TempHome::current()->path(QStringLiteral("install"));
        const QString exe = root + QStringLiteral("/a/b/bin");
        QDir().mkpath(exe);
        const QStringList candidates = AppResourceBundle::candidates(exe);
        // From a/b/bin the first candidate is the share folder beside bin; the list also reaches
        // up to a, where the good folder is made below.
        QCOMPARE(candidates.first(), root + QStringLiteral("/a/b/share/vorlix-desktop/VorlixDesktop_VorlixDesktop.bundle"));
        QVERIFY(candidates.contains(root + QStringLiteral("/a/VorlixDesktop_VorlixDesktop.bundle")));

        QVERIFY(!AppResourceBundle::firstQualifying(candidates));
        const QString empty = exe + QStringLiteral("/VorlixDesktop_VorlixDesktop.bundle");
        QDir().mkpath(empty);  // exists, but without the icon
        const QString good = root + QStringLiteral("/a/VorlixDesktop_VorlixDesktop.bundle");
        QDir().mkpath(good);
        QFile icon(good + QStringLiteral("/StatusBarCloud.png"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        // Nothing is written: an empty file of that name is enough to qualify the folder.
        icon.close();
        // The folder beside the program exists by now as well, but has no icon and must not be the
        // answer.
        QCOMPARE(AppResourceBundle::firstQualifying(candidates), std::optional<QString>(good));
    }
};

VORLIX_TEST_MAIN_CORE(AppFactsTest)
#include "AppFactsTest.moc"
