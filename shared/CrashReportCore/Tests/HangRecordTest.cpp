/*
 * Checks how sampling text of a hung process becomes a short list of main-thread frames, and how
 * that list is built into a hang record. The table-driven cases feed small texts, written by hand
 * or by sampleWithMainFrames, to sanitizedMainThreadLeafFrames and compare the whole list, so
 * order and length count as much as content. A fixture file then runs the same function on a
 * longer text. The last two tests go through buildHangRecord and read the JSON back with jsonText,
 * with and without a sample.
 */
#include <CrashReportCore/CrashReportCore.h>

#include "CrashTestSupport.h"
#include "support/TestMain.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QTest>

using namespace CrashReportCore;

// Lets the optional be stored in a test table column and fetched again by QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A sample whose main thread holds the given frames, outermost first.
QString sampleWithMainFrames(const QStringList &frames)
{
    // The heading has to carry both the call graph title and the main-thread marker; the table
    // below shows that leaving out either gives sample-unparseable.
    QString text = QStringLiteral("Analysis of sampling\n\nCall graph:\n"
                                  "    10 Thread_1   DispatchQueue_1: com.apple.main-thread  (serial)\n");
    // Each frame is indented two spaces more than its caller, so the third frame gets four.
    // "libc.so.6`poll" is split at the grave accent and written as "10 poll  (in libc.so.6) + 4
    // [0x10]".
    int depth = 0;
    for (const QString &frame : frames) {
        const qsizetype grave = frame.indexOf(QLatin1Char('`'));
        text += QStringLiteral("    + ") + QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("10 ")
            + frame.mid(grave + 1) + QStringLiteral("  (in ") + frame.left(grave) + QStringLiteral(") + 4  [0x10]\n");
        ++depth;
    }
    // A second thread follows on purpose: a parser that ran past the main thread would report its
    // "other" frame as a leaf.
    text += QStringLiteral("    10 Thread_2\n    + 10 other  (in libc.so.6) + 1  [0x1]\n\n");
    return text;
}

} // namespace

class HangRecordTest : public QObject {
    Q_OBJECT

private slots:
    void leafFrames_data()
    {
        QTest::addColumn<std::optional<QString>>("sample");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no sample") << std::optional<QString>() << QStringList{"unknown`sample-unavailable"};
        QTest::newRow("no call graph")
            << std::optional<QString>(QStringLiteral("    + 10 main  (in VorlixDesktop)\n"))
            << QStringList{"unknown`sample-unparseable"};
        QTest::newRow("no main thread heading")
            << std::optional<QString>(QStringLiteral("Call graph:\n    10 Thread_9\n    + 10 main  (in VorlixDesktop)\n"))
            << QStringList{"unknown`sample-unparseable"};
        // Samples list the outermost frame first, while the result starts with the innermost one.
        QTest::newRow("three frames reversed")
            << std::optional<QString>(sampleWithMainFrames({"libc.so.6`start", "VorlixDesktop`main", "libc.so.6`poll"}))
            << QStringList{"libc.so.6`poll", "VorlixDesktop`main", "libc.so.6`start"};
        // The five innermost frames run from syscall back to exec and hold no app frame. The
        // search further out meets runApp before main, so runApp becomes the sixth entry and main
        // is left out.
        QTest::newRow("eight frames: last five plus the innermost app frame")
            << std::optional<QString>(sampleWithMainFrames({"libc.so.6`start", "VorlixDesktop`main",
                                                            "VorlixDesktop`runApp", "Qt6Core`exec", "Qt6Core`processEvents",
                                                            "Qt6Core`poll", "libc.so.6`ppoll", "libc.so.6`syscall"}))
            << QStringList{"libc.so.6`syscall", "libc.so.6`ppoll", "Qt6Core`poll", "Qt6Core`processEvents",
                           "Qt6Core`exec", "VorlixDesktop`runApp"};
        QTest::newRow("app frame already among the leaves is not repeated")
            << std::optional<QString>(sampleWithMainFrames({"libc.so.6`start", "Qt6Core`exec", "vorlix`work"}))
            << QStringList{"vorlix`work", "Qt6Core`exec", "libc.so.6`start"};
        // The separating line holds three spaces, so a line of blanks ends the thread just as an
        // empty one does, and frame b is not reported.
        QTest::newRow("blank line ends the main thread")
            << std::optional<QString>(QStringLiteral("Call graph:\n 1 Thread_1 com.apple.main-thread\n"
                                                     " + 1 a  (in x)\n   \n + 1 b  (in x)\n"))
            << QStringList{"x`a"};
        QTest::newRow("symbols and images are cleaned, empty ones dropped")
            << std::optional<QString>(QStringLiteral("Call graph:\n 1 Thread_1 com.apple.main-thread\n"
                                                     " + 1 QEventLoop::exec(QFlags<X>)  (in libQt6Core.so.6)\n"
                                                     " + ! : | 1 ???  (in VorlixDesktop)\n"
                                                     " + 1 tab\there  (in img/with/slashes)\n"))
            << QStringList{"imgwithslashes`tabhere", "libQt6Core.so.6`QEventLoop::execQFlagsX"};
    }
    void leafFrames()
    {
        QFETCH(std::optional<QString>, sample);
        QFETCH(QStringList, expected);
        QCOMPARE(sanitizedMainThreadLeafFrames(sample), expected);
    }

