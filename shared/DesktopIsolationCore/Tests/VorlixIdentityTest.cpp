/*
 * Pins how the home directory is chosen from environment variables, a daemon's published JSON
 * record and two guard variables, mostly with one data row per case. Qt Test calls init() before
 * each row, which clears the home variables, deletes the record and switches the test-host guard
 * on. A test that wants the record to be followed must therefore unset VORLIX_TEST_HOST itself. It
 * then sets variables, publishes a record through writeRecord() and calls VorlixIdentity. Where a
 * warning matters, a StderrCapture has to exist before that call and is read after it.
 */
#include <DesktopIsolationCore/VorlixIdentity.h>

#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryFile>

#include <climits>
#include <unistd.h>

namespace {

// Captures what is written to file descriptor 2 while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // A QTemporaryFile has no handle until it is opened, and dup2 below needs one.
        m_file.open();
        // Pushes out what is already buffered, so that earlier output goes to the real stderr and
        // not into the capture.
        std::fflush(stderr);
        // Keeps a second descriptor for the real stderr, because the next call replaces descriptor
        // 2 and nothing else would lead back to it.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // A failing QCOMPARE or QVERIFY returns from the test at once; restoring here gives stderr
    // back on that path too.
    ~StderrCapture() { restore(); }
    // Ends the capture and returns what was written up to now. The file is read through a second
    // QFile, so the write position of m_file does not matter, and a second call returns the same
    // bytes.
    QByteArray text()
    {
        restore();
        QFile in(m_file.fileName());
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }

private:
    void restore()
    {
        // A negative m_saved means stderr is already back. The destructor after text() then does
        // nothing, where a second close could hit a descriptor that has since been reused.
        if (m_saved < 0)
            return;
        // Must come before descriptor 2 is switched back, or lines still buffered would miss the
        // file.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Replaces the whole record. QVERIFY returns from this helper only, so on a failed open the test
// is marked failed but the caller runs on. The file is closed, and so flushed, when the helper
// returns.
void writeRecord(const QByteArray &json)
{
    QFile file(VorlixIdentity::recordPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

} // namespace

class VorlixIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        auto *t = TempHome::current();
        t->unsetEnv("VORLIX_HOME");
        t->unsetEnv("MOSSY_LANTERN_HOME");
        t->unsetEnv("VORLIX_DESKTOP_ISOLATED");
        // With the guard on by default, a test that does not mention it never follows a published
        // record.
        t->setEnv("VORLIX_TEST_HOST", QStringLiteral("1"));
        QFile::remove(VorlixIdentity::recordPath());
    }

    void envHomes_data()
    {
        // An invalid QVariant stands for a variable that is not set, a QVariant holding an empty
        // string for one that is set but empty. The rows depend on that difference.
        QTest::addColumn<QVariant>("vorlix");
        QTest::addColumn<QVariant>("mossy");
        QTest::addColumn<QString>("derived");
        QTest::addColumn<QVariant>("explicitHome");
        const QString def = TempHome::current()->home() + QStringLiteral("/.vorlix");
        QTest::newRow("none") << QVariant() << QVariant() << def << QVariant();
        // An empty VORLIX_HOME still decides the derived home, which becomes empty, but it does
        // not count as explicit, so the explicit home comes from the other variable.
        QTest::newRow("vorlix empty") << QVariant(QString()) << QVariant(QStringLiteral("/m")) << QString()
                                      << QVariant(QStringLiteral("/m"));
        QTest::newRow("both set") << QVariant(QStringLiteral("/v")) << QVariant(QStringLiteral("/m"))
                                  << QStringLiteral("/v") << QVariant(QStringLiteral("/v"));
        QTest::newRow("mossy only") << QVariant() << QVariant(QStringLiteral("/m")) << QStringLiteral("/m")
                                    << QVariant(QStringLiteral("/m"));
        // Set but empty is not the same as unset: the derived home is empty here and not the
        // default of the "none" row.
        QTest::newRow("mossy empty") << QVariant() << QVariant(QString()) << QString() << QVariant();
    }
    void envHomes()
    {
        QFETCH(QVariant, vorlix);
        QFETCH(QVariant, mossy);
        QFETCH(QString, derived);
        QFETCH(QVariant, explicitHome);
        auto *t = TempHome::current();
        if (vorlix.isValid())
            t->setEnv("VORLIX_HOME", vorlix.toString());
        if (mossy.isValid())
            t->setEnv("MOSSY_LANTERN_HOME", mossy.toString());
        QCOMPARE(VorlixIdentity::envDerivedHome(), derived);
        const auto got = VorlixIdentity::explicitEnvHome();
        // Compares presence first, so the value is read only when there is one.
        QCOMPARE(got.has_value(), explicitHome.isValid());
        if (got)
            QCOMPARE(*got, explicitHome.toString());
    }

    void isolationFlag_data()
    {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<bool>("isolated");
        QTest::newRow("absent") << QVariant() << false;
        // Only the exact text "1" switches isolation on; the rows after this one hold near misses
        // that must not.
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("01") << QVariant(QStringLiteral("01")) << false;
        QTest::newRow("space 1") << QVariant(QStringLiteral(" 1")) << false;
    }
    void isolationFlag()
    {
        QFETCH(QVariant, flag);
        QFETCH(bool, isolated);
        auto *t = TempHome::current();
        // The guard set by init() forces isolation by itself, as the end of this test shows, so it
        // has to go before the flag can be seen alone.
        t->unsetEnv("VORLIX_TEST_HOST");
        if (flag.isValid())
            t->setEnv("VORLIX_DESKTOP_ISOLATED", flag.toString());
        QVERIFY(!VorlixIdentity::isRunningInTestHost());
        QCOMPARE(VorlixIdentity::shouldUseTestEnvironmentIsolation(), isolated);
        // The variable counts even when empty: its presence decides, and it isolates also in the
        // rows whose flag does not.
        t->setEnv("VORLIX_TEST_HOST", QString());
        QVERIFY(VorlixIdentity::isRunningInTestHost());
        QVERIFY(VorlixIdentity::shouldUseTestEnvironmentIsolation());
    }

    void parseRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // An unknown key such as "x" and a fractional start time do not spoil a record.
        QTest::newRow("full") << QByteArray(R"({"home":"/h","installId":"i","pid":12,"startedAtMs":1.5,"x":1})") << true;
        QTest::newRow("home only") << QByteArray(R"({"home":"/h"})") << true;
        // Null in an optional field is treated like a missing field, whereas a wrong type, as in
        // the rows further down, refuses the record.
        QTest::newRow("nulls") << QByteArray(R"({"home":"/h","pid":null,"installId":null})") << true;
        QTest::newRow("no home") << QByteArray(R"({"pid":12})") << false;
        QTest::newRow("empty home") << QByteArray(R"({"home":""})") << false;
        QTest::newRow("relative home") << QByteArray(R"({"home":"h/.vorlix","pid":12})") << false;
        QTest::newRow("home under ~") << QByteArray(R"({"home":"~/.vorlix","pid":12})") << false;
        QTest::newRow("the root") << QByteArray(R"({"home":"/","pid":12})") << false;
        // The path is reduced before it is judged: in "/./x/../" the dot drops out and ".."
        // cancels "x", which leaves the root.
        QTest::newRow("the root written longer") << QByteArray("{\"home\":\"/./x/../\",\"pid\":12}") << false;
        QTest::newRow("home with a trailing slash") << QByteArray(R"({"home":"/h/","pid":12})") << true;
        QTest::newRow("installId wrong type") << QByteArray(R"({"home":"/h","installId":5})") << false;
        QTest::newRow("pid string") << QByteArray(R"({"home":"/h","pid":"12"})") << false;
        QTest::newRow("not json") << QByteArray("home=/h") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
    }
    void parseRecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QCOMPARE(VorlixIdentity::parseRecord(json).has_value(), valid);
    }

    void resolveHomeFollowsLiveDaemon_data()
    {
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<bool>("follows");
        QTest::newRow("self") << QByteArray::number(::getpid()) << true;
        // init: alive whether the probe succeeds (root) or is refused (EPERM).
        QTest::newRow("init") << QByteArray("1") << true;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("negative") << QByteArray("-5") << false;
        // With a pid of 4000 this is 2147487648, above INT_MAX; it must be refused and not cut
        // down to 32 bits.
        QTest::newRow("above 32 bit") << QByteArray::number(qint64(INT_MAX) + 1 + ::getpid()) << false;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void resolveHomeFollowsLiveDaemon()
    {
        QFETCH(QByteArray, pid);
        QFETCH(bool, follows);
        auto *t = TempHome::current();
        t->unsetEnv("VORLIX_TEST_HOST");
        t->setEnv("VORLIX_HOME", QStringLiteral("/env/home"));
        // The empty pid of the "absent" row leaves the key out altogether; "1" becomes ,"pid":1 in
        // the record.
        const QByteArray pidField = pid.isEmpty() ? QByteArray() : QByteArray(R"(,"pid":)") + pid;
        // The row's tag becomes part of the home, "self" giving /daemon/homeself, so a warning
        // already given for one row's homes cannot stand in for the next row's.
        writeRecord(QByteArray(R"({"home":"/daemon/home)") + QTest::currentDataTag() + "\"" + pidField + "}");

        StderrCapture capture;
        const QString first = VorlixIdentity::resolveHome();
        const QString second = VorlixIdentity::resolveHome();
        const QByteArray err = capture.text();
        if (!follows) {
            QCOMPARE(first, QStringLiteral("/env/home"));
            QVERIFY(err.isEmpty());
            return;
        }
        const QString daemonHome = QStringLiteral("/daemon/home") + QLatin1String(QTest::currentDataTag());
        QCOMPARE(first, daemonHome);
        QCOMPARE(second, daemonHome);
        // One warning for the pair, not one per call.
        QCOMPARE(err.count("[vorlix] WARNING"), 1);
        // The expected start stops before the tag and has no closing quote, so it fits every row;
        // what lies between it and the expected end is not checked.
        QVERIFY(err.startsWith("[vorlix] WARNING: this app's own env-derived Vorlix home ('/env/home') disagrees "
                               "with the running daemon's published home ('/daemon/home"));
        QVERIFY(err.endsWith(") \xE2\x80\x94 preferring the daemon's published value.\n"));
    }

    // A live daemon's record that names a relative home or the root is no
    // home to follow: the environment's stays, and nothing is said.
    void resolveHomeRefusesARelativeHomeOrTheRoot_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::newRow("relative") << "daemon/home";
        QTest::newRow("the root") << "/";
    }
    void resolveHomeRefusesARelativeHomeOrTheRoot()
    {
        QFETCH(QString, recorded);
        auto *t = TempHome::current();
        // Without this the guard alone would yield the environment's home, and the test would pass
        // whatever the record said.
        t->unsetEnv("VORLIX_TEST_HOST");
        t->setEnv("VORLIX_HOME", QStringLiteral("/env/home"));
        writeRecord(QByteArray(R"({"home":")") + recorded.toUtf8() + QByteArray(R"(","pid":)")
                    + QByteArray::number(::getpid()) + "}");
        StderrCapture capture;
        QCOMPARE(VorlixIdentity::resolveHome(), QStringLiteral("/env/home"));
        QVERIFY(capture.text().isEmpty());
    }

    // The record has an absolute home and a live pid, so only the guards can keep it from being
    // followed. Each is tried alone: first the test host from init(), then the isolation flag in
    // its place.
    void resolveHomeIgnoresRecordWhenGuarded()
    {
        auto *t = TempHome::current();
        t->setEnv("VORLIX_HOME", QStringLiteral("/env/home"));
        writeRecord(QByteArray(R"({"home":"/elsewhere","pid":)") + QByteArray::number(::getpid()) + "}");
        QCOMPARE(VorlixIdentity::resolveHome(), QStringLiteral("/env/home"));  // test host
        t->unsetEnv("VORLIX_TEST_HOST");
        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        QCOMPARE(VorlixIdentity::resolveHome(), QStringLiteral("/env/home"));
    }

    // Homes are compared as written, without standardizing: one extra slash is enough for a
    // warning, and the daemon's spelling is returned unchanged.
    void resolveHomeTrailingSlashIsADisagreement()
    {
        auto *t = TempHome::current();
        t->unsetEnv("VORLIX_TEST_HOST");
        t->setEnv("VORLIX_HOME", QStringLiteral("/same/home"));
        writeRecord(QByteArray(R"({"home":"/same/home/","pid":)") + QByteArray::number(::getpid()) + "}");
        StderrCapture capture;
        QCOMPARE(VorlixIdentity::resolveHome(), QStringLiteral("/same/home/"));
        QCOMPARE(capture.text().count("WARNING"), 1);
    }

    void standardizedPath_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const QString home = TempHome::current()->home();
        QTest::newRow("tilde") << QStringLiteral("~/x/") << home + QStringLiteral("/x");
        QTest::newRow("dots") << QStringLiteral("/a/./b/../c/") << QStringLiteral("/a/c");
        // A ".." at the root has nothing to remove, so the path stays below the root.
        QTest::newRow("root parent") << QStringLiteral("/../a") << QStringLiteral("/a");
    }
    void standardizedPath()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(VorlixIdentity::standardizedPath(in), out);
    }

    void provisioning_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QVariant>("explicitHome");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("redirected");
        // Has to equal the second argument that provisioning() passes to provisioningPermitted(),
        // or the "real home" row would test nothing.
        const QString real = QStringLiteral("/r/.vorlix");
        QTest::newRow("production, no explicit") << false << QVariant() << QStringLiteral("/any") << true << false;
        // Under a guard an explicit home is required; without one each target is refused, while
        // production permits it.
        QTest::newRow("guarded, no explicit") << true << QVariant() << QStringLiteral("/any") << false << false;
        QTest::newRow("production, slash") << false << QVariant(QStringLiteral("/iso/")) << QStringLiteral("/iso")
                                           << true << false;
        QTest::newRow("guarded, slash") << true << QVariant(QStringLiteral("/iso/")) << QStringLiteral("/iso")
                                        << true << false;
        // An explicit home does not help under a guard when it is the real one, and the trailing
        // slash must not hide that the two are equal.
        QTest::newRow("guarded, real home") << true << QVariant(real + QLatin1Char('/')) << real << false << false;
        // The target differs from the explicit home, which counts as redirected and is refused
        // even in production.
        QTest::newRow("production, redirected") << false << QVariant(QStringLiteral("/iso"))
                                                << QStringLiteral("/daemon") << false << true;
    }
    void provisioning()
    {
        QFETCH(bool, guarded);
        QFETCH(QVariant, explicitHome);
        QFETCH(QString, target);
        QFETCH(bool, permitted);
        QFETCH(bool, redirected);
        auto *t = TempHome::current();
        if (!guarded)
            t->unsetEnv("VORLIX_TEST_HOST");
        if (explicitHome.isValid())
            t->setEnv("VORLIX_HOME", explicitHome.toString());
        QCOMPARE(VorlixIdentity::provisioningPermitted(target, QStringLiteral("/r/.vorlix")), permitted);
        QCOMPARE(VorlixIdentity::provisioningTargetIsRedirected(target), redirected);
    }
};

// Q_OBJECT in a .cpp needs the generated .moc included after the class, as done below.
VORLIX_TEST_MAIN_CORE(VorlixIdentityTest)
#include "VorlixIdentityTest.moc"
