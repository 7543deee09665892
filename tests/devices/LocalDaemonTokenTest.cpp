#include "support/TestMain.h"

#include <Devices/LocalDaemonToken.h>

#include <QDir>
#include <QFile>

// The daemon token of this computer, read from the daemon's ".env" file: the
// first "DAEMON_TOKEN=" line decides, its value kept as written (quotes too)
// without the blanks around it; a line without a value is no token.
class LocalDaemonTokenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // "-": no token
        QTest::newRow("first line wins, blanks trimmed, CR ends the line")
            << "RELAY_URL=wss://r/daemon\nDAEMON_TOKEN=  tok-1 \r\nDAEMON_TOKEN=tok-2\n" << "tok-1";
        QTest::newRow("tabs and wide spaces trimmed") << "DAEMON_TOKEN=\t\u3000tok\u00A0\t" << "tok";
        QTest::newRow("quotes are part of the value") << "DAEMON_TOKEN=\"tok\"\n" << "\"tok\"";
        QTest::newRow("single quotes too") << "DAEMON_TOKEN='tok'" << "'tok'";
        QTest::newRow("empty value is not paired") << "DAEMON_TOKEN=\nDAEMON_TOKEN=later\n" << "-";
        QTest::newRow("blank value is not paired") << "DAEMON_TOKEN=   \n" << "-";
        QTest::newRow("a leading blank is another line") << " DAEMON_TOKEN=tok\n" << "-";
        QTest::newRow("export is another line") << "export DAEMON_TOKEN=tok\n" << "-";
        QTest::newRow("the prefix is case-sensitive") << "daemon_token=tok\n" << "-";
        QTest::newRow("lines end at any line break")
            << QStringLiteral("A=1\u2028DAEMON_TOKEN=tok\u2029B=2") << "tok";
        QTest::newRow("vertical tab and form feed end lines") << "A=1\vDAEMON_TOKEN=t\fB" << "t";
        QTest::newRow("empty lines skipped") << "\n\n\r\nDAEMON_TOKEN=tok" << "tok";
        QTest::newRow("no such line") << "RELAY_URL=x\n" << "-";
        QTest::newRow("empty file") << "" << "-";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> token = LocalDaemonToken::parse(text);
        QCOMPARE(token, expected == QLatin1String("-") ? std::nullopt : std::optional<QString>(expected));
    }

    // From the file under the home folder; a missing file or one that is not
    // UTF-8 gives no token.
    void readsTheHomeFoldersFile()
    {
        QCOMPARE(LocalDaemonToken::read(), std::nullopt);
        QDir().mkpath(TempHome::current()->vorlixHome() + QStringLiteral("/daemon"));
        QFile file(LocalDaemonToken::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RELAY_URL=wss://relay/daemon\nDAEMON_TOKEN=from-file\n");
        file.close();
        QCOMPARE(LocalDaemonToken::filePath(), TempHome::current()->vorlixHome() + QStringLiteral("/daemon/.env"));
        QCOMPARE(LocalDaemonToken::read(), std::optional<QString>(QStringLiteral("from-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DAEMON_TOKEN=\xff\xfe\n");
        file.close();
        QCOMPARE(LocalDaemonToken::read(), std::nullopt);
    }
};

VORLIX_TEST_MAIN_CORE(LocalDaemonTokenTest)
#include "LocalDaemonTokenTest.moc"