    void sampleFileFixture()
    {
        QFile file(QStringLiteral(CRASH_FIXTURES_DIR "/main-thread.sample.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sample = QString::fromUtf8(file.readAll());
        // Five system frames come first and an app frame sixth, the same shape as the eight-frame
        // case above.
        QCOMPARE(sanitizedMainThreadLeafFrames(sample),
                 (QStringList{"libsystem_kernel.dylib`mach_msg2_trap", "libsystem_kernel.dylib`mach_msg",
                              "CoreFoundation`__CFRunLoopRun", "CoreFoundation`CFRunLoopRunSpecific",
                              "Foundation`-[NSTask waitUntilExit]", "VorlixDesktop`StatusPoller.poll"}));
    }

    // The limits apply to each part separately: 100 image characters are cut to 80 and 300 symbol
    // characters to 160, with the grave accent added between them.
    void longTextsAreCut()
    {
        const QString symbol(300, QLatin1Char('s'));
        const QString image(100, QLatin1Char('i'));
        const auto leaves = sanitizedMainThreadLeafFrames(
            QStringLiteral("Call graph:\n 1 Thread_1 com.apple.main-thread\n + 1 ") + symbol + QStringLiteral("  (in ")
            + image + QStringLiteral(")\n"));
        QCOMPARE(leaves, QStringList{QString(80, QLatin1Char('i')) + QLatin1Char('`') + QString(160, QLatin1Char('s'))});
    }

    void hangRecord()
    {
        // Taken before the record is built, so the record's millisecond timestamp can be equal or
        // later but never earlier.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto record = buildHangRecord(
            sampleWithMainFrames({"libc.so.6`start", "VorlixDesktop`main", "libc.so.6`poll"}), "1.2.3", "45", 1500);
        QCOMPARE(jsonText(record["source"]), QString("app"));
        QCOMPARE(jsonText(record["app_version"]), QString("1.2.3"));
        QCOMPARE(jsonText(record["app_build"]), QString("45"));
        // The value depends on the machine running the test, so it is only required to be
        // non-empty.
        QVERIFY(!record["os_version"].get<std::string>().empty());
        QVERIFY(record["ts"].get<qint64>() >= before);
        QCOMPARE(jsonText(record["hang"]["unresponsive_ms"]), QString("1500"));
        // Arrays are compared as compact JSON text, so the expected string has no blanks between
        // elements.
        QCOMPARE(jsonText(record["hang"]["leaf_frames"]), QString(R"(["libc.so.6`poll","VorlixDesktop`main","libc.so.6`start"])"));
        QCOMPARE(jsonText(record["error"]["name"]), QString("MainThreadHang"));
        QCOMPARE(jsonText(record["error"]["message"]), QString("unresponsive_ms=1500"));
        // The stack is the error name and message, then one "at" line for each leaf frame in the
        // same order, with no newline at the end.
        QCOMPARE(jsonText(record["error"]["stack"]), QString("MainThreadHang: unresponsive_ms=1500\n    at libc.so.6`poll\n    at VorlixDesktop`main\n"
                 "    at libc.so.6`start"));
    }

    // Without a sample the placeholder frame still fills both the frame list and the stack, so
    // neither is empty.
    void hangRecordWithoutSample()
    {
        const auto record = buildHangRecord(std::nullopt, "unknown", "unknown", 1000);
        QCOMPARE(jsonText(record["hang"]["leaf_frames"]), QString(R"(["unknown`sample-unavailable"])"));
        QCOMPARE(jsonText(record["error"]["stack"]), QString("MainThreadHang: unresponsive_ms=1000\n    at unknown`sample-unavailable"));
    }
};

VORLIX_TEST_MAIN_CORE(HangRecordTest)
#include "HangRecordTest.moc"
