// The activity recording switch in the home folder's diagnostics.json: how
// it reads, that a change keeps the file's other keys, and that a change the
// file did not take is shown as what is stored, with why.
#include "support/TestMain.h"

#include <Foundation/DiagnosticsSettingsFile.h>
#include <TaskBoard/ActivityRecordingPrivacy.h>
#include <TaskBoard/ActivityRecordingSettings.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

void writeDiagnostics(const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(DiagnosticsSettingsFile::path()).path()));
    QFile file(DiagnosticsSettingsFile::path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readDiagnostics()
{
    QFile file(DiagnosticsSettingsFile::path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// No file this process writes can grow while it lives: every write fails,
// whoever runs the test (root included).
class NoFileWrites {
public:
    NoFileWrites()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit none = m_saved;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

class ActivityRecordingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QFile::remove(DiagnosticsSettingsFile::path()); }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("false") << QByteArray(R"({"recordActivity":false})") << false;
        QTest::newRow("true") << QByteArray(R"({"recordActivity":true})") << true;
        QTest::newRow("0") << QByteArray(R"({"recordActivity":0})") << false;
        QTest::newRow("1") << QByteArray(R"({"recordActivity":1})") << true;
        QTest::newRow("2") << QByteArray(R"({"recordActivity":2})") << true;
        QTest::newRow("the text false") << QByteArray(R"({"recordActivity":"false"})") << true;
        QTest::newRow("null") << QByteArray(R"({"recordActivity":null})") << true;
        QTest::newRow("not JSON") << QByteArray("{recordActivity:false") << true;
        QTest::newRow("an array") << QByteArray("[false]") << true;
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, enabled);
        if (!file.isEmpty())
            writeDiagnostics(file);
        QCOMPARE(ActivityRecordingPrivacy::isEnabled(), enabled);
    }

    // Each change sets its own key and keeps the others; a file that is no
    // object is replaced.
    void writesKeepOtherKeys()
    {
        writeDiagnostics(R"({"shareCrashReports":false,"future":{"a":[1,2]}})");
        QVERIFY(ActivityRecordingPrivacy::setEnabled(false));
        QVERIFY(nlohmann::json::parse(readDiagnostics().toStdString())
                == nlohmann::json::parse(R"({"shareCrashReports":false,"future":{"a":[1,2]},"recordActivity":false})"));
        QVERIFY(!ActivityRecordingPrivacy::isEnabled());
        QVERIFY(ActivityRecordingPrivacy::setEnabled(true));
        QVERIFY(ActivityRecordingPrivacy::isEnabled());
        QVERIFY(!nlohmann::json::parse(readDiagnostics().toStdString())["shareCrashReports"].get<bool>());

        writeDiagnostics("[1,2]");
        QVERIFY(ActivityRecordingPrivacy::setEnabled(false));
        QCOMPARE(readDiagnostics(), QByteArray(R"({"recordActivity":false})"));
    }

    // Switched off, then a change the file cannot take: the switch stays off
    // (what is stored), says why, and the file is as it was.
    void offSurvivesAFailedWrite()
    {
        const QByteArray stored = R"({"recordActivity":false,"shareCrashReports":false})";
        writeDiagnostics(stored);
        ActivityRecordingSettings settings(nullptr);
        QVERIFY(!settings.isEnabled());
        QSignalSpy changed(&settings, &ActivityRecordingSettings::isEnabledChanged);
        {
            NoFileWrites noWrites;
            QVERIFY(!settings.toggle());
        }
        QVERIFY(!settings.isEnabled());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!settings.saveError().isEmpty());
        QCOMPARE(readDiagnostics(), stored);
        QVERIFY(!ActivityRecordingPrivacy::isEnabled());

        // Once the file takes it, the switch turns on and the error goes.
        QVERIFY(settings.toggle());
        QVERIFY(settings.isEnabled());
        QVERIFY(settings.saveError().isEmpty());
        QVERIFY(ActivityRecordingPrivacy::isEnabled());
        QVERIFY(!nlohmann::json::parse(readDiagnostics().toStdString())["shareCrashReports"].get<bool>());
    }
};

VORLIX_TEST_MAIN_CORE(ActivityRecordingTest)
#include "ActivityRecordingTest.moc"
