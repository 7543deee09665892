/*
 * Compares the exit-reason lines byte by byte with literal text, for both the QString functions
 * and the ones that write into a raw buffer. The raw functions return a length and add no NUL, so
 * each result is read with that length. The cut-line table tries capacities around the exact line
 * length, and filler bytes in the buffer show any write beyond the limit.
 */
#include <ExitReasonCore/ExitReasonCore.h>

#include "support/TestMain.h"

#include <QByteArray>
#include <QTest>

#include <climits>
#include <csignal>

class ExitReasonCoreTest : public QObject {
    Q_OBJECT

private slots:
    void signalNames_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGQUIT") << int(SIGQUIT) << "SIGQUIT";
        QTest::newRow("SIGABRT") << int(SIGABRT) << "SIGABRT";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        // Plain numbers are used here so that the test ties the names to Linux numbering. With the
        // SIGUSR1 macro the row would pass on any platform.
        QTest::newRow("SIGUSR1 by its Linux number") << 10 << "SIGUSR1";
        QTest::newRow("SIGUSR2 by its Linux number") << 12 << "SIGUSR2";
        QTest::newRow("unnamed") << 9 << "SIG9";
        QTest::newRow("macOS SIGUSR1 number is not SIGUSR1 here") << 30 << "SIG30";
        QTest::newRow("negative") << -2 << "SIG-2";
        QTest::newRow("zero") << 0 << "SIG0";
        // The value has no positive counterpart in an int, so a plain negation would overflow. The
        // expected text shows that the digits are still right.
        QTest::newRow("most negative") << INT_MIN << "SIG-2147483648";
    }
    void signalNames()
    {
        QFETCH(int, signo);
        QFETCH(QString, name);
        QCOMPARE(ExitReasonCore::signalName(signo), name);
        // The longest name in the table, "SIG-2147483648", is 14 bytes, so 32 leaves room and no
        // row is cut.
        char out[32];
        const auto n = ExitReasonCore::writeSignalName(out, sizeof out, signo);
        QCOMPARE(QString::fromLatin1(out, n), name);
    }

    void fullSignalLine()
    {
        char buffer[1024];
        const auto n = ExitReasonCore::signalLine(buffer, sizeof buffer, SIGTERM, 77, 4242, "/usr/bin/kill", 1,
                                                  "/usr/lib/systemd/systemd");
        QCOMPARE(QByteArray(buffer, n),
                 QByteArray("EXIT-REASON kind=signal signo=15 name=SIGTERM pid=77 sender_pid=4242 sender=/usr/bin/kill "
                            "sender_ppid=1 sender_parent=/usr/lib/systemd/systemd\n"));
    }

    void lineWithoutSender()
    {
        char buffer[1024];
        const auto withEmpty = ExitReasonCore::signalLine(buffer, sizeof buffer, SIGINT, 5, 0, "", 0, "");
        QCOMPARE(QByteArray(buffer, withEmpty),
                 QByteArray("EXIT-REASON kind=signal signo=2 name=SIGINT pid=5 sender_pid=0 sender=? sender_ppid=0 "
                            "sender_parent=?\n"));
        const auto withNull = ExitReasonCore::signalLine(buffer, sizeof buffer, SIGINT, 5, 0, nullptr, 0, nullptr);
        // Null paths must give a line of the same length as empty ones.
        QCOMPARE(withNull, withEmpty);
    }

    void cutLines_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("zero") << 0 << QByteArray();
        QTest::newRow("negative") << -4 << QByteArray();
        QTest::newRow("one") << 1 << QByteArray("\n");
        // Nine bytes of text and the line feed make up the ten.
        QTest::newRow("ten") << 10 << QByteArray("EXIT-REAS\n");
        // "...sender_parent=/p" is 103 bytes before the line feed.
        QTest::newRow("exactly without the line feed") << 103
            << QByteArray("EXIT-REASON kind=signal signo=1 name=SIGHUP pid=1 sender_pid=2 sender=/s sender_ppid=3 "
                          "sender_parent=/\n");
        // One byte more than the row above, so the final "p" is kept and the line feed follows it.
        QTest::newRow("exactly with the line feed") << 104
            << QByteArray("EXIT-REASON kind=signal signo=1 name=SIGHUP pid=1 sender_pid=2 sender=/s sender_ppid=3 "
                          "sender_parent=/p\n");
    }
    void cutLines()
    {
        QFETCH(int, capacity);
        QFETCH(QByteArray, expected);
        // The buffer is larger than any capacity in the table, and its filler letter does not
        // occur in the expected lines, so a stray write shows up.
        QByteArray buffer(200, 'X');
        const auto n = ExitReasonCore::signalLine(buffer.data(), capacity, SIGHUP, 1, 2, "/s", 3, "/p");
        QCOMPARE(n, std::ptrdiff_t(expected.size()));
        QCOMPARE(buffer.left(n), expected);
        // Nothing is written past the capacity.
        QCOMPARE(buffer.mid(qMax(capacity, 0), 10), QByteArray(10, 'X'));
    }

    void longPathIsCutAtTheBuffer()
    {
        const QByteArray path(5000, 'a');
        char buffer[1024];
        const auto n = ExitReasonCore::signalLine(buffer, sizeof buffer, SIGTERM, 1, 2, path.constData(), 3, "/p");
        // The path alone is longer than the buffer, so the line fills all 1024 bytes. The fields
        // after the path are lost, and the last byte is the line feed.
        QCOMPARE(n, std::ptrdiff_t(1024));
        QCOMPARE(buffer[1023], '\n');
        QCOMPARE(buffer[1022], 'a');
    }

    void terminateAndArmedLines()
    {
        QCOMPARE(ExitReasonCore::terminateLine(QStringLiteral("atexit"), 77, 3600, QStringLiteral("exit() reached")),
                 QStringLiteral("EXIT-REASON kind=atexit pid=77 uptime_s=3600 detail=exit() reached"));
        // A descriptor of -1 is printed as it is, with no special wording.
        QCOMPARE(ExitReasonCore::armedLine(-1),
                 QStringLiteral("EXIT-REASON recorder armed signals=SIGTERM,SIGINT,SIGHUP,SIGQUIT fd=-1"));
        QCOMPARE(ExitReasonCore::armedLine(7),
                 QStringLiteral("EXIT-REASON recorder armed signals=SIGTERM,SIGINT,SIGHUP,SIGQUIT fd=7"));
    }
};

VORLIX_TEST_MAIN_CORE(ExitReasonCoreTest)
#include "ExitReasonCoreTest.moc"
