/*
 * Writes marker files into a temporary home and checks what the marker readers make of them.
 * init() points VORLIX_HOME at an empty folder before each test function and each data row, so a
 * marker left by one case cannot reach the next. Most tests then place one file with write() and
 * read it back through the marker type, which finds the folder through the environment. The last
 * two tests check which variable decides that folder.
 */
#include "support/TestMain.h"

#include <UpdateCheckerCore/FdaNeededMarker.h>
#include <UpdateCheckerCore/PendingRestartMarker.h>
#include <UpdateCheckerCore/PermissionLossMarker.h>
#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <QDir>
#include <QFile>

// The update marker files read from a temporary home.
class UpdateMarkersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void permissionLoss_data();
    void permissionLoss();
    void fdaNeeded_data();
    void fdaNeeded();
    void fdaNeededEquality();
    void targetBuild_data();
    void targetBuild();
    void restartMarkerFolderExistsButHasNoTarget();
    void markersLieInTheToolsHome();
    void emptyHomeVariableCountsAsUnset();

private:
    // Replaces the named file in m_home. The folder has to exist already, which init() sees to.
    void write(const QString &name, const QByteArray &bytes);
    // The folder VORLIX_HOME is set to; the path stays the same between cases, while its contents
    // are removed.
    QString m_home;
};

void UpdateMarkersTest::init()
{
    m_home = TempHome::current()->path(QStringLiteral("markers-home"));
    // Without this, a file from the previous row would still be there and the "missing" rows would
    // read it.
    QDir(m_home).removeRecursively();
    QVERIFY(QDir().mkpath(m_home));
    TempHome::current()->setEnv("VORLIX_HOME", m_home);
}

void UpdateMarkersTest::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_home + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void UpdateMarkersTest::permissionLoss_data()
{
    QTest::addColumn<QByteArray>("contents");  // empty: no file
    QTest::addColumn<QStringList>("lost");
    QTest::newRow("missing") << QByteArray() << QStringList();
    // The extra key "at" does not matter, and the names keep the order of the array.
    QTest::newRow("two") << QByteArray(R"({"lost":["accessibility","automation"],"at":3})")
                         << QStringList{QStringLiteral("accessibility"), QStringLiteral("automation")};
    QTest::newRow("empty object") << QByteArray("{}") << QStringList();
    // Valid JSON with the wrong type reads like a missing file: an empty list, not a list of one.
    QTest::newRow("lost as text") << QByteArray(R"({"lost":"accessibility"})") << QStringList();
    QTest::newRow("empty array") << QByteArray(R"({"lost":[]})") << QStringList();
    QTest::newRow("not json") << QByteArray("lost: accessibility") << QStringList();
    QTest::newRow("array") << QByteArray(R"(["accessibility"])") << QStringList();
}

void UpdateMarkersTest::permissionLoss()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, lost);
    // Empty contents stand for "no file", so the "missing" row writes nothing and the reader meets
    // an absent path.
    if (!contents.isEmpty())
        write(QLatin1String(PermissionLossMarker::fileName), contents);
    QCOMPARE(PermissionLossMarker::read(), lost);
}

void UpdateMarkersTest::fdaNeeded_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    // All three fields have their expected types, and the unknown key "x" does not spoil the
    // marker.
    QTest::newRow("complete") << QByteArray(R"({"paneId":"%3","path":"/home/u/Documents","ts":1700000000.5,"x":1})")
                              << true;
    // Numbers are not read out of text: a quoted timestamp makes the whole marker count as absent.
    QTest::newRow("ts as text") << QByteArray(R"({"paneId":"%3","path":"/p","ts":"1700000000"})") << false;
    QTest::newRow("no path") << QByteArray(R"({"paneId":"%3","ts":1})") << false;
    QTest::newRow("pane as number") << QByteArray(R"({"paneId":3,"path":"/p","ts":1})") << false;
    QTest::newRow("not json") << QByteArray("{") << false;
}

void UpdateMarkersTest::fdaNeeded()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    if (!contents.isEmpty())
        write(QLatin1String(FdaNeededMarker::fileName), contents);
    const std::optional<FdaNeededMarker> marker = FdaNeededMarker::read();
    QCOMPARE(marker.has_value(), present);
    // Only the "complete" row is present, so its values can be spelled out here.
    if (present) {
        QCOMPARE(marker->paneId, QStringLiteral("%3"));
        QCOMPARE(marker->path, QStringLiteral("/home/u/Documents"));
        QCOMPARE(marker->ts, 1700000000.5);
    }
}

