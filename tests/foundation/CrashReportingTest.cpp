/*
 * Exercises the crash-sharing switch and the queue of crash and hang records with real files and
 * stored defaults. State is wiped before each test function and each data row, so a test sets up
 * just the files it needs. Most tests then run a check and read the queue folder back as JSON. One
 * test starts a separate program that really crashes, so the report writer and the scan for
 * reports are tried together.
 */
#include "Foundation/AppVersionFacts.h"
#include "Foundation/CrashReportManager.h"
#include "Foundation/CrashReportingPrivacy.h"
#include "Foundation/CrashReportingSettings.h"
#include "Foundation/DiagnosticsSettingsFile.h"

#include "support/TestMain.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <thread>

using json = nlohmann::json;

namespace {

QString home() { return VorlixIdentity::resolveHome(); }

// Creates missing parent folders and replaces old contents. A failed QVERIFY in here leaves only
// this helper; the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    // The bytes must reach the file before its time is set: a buffered write at close would move
    // the modification time to now and make an "old" report look new.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A missing file gives JSON null and broken JSON gives a discarded value instead of an exception,
// so either one shows up as a failed comparison in the calling test.
json readSettings()
{
    QFile file(DiagnosticsSettingsFile::path());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return json::parse(file.readAll().toStdString(), nullptr, false);
}

// Builds a report as two JSON documents, a one-line header naming the process and then the body.
// The single frame's imageIndex 0 points at the single entry of usedImages, which carries the same
// process name.
QByteArray report(const char *process, const char *exceptionType)
{
    json header{{"name", process}};
    json body{{"exception", {{"type", exceptionType}, {"signal", "SIGSEGV"}}},
              {"usedImages", json::array({json{{"name", process}}})},
              {"threads", json::array({json{{"frames", json::array({json{{"imageIndex", 0}, {"symbol", "main"}}})}}})}};
    return QByteArray::fromStdString(header.dump() + "\n" + body.dump());
}

// Returns the queued records in file name order, or an empty list if the folder is missing. A file
// that does not parse still adds a discarded value, so the counts in the tests notice it.
QList<json> queuedRecords()
{
    QList<json> records;
    QDir dir(CrashReportManager::queueFolder());
    for (const QString &name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            records << json::parse(file.readAll().toStdString(), nullptr, false);
    }
    return records;
}

// Strings come back without quotes, other values as their JSON text, so the number 1500 becomes
// "1500". Objects are dumped with sorted keys, which lets two of them be compared whatever the key
// order in the file.
QString text(const json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// The queue and settings paths are each removed both as a file and as a folder, because some tests
// put the wrong kind in place to force a failure. The stored check times have to go too, or
// reports written by the next test could count as already seen.
void clearState()
{
    QDir(CrashReportManager::queueFolder()).removeRecursively();
    QFile::remove(CrashReportManager::queueFolder());
    QDir(CrashReportManager::diagnosticReportsFolder()).removeRecursively();
    QFile::remove(DiagnosticsSettingsFile::path());
    QDir(DiagnosticsSettingsFile::path()).removeRecursively();
    for (const char *key : {CrashReportManager::lastAppCheckKey, CrashReportManager::lastDaemonCheckKey,
                            CrashReportManager::lastHangReportKey})
        DesktopIsolation::defaults().remove(QString::fromLatin1(key));
}

} // namespace

class CrashReportingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearState(); }

    void switchReadsOnUnlessTheFileSaysFalse_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("enabled");
        // A null byte array means that no file is written; the next row's "" is empty but not
        // null, so it creates a file of zero bytes.
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("empty file") << QByteArray("") << true;
        QTest::newRow("array") << QByteArray("[false]") << true;
        // Only a JSON false under this key in an object switches sharing off. The text "false"
        // does not count, nor does false inside an array.
        QTest::newRow("string value") << QByteArray(R"({"shareCrashReports":"false"})") << true;
        QTest::newRow("not JSON") << QByteArray("{shareCrashReports:false") << true;
        QTest::newRow("true") << QByteArray(R"({"shareCrashReports":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"recordActivity":true,"shareCrashReports":false})") << false;
    }
    void switchReadsOnUnlessTheFileSaysFalse()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, enabled);
        if (!contents.isNull())
            writeFile(DiagnosticsSettingsFile::path(), contents);
        QCOMPARE(CrashReportingPrivacy::isEnabled(), enabled);
    }

    void writingKeepsTheOtherKeys()
    {
        // Keys the switch knows nothing about, nested values included, have to survive both
        // writes.
        writeFile(DiagnosticsSettingsFile::path(), R"({"recordActivity":false,"future":{"a":[1,2]}})");
        QVERIFY(CrashReportingPrivacy::setEnabled(false));
        QCOMPARE(text(readSettings()), text(json::parse(R"({"recordActivity":false,"future":{"a":[1,2]},"shareCrashReports":false})")));
        QVERIFY(!CrashReportingPrivacy::isEnabled());
        QVERIFY(CrashReportingPrivacy::setEnabled(true));
        QCOMPARE(text(readSettings()), text(json::parse(R"({"recordActivity":false,"future":{"a":[1,2]},"shareCrashReports":true})")));
        // No temporary files are left beside it.
        QCOMPARE(QDir(home()).entryList({"*diagnostics*"}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void malformedFileIsReplaced()
    {
        // An array is valid JSON but has no keys to keep, so the write replaces it with a fresh
        // object.
        writeFile(DiagnosticsSettingsFile::path(), "[1,2,3]");
        QVERIFY(CrashReportingPrivacy::setEnabled(false));
        QCOMPARE(text(readSettings()), text(json::parse(R"({"shareCrashReports":false})")));
    }

    void concurrentSwitchesLoseNoChange()
    {
        // The activity switch shares the file; neither writer may undo the other.
        constexpr int rounds = 100;
        // Each thread ends with i = 99, so the last values are 99 % 2 == 0, false, here and 99 % 2
        // == 1, true, in the other thread. If one writer saved a stale copy of the file, the
        // other's key could end with an older value or be missing.
        std::thread crash([] {
            for (int i = 0; i < rounds; ++i)
                DiagnosticsSettingsFile::setBool("shareCrashReports", i % 2 == 0);
        });
        std::thread activity([] {
            for (int i = 0; i < rounds; ++i)
                DiagnosticsSettingsFile::setBool("recordActivity", i % 2 == 1);
        });
        // Both threads must be done before the file is read, as only the state after the last
        // write of each is known.
        crash.join();
        activity.join();
        QCOMPARE(text(readSettings()), text(json::parse(R"({"shareCrashReports":false,"recordActivity":true})")));
    }

    void failedWritesAreReported()
    {
        // An existing settings file that cannot be read is left alone.
        QVERIFY(QDir().mkpath(DiagnosticsSettingsFile::path()));
        // With a folder in place of the file the write fails, and the caller gets both a false
        // result and an error text.
        QString error;
        QVERIFY(!CrashReportingPrivacy::setEnabled(false, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(DiagnosticsSettingsFile::path()).isDir());

        // The object starts as on, since a settings path that cannot be read counts as on. A
        // failed toggle must keep that value and send no signal, so what the user sees stays in
        // step with what is stored.
        CrashReportingSettings settings(nullptr);
        QVERIFY(settings.isEnabled());
        // The spy counts from here through both toggles: 0 after the failed one, 1 after the one
        // that is saved.
        QSignalSpy changed(&settings, &CrashReportingSettings::isEnabledChanged);
        QVERIFY(!settings.toggle());
        QVERIFY(settings.isEnabled());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!settings.saveError().isEmpty());

        // Once the file can be written the switch flips and the error clears.
        QVERIFY(QDir(DiagnosticsSettingsFile::path()).removeRecursively());
        QVERIFY(settings.toggle());
        QVERIFY(!settings.isEnabled());
        QCOMPARE(changed.count(), 1);
        QVERIFY(settings.saveError().isEmpty());
        QVERIFY(!CrashReportingPrivacy::isEnabled());
    }

    void settingsReadTheFileOnceWhenCreated()
    {
        writeFile(DiagnosticsSettingsFile::path(), R"({"shareCrashReports":false})");
        CrashReportingSettings settings(nullptr);
        QVERIFY(!settings.isEnabled());
        // The file changes behind the object's back, and the object keeps the value it read when
        // created.
        writeFile(DiagnosticsSettingsFile::path(), R"({"shareCrashReports":true})");
        QVERIFY(!settings.isEnabled());
    }

    void checksQueueEachNewReportOnce()
    {
        const QString folder = CrashReportManager::diagnosticReportsFolder();
        // Three days old, yet still new to the first check, because no check time is stored at
        // that point.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        writeFile(folder + "/VorlixDesktop-1.ips", report("VorlixDesktop", "EXC_BAD_ACCESS"), old);
        writeFile(folder + "/VorlixStatus-1.ips", report("VorlixStatus", "EXC_CRASH"), old.addSecs(60));
        writeFile(folder + "/vorlix-1.ips", report("vorlix", "EXC_BREAKPOINT"), old.addSecs(30));
        // A report of another program in the same folder: four files are there, but three records
        // are expected.
        writeFile(folder + "/other.ips", report("Finder", "EXC_CRASH"), old);

        // The times before and after enclose the check, so the stored time can be tied to this
        // very run.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        CrashReportManager::runLaunchChecks();
        const QDateTime after = QDateTime::currentDateTimeUtc();

        QList<json> records = queuedRecords();
        QCOMPARE(records.size(), 3);
        // Each of the three reports has its own exception type, which therefore serves as the key
        // for finding a record's source.
        QMap<QString, QString> sourceByName;
        for (const json &record : records) {
            sourceByName.insert(text(record["error"]["name"]), text(record["source"]));
            QCOMPARE(text(record["app_version"]), AppVersionFacts::version());
        }
        QCOMPARE(sourceByName.value("EXC_BAD_ACCESS"), QStringLiteral("app"));
        QCOMPARE(sourceByName.value("EXC_CRASH"), QStringLiteral("app"));
        QCOMPARE(sourceByName.value("EXC_BREAKPOINT"), QStringLiteral("daemon-hard"));

        // The stored time is when the scan started.
        const QDateTime stored = DesktopIsolation::defaults().value(CrashReportManager::lastAppCheckKey).toDateTime();
        // A time taken at the end of the scan would miss a report that appears while the scan is
        // running. The lower bound allows one millisecond of slack.
        QVERIFY(stored >= before.addMSecs(-1) && stored <= after);

        // Nothing new: nothing queued.
        CrashReportManager::runLaunchChecks();
        QCOMPARE(queuedRecords().size(), 3);
        const QDateTime secondStored =
            DesktopIsolation::defaults().value(CrashReportManager::lastAppCheckKey).toDateTime();
        // A check that finds nothing must not move the stored time backwards, or old reports would
        // be queued again.
        QVERIFY(secondStored >= stored);

        // A report at exactly the stored time is old; one a moment later is new,
        // even though it appeared only after the check that stored the time.
        writeFile(folder + "/VorlixDesktop-2.ips", report("VorlixDesktop", "AT_STORED"), secondStored);
        // One millisecond past the stored time is enough to count as new, so the comparison is
        // strict and the total grows from 3 to 4, not 5.
        writeFile(folder + "/VorlixDesktop-3.ips", report("VorlixDesktop", "JUST_AFTER"), secondStored.addMSecs(1));
        CrashReportManager::checkAndEnqueue(CrashReportManager::appProcessNames(), "app",
                                            CrashReportManager::lastAppCheckKey);
        records = queuedRecords();
        QCOMPARE(records.size(), 4);
        QStringList names;
        for (const json &record : records)
            names << text(record["error"]["name"]);
        QVERIFY(names.contains("JUST_AFTER"));
        QVERIFY(!names.contains("AT_STORED"));
    }

    // A crash of the app leaves its own report, which the next start queues.
    void aCrashOfTheAppIsQueuedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::newRow("null pointer") << "segv" << int(SIGSEGV) << "SIGSEGV";
        QTest::newRow("abort") << "abort" << int(SIGABRT) << "SIGABRT";
        // Running out of stack also arrives as SIGSEGV. A handler cannot run on the exhausted
        // stack, so this row gets a report only if the handler has a stack of its own.
        QTest::newRow("stack overflow") << "overflow" << int(SIGSEGV) << "SIGSEGV";
    }
    void aCrashOfTheAppIsQueuedAtTheNextStart()
    {
        QFETCH(QString, mode);
        QFETCH(int, signo);
        QFETCH(QString, name);
        // This run stores a check time before the crash, so the report has to be picked up as
        // newer than that time, not merely because no time was stored.
        CrashReportManager::runLaunchChecks();  // the start before the crash
        QVERIFY(queuedRecords().isEmpty());

        QProcess app;
        app.start(QStringLiteral(CRASHING_APP), {mode});
        QVERIFY(app.waitForFinished(20000));
        // "ready" is printed after the crash writer is armed, so having it proves that the signal
        // came from the intended crash and not from a failure during start-up.
        QVERIFY2(app.readAllStandardOutput() == "ready\n", app.readAllStandardError().constData());
        // The process must still die of the signal after its report is written. For a crashed
        // process on Unix, QProcess gives the signal number as the exit code.
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QCOMPARE(app.exitCode(), signo);
        const QDir reports(CrashReportManager::diagnosticReportsFolder());
        const QStringList written = reports.entryList({QStringLiteral("VorlixDesktop-*.ips")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        // The mask keeps the user, group and other bits. 0x0600 is read and write for the user, so
        // nobody else may open the report.
        QCOMPARE(QFile::permissions(reports.filePath(written.first())) & 0x0777, QFileDevice::Permissions(0x0600));

        CrashReportManager::runLaunchChecks();  // the next start
        const QList<json> records = queuedRecords();
        QCOMPARE(records.size(), 1);
        const json &error = records.first()["error"];
        QCOMPARE(text(records.first()["source"]), QStringLiteral("app"));
        QCOMPARE(text(error["name"]), name);
        // The space after the name makes the match cover the whole name and not just the start of
        // a longer one.
        QVERIFY2(text(error["message"]).startsWith(QStringLiteral("signal=") + name + QLatin1Char(' ')),
                 qPrintable(text(error["message"])));
        // The crashed thread's frames, the app's own among them.
        const QString stack = text(error["stack"]);
        QVERIFY2(stack.contains(QStringLiteral("\n    at VorlixDesktop`0x")), qPrintable(stack));
        // The report file may still be there, but another start must not queue it a second time.
        CrashReportManager::runLaunchChecks();
        QCOMPARE(queuedRecords().size(), 1);
    }

    void sharingOffRunsNoCheck()
    {
        // With sharing off the check leaves no mark at all: no record is queued and no check time
        // is stored.
        writeFile(DiagnosticsSettingsFile::path(), R"({"shareCrashReports":false})");
        writeFile(CrashReportManager::diagnosticReportsFolder() + "/VorlixDesktop-1.ips",
                  report("VorlixDesktop", "EXC_CRASH"));
        CrashReportManager::runLaunchChecks();
        QVERIFY(queuedRecords().isEmpty());
        QVERIFY(!DesktopIsolation::defaults().contains(CrashReportManager::lastAppCheckKey));
    }

    void unwritableQueueStillMovesTheCheckOn()
    {
        // A plain file where the queue folder belongs makes it impossible to write records.
        writeFile(CrashReportManager::queueFolder(), "not a folder");
        writeFile(CrashReportManager::diagnosticReportsFolder() + "/vorlix-1.ips", report("vorlix", "EXC_CRASH"));
        CrashReportManager::checkAndEnqueue(CrashReportManager::daemonProcessNames(), "daemon-hard",
                                            CrashReportManager::lastDaemonCheckKey);
        // The time is stored although the record could not be written, so a broken queue does not
        // make each start go over the same reports. The app's key stays unset because the two
        // checks keep separate times.
        QVERIFY(DesktopIsolation::defaults().value(CrashReportManager::lastDaemonCheckKey).toDateTime().isValid());
        QVERIFY(!DesktopIsolation::defaults().contains(CrashReportManager::lastAppCheckKey));
    }

    void storedValueThatIsNotADateCountsAsAbsent()
    {
        // Text that cannot be read as a date must not block the check: it acts as if no time were
        // stored, and even a report a year old is queued.
        DesktopIsolation::defaults().setValue(CrashReportManager::lastDaemonCheckKey, QStringLiteral("yesterday"));
        writeFile(CrashReportManager::diagnosticReportsFolder() + "/vorlix-1.ips", report("vorlix", "EXC_CRASH"),
                  QDateTime::currentDateTimeUtc().addYears(-1));
        CrashReportManager::checkAndEnqueue(CrashReportManager::daemonProcessNames(), "daemon-hard",
                                            CrashReportManager::lastDaemonCheckKey);
        QCOMPARE(queuedRecords().size(), 1);
    }

    void hangRecordsAreLimitedToOnePer120Seconds()
    {
        CrashReportManager::enqueueHangReport(std::nullopt, 1500);
        QCOMPARE(queuedRecords().size(), 1);
        const json record = queuedRecords().constFirst();
        QCOMPARE(text(record["error"]["name"]), QStringLiteral("MainThreadHang"));
        QCOMPARE(text(record["hang"]["unresponsive_ms"]), QStringLiteral("1500"));

        // This call follows at once, well inside the 120 seconds, so it is dropped and the count
        // stays at 1.
        CrashReportManager::enqueueHangReport(std::nullopt, 2000);
        QCOMPARE(queuedRecords().size(), 1);

        const QString key = CrashReportManager::lastHangReportKey;
        // The stored time is moved back 121 seconds instead of waiting, which puts the next hang
        // one second past the limit.
        DesktopIsolation::defaults().setValue(key, QDateTime::currentDateTimeUtc().addSecs(-121));
        CrashReportManager::enqueueHangReport(std::nullopt, 2500);
        QCOMPARE(queuedRecords().size(), 2);

        // A date in the future holds records back too.
        DesktopIsolation::defaults().setValue(key, QDateTime::currentDateTimeUtc().addSecs(3600));
        CrashReportManager::enqueueHangReport(std::nullopt, 3000);
        QCOMPARE(queuedRecords().size(), 2);
    }

    void failedHangWriteDoesNotStartTheLimit()
    {
        // Unlike the crash check, a hang record that cannot be written leaves its time unset. The
        // next hang is then queued at once instead of being held back for 120 seconds by a record
        // that does not exist.
        writeFile(CrashReportManager::queueFolder(), "not a folder");
        CrashReportManager::enqueueHangReport(std::nullopt, 1500);
        QVERIFY(!DesktopIsolation::defaults().contains(CrashReportManager::lastHangReportKey));
        QFile::remove(CrashReportManager::queueFolder());
        CrashReportManager::enqueueHangReport(std::nullopt, 1600);
        QCOMPARE(queuedRecords().size(), 1);
    }

    void sharingOffQueuesNoHang()
    {
        // Turning sharing off stops hang records as well and must not start the time limit, so the
        // key stays absent.
        QVERIFY(CrashReportingPrivacy::setEnabled(false));
        CrashReportManager::enqueueHangReport(std::nullopt, 1500);
        QVERIFY(queuedRecords().isEmpty());
        QVERIFY(!DesktopIsolation::defaults().contains(CrashReportManager::lastHangReportKey));
    }
};

// The class is declared in a .cpp file, so the .moc include below has to bring in its meta-object
// code; without it the test does not link.
VORLIX_TEST_MAIN_CORE(CrashReportingTest)
#include "CrashReportingTest.moc"
