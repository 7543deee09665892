/*
 * Checks the installation rules against tables of cases. Qt Test runs each test function once for
 * every row of the "_data" function of the same name, so a new case is normally just a new row.
 * The rows follow an installation in order: raw output chunks become lines, a line yields a
 * percentage or a report, and elapsed time, exit status and marker yield a verdict. The rules take
 * these facts as plain arguments, so no process is started and no time has to pass.
 */
#include "support/TestMain.h"

#include <UpdateCheckerCore/InstallOutputReader.h>
#include <UpdateCheckerCore/InstallProgress.h>
#include <UpdateCheckerCore/InstallReport.h>
#include <UpdateCheckerCore/InstallWatchdog.h>
#include <UpdateCheckerCore/PendingRestartVerification.h>

#include <QTest>

// Lets the two verdict types serve as column types in the data tables below.
Q_DECLARE_METATYPE(InstallWatchdogVerdict)
Q_DECLARE_METATYPE(InstallExitVerdict)

// The rules that follow an installation by the daemon's tool: its output
// read into lines, the progress a line reports, and what the watchdog and
// the tool's exit make of it.
class InstallRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Chunks as two reads of one pipe deliver them.
    void outputLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        const QByteArray euro = "\xE2\x82\xAC";  // "€", three bytes
        // The first chunk ends after one of the three bytes of "€". Decoding each chunk by itself
        // would damage the character, so the reader has to hold bytes back until the line is
        // complete.
        QTest::newRow("split mid-character")
            << QList<QByteArray>{"Downloading " + euro.left(1), euro.mid(1) + " (45%)\nDone\n"}
            << QStringList{QStringLiteral("Downloading € (45%)"), QStringLiteral("Done")};
        QTest::newRow("split mid-line")
            << QList<QByteArray>{"Instal", "ling (10%)\n"} << QStringList{QStringLiteral("Installing (10%)")};
        // Spaces and tabs around a line go, and lines with nothing else are dropped: of four line
        // feeds only "a" comes through.
        QTest::newRow("blank and padded lines")
            << QList<QByteArray>{"\n \t\n  a\t\n", "\n"} << QStringList{QStringLiteral("a")};
        // Trimming stops short of the carriage return, so output with CR LF endings keeps a "\r"
        // on its lines.
        QTest::newRow("carriage return kept") << QList<QByteArray>{"a\r\n"} << QStringList{QStringLiteral("a\r")};
        // "two" arrives in halves and has no line feed, so it is finish() that has to hand it
        // over.
        QTest::newRow("last line without a line feed")
            << QList<QByteArray>{"one\ntw", "o"} << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    }

    void outputLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        InstallOutputReader reader;
        QStringList read;
        for (const QByteArray &chunk : chunks)
            read += reader.feed(chunk);
        // Must follow the last chunk: what is still buffered without a line feed comes out here.
        read += reader.finish();
        QCOMPARE(read, lines);
    }

    // An overlong line is handed on in pieces that never split a character.
    void overlongLineKeepsCharactersWhole()
    {
        InstallOutputReader reader;
        const QByteArray euro = "\xE2\x82\xAC";
        // The chunk is two bytes over the limit, and a cut exactly at maxLineBytes would fall
        // after the first byte of "€".
        QByteArray chunk = QByteArray(InstallOutputReader::maxLineBytes - 1, 'x') + euro;
        const QStringList lines = reader.feed(chunk) + reader.feed("\n");
        QCOMPARE(lines.size(), 2);
        // The joined pieces must equal the input: a split character would decode to replacement
        // characters, and a lost byte would shorten the text.
        QCOMPARE(lines.join(QString()), QString::fromUtf8(chunk));
    }

    void percent_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("fraction");  // -1: none
        QTest::newRow("45") << "Downloading (45%)" << 0.45;
        QTest::newRow("12.5") << "Installing [daemon] (12.5%)" << 0.125;
        // Shares outside 0 to 100 are still read but clamped: 150 gives 1.0 and -3 gives 0.0.
        QTest::newRow("capped") << "(150%)" << 1.0;
        QTest::newRow("floored") << "(-3%)" << 0.0;
        QTest::newRow("space before digits") << "( 45%)" << -1.0;
        // A percent sign alone is not enough: the number has to stand inside the brackets.
        QTest::newRow("percent before bracket") << "50% done (soon)" << -1.0;
        // With several groups the last one counts, so the result is 0.2 and not 0.1.
        QTest::newRow("the last of two") << "(10%) then (20%)" << 0.2;
        QTest::newRow("no bracket") << "Done" << -1.0;
        QTest::newRow("empty group") << "()%" << -1.0;
    }

    void percent()
    {
        QFETCH(QString, line);
        QFETCH(double, fraction);
        const std::optional<double> read = InstallProgress::parsePercent(line);
        // A real share is at least 0.0 after clamping, which leaves negative numbers free to mean
        // "no percentage".
        if (fraction < 0)
            QVERIFY(!read);
        else
            QCOMPARE(read, std::optional<double>(fraction));
    }

    // Time alone never makes a pending restart: only the marker does.
    // The tool's lines for the app: what it writes the app reads back, and
    // anything else, a person's line or a damaged one, is no report.
    void report_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isReport");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("fraction");  // -1: none
        using InstallReport::Event;
        // Rows made with this go through the real writer, so they check that write() and read()
        // agree. The rows with literal text cover lines the writer is not asked to produce.
        const auto written = [](Event event, const char *code, const QStringList &values) {
            return QString::fromUtf8(InstallReport::write(event, QString::fromLatin1(code), values));
        };
        // A step's first value is its share in percent: "30" comes back as the fraction 0.3 and
        // only "app" stays in the values.
        QTest::newRow("step") << written(Event::Step, "verified", {"30", "app"}) << true << "verified" << QStringList{"app"} << 0.3;
        // Tabs separate the fields of a report, so a tab inside a value would split it in two; it
        // comes back as a space.
        QTest::newRow("failure with a path holding a tab")
            << written(Event::Failure, "no-write-access", {"/home/u/a\tb"}) << true << "no-write-access"
            << QStringList{"/home/u/a b"} << -1.0;
        QTest::newRow("up to date") << written(Event::UpToDate, "current", {"7", "7"}) << true << "current"
                                    << QStringList{"7", "7"} << -1.0;
        QTest::newRow("a person's line") << "Downloading Vorlix Desktop … (10%)" << false << "" << QStringList{} << -1.0;
        QTest::newRow("unknown event") << "vorlix-update\tmaybe\tx" << false << "" << QStringList{} << -1.0;
        // The tab is there but the code after it is empty, which is enough to reject the line.
        QTest::newRow("no code") << "vorlix-update\tfailure\t" << false << "" << QStringList{} << -1.0;
        // Unlike the percentage in a person's line, a share over 100 is not capped here; the whole
        // line is refused.
        QTest::newRow("step past 100%") << "vorlix-update\tstep\tchecking\t250" << false << "" << QStringList{} << -1.0;
        QTest::newRow("step without its share") << "vorlix-update\tstep\tchecking" << false << "" << QStringList{} << -1.0;
    }

    void report()
    {
        QFETCH(QString, line);
        QFETCH(bool, isReport);
        QFETCH(QString, code);
        QFETCH(QStringList, values);
        QFETCH(double, fraction);
        const std::optional<InstallReport::Line> read = InstallReport::read(line);
        QCOMPARE(read.has_value(), isReport);
        // Without a report there are no fields to compare, and reading through the empty optional
        // would be undefined.
        if (!read)
            return;
        QCOMPARE(read->code, code);
        QCOMPARE(read->values, values);
        QCOMPARE(read->fraction.value_or(-1.0), fraction);
    }

    void watchdog_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<InstallWatchdogVerdict>("verdict");
        QTest::newRow("early") << false << 299.9 << InstallWatchdogVerdict::keepWaiting;
        // The limit itself already counts: 299.9 seconds keeps waiting, 300.0 does not.
        QTest::newRow("past the usual time") << false << 300.0 << InstallWatchdogVerdict::stillInstalling;
        QTest::newRow("marker at once") << true << 0.0 << InstallWatchdogVerdict::pendingRestart;
        // The marker outranks the clock, however long the tool has been running.
        QTest::newRow("marker late") << true << 5000.0 << InstallWatchdogVerdict::pendingRestart;
        // Uses the constant itself, so the row pins that the limit is inclusive and stays right if
        // its value changes.
        QTest::newRow("hung") << false << InstallWatchdog::hangLimitSeconds << InstallWatchdogVerdict::hung;
    }

    void watchdog()
    {
        QFETCH(bool, marker);
        QFETCH(double, elapsed);
        QFETCH(InstallWatchdogVerdict, verdict);
        QCOMPARE(InstallWatchdog::whileRunning(marker, elapsed), verdict);
    }

    void exit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<InstallExitVerdict>("verdict");
        QTest::newRow("already on") << 0 << "Already on build 7" << false << InstallExitVerdict::upToDate;
        // The tool's own words outrank the marker: with status 0 and this text, a marker that is
        // present does not ask for a restart.
        QTest::newRow("up to date") << 0 << "Vorlix is up to date" << true << InstallExitVerdict::upToDate;
        QTest::newRow("case matters") << 0 << "Up To Date" << false << InstallExitVerdict::noMarker;
        QTest::newRow("silent without marker") << 0 << "" << false << InstallExitVerdict::noMarker;
        QTest::newRow("silent with marker") << 0 << "" << true << InstallExitVerdict::pendingRestart;
        // A non-zero status comes first: neither "Already on" nor the marker turns it into a
        // success.
        QTest::newRow("failure") << 3 << "Already on" << true << InstallExitVerdict::failed;
    }

    void exit()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(bool, marker);
        QFETCH(InstallExitVerdict, verdict);
        QCOMPARE(InstallWatchdog::onExit(status, output, marker), verdict);
    }

    void pendingRestart_data()
    {
        QTest::addColumn<qint64>("own");
        QTest::addColumn<qint64>("target");  // -1: none
        // The verdict travels as an int, so this enum needs no metatype declaration.
        QTest::addColumn<int>("verdict");
        QTest::newRow("no target") << qint64(5) << qint64(-1) << int(PendingRestartVerdict::unknownTarget);
        QTest::newRow("older") << qint64(5) << qint64(6) << int(PendingRestartVerdict::stillPending);
        QTest::newRow("equal") << qint64(6) << qint64(6) << int(PendingRestartVerdict::verifiedOnTarget);
        // A build past the target also counts as verified, so the rule is "at least the target",
        // not equality.
        QTest::newRow("newer") << qint64(7) << qint64(6) << int(PendingRestartVerdict::verifiedOnTarget);
    }

    void pendingRestart()
    {
        QFETCH(qint64, own);
        QFETCH(qint64, target);
        QFETCH(int, verdict);
        // The column cannot hold an absent value, so -1 stands for it and becomes nullopt here.
        const std::optional<int64_t> given = target < 0 ? std::nullopt : std::optional<int64_t>(target);
        QCOMPARE(int(PendingRestartVerification::verdict(own, given)), verdict);
    }
};

VORLIX_TEST_MAIN_CORE(InstallRulesTest)
#include "InstallRulesTest.moc"