void UpdateMarkersTest::fdaNeededEquality()
{
    const FdaNeededMarker a{QStringLiteral("%1"), QStringLiteral("/p"), 1.0};
    FdaNeededMarker b = a;
    QVERIFY(a == b);
    // Changes the timestamp alone, to show that it takes part in the comparison.
    b.ts = 2.0;
    QVERIFY(!(a == b));
}

void UpdateMarkersTest::targetBuild_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<qint64>("target");  // -1: none
    QTest::newRow("digits and newline") << QByteArray("1234\n") << qint64(1234);
    QTest::newRow("plus sign") << QByteArray("+1234") << qint64(1234);
    // The whole text has to be one number once the white space around it is gone; digits are not
    // picked out of a sentence.
    QTest::newRow("word before") << QByteArray("build 1234") << qint64(-1);
    QTest::newRow("two numbers") << QByteArray("12 34") << qint64(-1);
    QTest::newRow("empty") << QByteArray("") << qint64(-1);
    QTest::newRow("white space") << QByteArray(" \n\t") << qint64(-1);
    // Twenty digits exceed the 64-bit maximum of 9223372036854775807; the value is refused, not
    // wrapped or capped.
    QTest::newRow("too large") << QByteArray("99999999999999999999") << qint64(-1);
    // The byte 0xFF cannot occur in UTF-8, and the "12" before it is not used on its own.
    QTest::newRow("not utf-8") << QByteArray("12\xff") << qint64(-1);
}

void UpdateMarkersTest::targetBuild()
{
    QFETCH(QByteArray, contents);
    QFETCH(qint64, target);
    // Written even when the contents are empty: an empty marker file still exists, it just names
    // no target.
    write(QLatin1String(PendingRestartMarker::fileName), contents);
    QVERIFY(PendingRestartMarker::exists());
    const std::optional<int64_t> read = PendingRestartMarker::targetBuild();
    if (target < 0)
        QVERIFY(!read);
    else
        QCOMPARE(read, std::optional<int64_t>(target));
    PendingRestartMarker::clear();
    QVERIFY(!PendingRestartMarker::exists());
    PendingRestartMarker::clear();  // already gone: nothing happens
}

void UpdateMarkersTest::restartMarkerFolderExistsButHasNoTarget()
{
    // Makes a folder where the marker file would be: existence is all that exists() asks for,
    // while no build can be read from it.
    QVERIFY(QDir().mkpath(PendingRestartMarker::path()));
    QVERIFY(PendingRestartMarker::exists());
    QVERIFY(!PendingRestartMarker::targetBuild());
}

void UpdateMarkersTest::markersLieInTheToolsHome()
{
    // Both variables are set, so the paths below show that VORLIX_HOME wins over this one.
    TempHome::current()->setEnv("MOSSY_LANTERN_HOME", TempHome::current()->path(QStringLiteral("legacy")));
    QCOMPARE(PendingRestartMarker::path(), m_home + QStringLiteral("/update-needs-restart"));
    QCOMPARE(PermissionLossMarker::path(), m_home + QStringLiteral("/permission-lost-on-update.json"));
    QCOMPARE(FdaNeededMarker::markerPath(), m_home + QStringLiteral("/fda-needed.json"));
    // init() does not reset this variable, so the test takes it back itself.
    TempHome::current()->unsetEnv("MOSSY_LANTERN_HOME");
}

void UpdateMarkersTest::emptyHomeVariableCountsAsUnset()
{
    const QString legacy = TempHome::current()->path(QStringLiteral("legacy"));
    // Set but empty, which differs from unset in the environment; the next call supplies the home
    // that has to be used instead.
    TempHome::current()->setEnv("VORLIX_HOME", QString());
    TempHome::current()->setEnv("MOSSY_LANTERN_HOME", legacy);
    QCOMPARE(UpdateMarkerFolder::path(), legacy);
    TempHome::current()->unsetEnv("MOSSY_LANTERN_HOME");
    // With neither variable giving a home, the folder falls back to ".vorlix" in the user's home.
    QCOMPARE(UpdateMarkerFolder::path(), TempHome::current()->home() + QStringLiteral("/.vorlix"));
    // Had the empty value been taken as the home, the marker would be "/update-needs-restart", at
    // the root.
    QVERIFY(!PendingRestartMarker::path().startsWith(QStringLiteral("/update")));
}

VORLIX_TEST_MAIN_CORE(UpdateMarkersTest)
#include "UpdateMarkersTest.moc"
