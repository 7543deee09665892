/*
 * Checks how crash reports on disk become JSON records: finding the reports, rendering and
 * scrubbing their stack lines, and queueing the records as files. Most tests write a small fixture
 * to a temporary folder or build a report body in memory, call one library function and compare
 * the exact result. Small builders make frames, threads and images whose indexes must agree, since
 * a frame names its image by position in "usedImages". Qt Test fills each "_data" table first and
 * then runs the test of the same name once per row, so the column names and types must match the
 * QFETCH lines.
 */
#include <CrashReportCore/CrashReportCore.h>

#include "CrashTestSupport.h"
#include "support/FedPipe.h"
#include "support/TestMain.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace CrashReportCore;
using json = nlohmann::json;

namespace {

// Writes a fixture and returns its full path. An existing file of that name is replaced, so the
// rows of a data-driven test can reuse one name. Without a valid `modified` the file keeps the
// time of the write.
QString writeReport(const QString &dir, const QString &name, const QByteArray &content,
                    const QDateTime &modified = QDateTime())
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture");
    file.write(content);
    file.close();
    // The time is set through a second handle after the first is closed, because writing out the
    // content would move the modification time again. setFileTime needs an open file.
    if (modified.isValid()) {
        QFile touched(path);
        touched.open(QIODevice::ReadWrite);
        touched.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return path;
}

// The header is dumped without indentation so that it fills exactly one line; the first newline is
// the border to the body, which may itself span several lines.
QByteArray ips(const json &header, const json &body)
{
    return QByteArray::fromStdString(header.dump() + "\n" + body.dump(2));
}

// `imageIndex` is a position in the array from images(): 0 makes an app frame when the process
// name is "VorlixDesktop", 1 a system frame.
json frame(int imageIndex, const std::string &symbol)
{
    return json{{"imageIndex", imageIndex}, {"symbol", symbol}};
}

// usedImages: 0 = the app, 1 = a system library.
json images()
{
    return json::array({json{{"name", "VorlixDesktop"}}, json{{"name", "libc.so.6"}}});
}

// The "triggered" key is left out, not set to false, when the flag is off, so the tests of the
// fallback to the first thread see threads with no such key.
json makeThread(std::vector<json> frames, bool triggered = false)
{
    json t{{"frames", json::array()}};
    for (const auto &f : frames)
        t["frames"].push_back(f);
    if (triggered)
        t["triggered"] = true;
    return t;
}

} // namespace

// One object serves the whole run, so `m_dir` is shared by its tests and their fixtures there need
// distinct names. Tests that look at a folder's whole content create a folder of their own.
class CrashRecordTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A fixed moment on a whole second, so that file times set from it can be compared for
    // equality after a round trip through the file system.
    QDateTime m_base = QDateTime::fromMSecsSinceEpoch(1767000000000LL, Qt::UTC);

private slots:
    // Puts one fixture per acceptance rule into a folder. For the two app names just d (+10 s), a
    // (+20 s) and j (+30 s) qualify, which also shows that the order follows the time and not the
    // file name.
    void scanFindsOnlyNewReportsOfTheNamedProcesses()
    {
        QTemporaryDir dir;
        const json body{{"threads", json::array()}};
        writeReport(dir.path(), "a.ips", ips({{"name", "VorlixDesktop"}}, body), m_base.addSecs(20));
        writeReport(dir.path(), "b.ips", ips({{"name", "vorlix"}}, body), m_base.addSecs(5));
        // The suffix match is case-sensitive: ".IPS" is passed over although the content is a good
        // report.
        writeReport(dir.path(), "c.IPS", ips({{"name", "VorlixDesktop"}}, body), m_base.addSecs(5));
        // With no "name" in the header, "app_name" supplies the process name.
        writeReport(dir.path(), "d.ips", ips({{"app_name", "VorlixStatus"}}, body), m_base.addSecs(10));
        writeReport(dir.path(), "e.ips", ips({{"bug_type", "309"}}, body), m_base.addSecs(5));
        // The next three have a matching header but no usable body: none at all, one with bytes
        // that are not UTF-8, and an array where an object is required.
        writeReport(dir.path(), "f.ips", "{\"name\":\"VorlixDesktop\"}", m_base.addSecs(5));
        writeReport(dir.path(), "g.ips", "{\"name\":\"VorlixDesktop\"}\n{\"x\":\"\xff\xfe\"}", m_base.addSecs(5));
        writeReport(dir.path(), "h.ips", "{\"name\":\"VorlixDesktop\"}\n[1,2]", m_base.addSecs(5));
        writeReport(dir.path(), "i.txt", ips({{"name", "VorlixDesktop"}}, body), m_base.addSecs(5));
        // A "name" that is not a string counts as absent, so "app_name" is used here too.
        writeReport(dir.path(), "j.ips", ips({{"name", 7}, {"app_name", "VorlixDesktop"}}, body), m_base.addSecs(30));
        // A folder whose name ends in ".ips" must not be taken for a report.
        QDir(dir.path()).mkdir("k.ips");
        // A named pipe where a report belongs is never opened, though a
        // report waits behind it.
        FedPipe pipe(dir.filePath("p.ips"), ips({{"name", "VorlixDesktop"}}, body));
        QVERIFY(pipe.isValid());

        const QSet<QString> app{"VorlixDesktop", "VorlixStatus"};
        const auto all = scanForNewIPSFiles(dir.path(), app, std::nullopt);
        // The pipe's name and content would both match, so opening it would also show up as a
        // fourth result below.
        QVERIFY(!pipe.wasOpened());
        QCOMPARE(all.size(), size_t(3));
        QCOMPARE(all[0], (DiagnosticReportRef{dir.filePath("d.ips"), "VorlixStatus", m_base.addSecs(10)}));
        QCOMPARE(all[1], (DiagnosticReportRef{dir.filePath("a.ips"), "VorlixDesktop", m_base.addSecs(20)}));
        QCOMPARE(all[2].path, dir.filePath("j.ips"));

        // Strictly after the given time: the report at exactly that time is old.
        const auto after = scanForNewIPSFiles(dir.path(), app, m_base.addSecs(20));
        QCOMPARE(after.size(), size_t(1));
        QCOMPARE(after[0].path, dir.filePath("j.ips"));
        // One millisecond earlier, the report at +20 s is new again, giving a and j; the
        // comparison therefore works finer than whole seconds.
        const auto justBefore = scanForNewIPSFiles(dir.path(), app, m_base.addSecs(20).addMSecs(-1));
        QCOMPARE(justBefore.size(), size_t(2));

        // The same folder with another name set gives b alone, so its absence above was due to its
        // process name.
        const auto daemon = scanForNewIPSFiles(dir.path(), {"vorlix"}, std::nullopt);
        QCOMPARE(daemon.size(), size_t(1));
        QCOMPARE(daemon[0].processName, QStringLiteral("vorlix"));

        QVERIFY(scanForNewIPSFiles(dir.filePath("missing"), app, std::nullopt).empty());
    }

    // All four files share one modification time, so a sort that reorders equal elements would
    // fail here. The names are created out of alphabetical order to tell listing order from name
    // order.
    void equalTimesKeepTheListingOrder()
    {
        QTemporaryDir dir;
        for (const char *name : {"m.ips", "a.ips", "z.ips", "q.ips"})
            writeReport(dir.path(), name, ips({{"name", "vorlix"}}, json::object()), m_base);
        // The expected order is read from the folder itself, since an unsorted listing depends on
        // the file system.
        QStringList listed = QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted);
        QStringList found;
        for (const auto &ref : scanForNewIPSFiles(dir.path(), {"vorlix"}, std::nullopt))
            found << QFileInfo(ref.path).fileName();
        QCOMPARE(found, listed);
    }

    // The name comes from the exception type, then the termination namespace, then "UnknownCrash".
    // The message joins "signal=..." and the termination indicator with a space, leaving out
    // whichever is missing.
    void crashNameAndMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("exception and termination")
            << QByteArray(R"({"exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV"},)"
                          R"("termination":{"namespace":"SIGNAL","indicator":"Segmentation fault: 11"}})")
            << "EXC_BAD_ACCESS" << "signal=SIGSEGV Segmentation fault: 11";
        QTest::newRow("termination only")
            << QByteArray(R"({"termination":{"namespace":"SIGNAL","indicator":"Abort trap: 6"}})")
            << "SIGNAL" << "Abort trap: 6";
        QTest::newRow("nothing known") << QByteArray("{}") << "UnknownCrash" << "";
        // Here a number, an array and a plain string stand where a string or object is expected;
        // the result equals that of an empty body instead of an error.
        QTest::newRow("fields of the wrong type count as absent")
            << QByteArray(R"({"exception":{"type":7,"signal":["x"]},"termination":"SIGNAL"})")
            << "UnknownCrash" << "";
    }
    void crashNameAndMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = writeReport(m_dir.path(), "r.ips", R"({"name":"VorlixDesktop"})" "\n" + body);
        const auto record = buildCrashRecord({path, "VorlixDesktop", m_base}, "app", "1.4.0");
        QVERIFY(record);
        QCOMPARE(jsonText((*record)["source"]), QString("app"));
        QCOMPARE(jsonText((*record)["app_version"]), QString("1.4.0"));
        // The text differs between machines, so the test asks just that it is not empty.
        QVERIFY(!(*record)["os_version"].get<std::string>().empty());
        QCOMPARE(QString::fromStdString((*record)["error"]["name"]), name);
        QCOMPARE(QString::fromStdString((*record)["error"]["message"]), message);
        const QString stack = QString::fromStdString((*record)["error"]["stack"]);
        // The stack opens with "name: message". The separator stays when the message is empty, so
        // the first line is then "UnknownCrash: " with a trailing space.
        QCOMPARE(stack.section(QLatin1Char('\n'), 0, 0), name + QStringLiteral(": ") + message);
    }

    // A report can change or vanish between the scan and the building of its record; both cases
    // must give no record rather than an exception.
    void reportThatNoLongerParsesGivesNoRecord()
    {
        const QString path = writeReport(m_dir.path(), "gone.ips", "not json");
        QVERIFY(!buildCrashRecord({path, "VorlixDesktop", m_base}, "app", "1").has_value());
        QVERIFY(!buildCrashRecord({m_dir.filePath("absent.ips"), "VorlixDesktop", m_base}, "app", "1").has_value());
    }

    void frameRendering_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("line");
        QTest::newRow("symbol and source")
            << QByteArray(R"({"imageIndex":0,"symbol":"main","sourceFile":" main.cpp\n","sourceLine":12})")
            << "    at VorlixDesktop`main (main.cpp:12)";
        // 79.0 is a floating-point JSON number and must still print as 79.
        QTest::newRow("source line as a number")
            << QByteArray(R"({"imageIndex":1,"symbol":"abort","sourceFile":"abort.c","sourceLine":79.0})")
            << "    at libc.so.6`abort (abort.c:79)";
        // A numeric offset is printed in hexadecimal, 4096 becoming 0x1000, while an offset given
        // as text is put after "0x" unchanged, as the next row shows.
        QTest::newRow("offset in hex") << QByteArray(R"({"imageIndex":1,"imageOffset":4096})") << "    at libc.so.6`0x1000";
        QTest::newRow("offset as text") << QByteArray(R"({"imageIndex":1,"imageOffset":"abc"})") << "    at libc.so.6`0xabc";
        QTest::newRow("no symbol, no offset") << QByteArray(R"({"imageIndex":1})") << "    at libc.so.6`0x?";
        // images() has two entries, so index 2 is the first one past the end. It and -1 must both
        // give "?" rather than read outside the array.
        QTest::newRow("image index out of range") << QByteArray(R"({"imageIndex":2,"symbol":"f"})") << "    at ?`f";
        QTest::newRow("negative image index") << QByteArray(R"({"imageIndex":-1,"symbol":"f"})") << "    at ?`f";
        QTest::newRow("generated source has no location")
            << QByteArray(R"({"imageIndex":0,"symbol":"f","sourceFile":"<compiler-generated>","sourceLine":3})")
            << "    at VorlixDesktop`f";
        QTest::newRow("line 0 has no location")
            << QByteArray(R"({"imageIndex":0,"symbol":"f","sourceFile":"a.cpp","sourceLine":0})") << "    at VorlixDesktop`f";
        // The file name is trimmed before the check for emptiness, so two spaces count as no file.
        QTest::newRow("empty file has no location")
            << QByteArray(R"({"imageIndex":0,"symbol":"f","sourceFile":"  ","sourceLine":3})") << "    at VorlixDesktop`f";
    }
    void frameRendering()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, line);
        json body{{"usedImages", images()}, {"threads", json::array({json{{"frames", json::array({json::parse(frame.toStdString())})}}})}};
        // No image is called "nobody", so no app frame sections are added and the result is the
        // single line under test. With neither "faultingThread" nor "triggered" present, the only
        // thread is the one rendered.
        QCOMPARE(buildFrameLines(body, "nobody"), QStringList{line});
    }

    // The first ten frames are listed whatever their image, and later ones just if they belong to
    // the app. So f2 appears once, in its place, while f11 and f12 go under the app heading.
    void crashedThreadAndAppFrames()
    {
        // Crashed thread 1: 12 frames, app frames at the 2nd, 11th and 12th.
        json crashed = makeThread({});
        for (int i = 1; i <= 12; ++i)
            crashed["frames"].push_back(frame(i == 2 || i >= 11 ? 0 : 1, "f" + std::to_string(i)));
        // Of the other threads, 0 and 2 have no app frame, so thread 3 is the first that
        // qualifies. Its system frame "y" is dropped, and thread 4 is left out because one other
        // thread is enough.
        json body{{"usedImages", images()},
                  {"faultingThread", 1},
                  {"threads", json::array({makeThread({frame(1, "idle")}), crashed, makeThread({frame(1, "x")}),
                                           makeThread({frame(1, "y"), frame(0, "worker")}),
                                           makeThread({frame(0, "second")})})}};
        const QStringList lines = buildFrameLines(body, "VorlixDesktop");
        QStringList expected;
        for (int i = 1; i <= 10; ++i)
            expected << QStringLiteral("    at %1`f%2").arg(i == 2 ? "VorlixDesktop" : "libc.so.6").arg(i);
        expected << "    -- app frames --" << "    at VorlixDesktop`f11" << "    at VorlixDesktop`f12"
                 << "    -- app frames (thread 3) --" << "    at VorlixDesktop`worker";
        QCOMPARE(lines, expected);
    }

    // The crashed thread is "faultingThread" if that is a valid index, else the triggered one. The
    // search for another thread skips the thread at the given index, not the one chosen by
    // fallback, so with -1 or 9 thread 1 appears twice.
    void crashedThreadFallbacks_data()
    {
        QTest::addColumn<QByteArray>("faulting");
        QTest::addColumn<QStringList>("expected");
        // Threads: 0 = [libc`a], 1 = triggered [app`b], 2 = [app`c]
        QTest::newRow("index -1: the triggered thread; no thread excluded")
            << QByteArray("-1") << QStringList{"    at VorlixDesktop`b", "    -- app frames (thread 1) --", "    at VorlixDesktop`b"};
        QTest::newRow("index past the end")
            << QByteArray("9") << QStringList{"    at VorlixDesktop`b", "    -- app frames (thread 1) --", "    at VorlixDesktop`b"};
        QTest::newRow("not an integer")
            << QByteArray("\"1\"") << QStringList{"    at VorlixDesktop`b", "    -- app frames (thread 1) --", "    at VorlixDesktop`b"};
        QTest::newRow("index 1 excludes itself")
            << QByteArray("1") << QStringList{"    at VorlixDesktop`b", "    -- app frames (thread 2) --", "    at VorlixDesktop`c"};
        // A valid index wins over the "triggered" flag: thread 0 is rendered although thread 1 is
        // the flagged one.
        QTest::newRow("index 0") << QByteArray("0") << QStringList{"    at libc.so.6`a", "    -- app frames (thread 1) --", "    at VorlixDesktop`b"};
    }
    void crashedThreadFallbacks()
    {
        QFETCH(QByteArray, faulting);
        QFETCH(QStringList, expected);
        json body{{"usedImages", images()},
                  {"faultingThread", json::parse(faulting.toStdString())},
                  {"threads", json::array({makeThread({frame(1, "a")}), makeThread({frame(0, "b")}, true), makeThread({frame(0, "c")})})}};
        QCOMPARE(buildFrameLines(body, "VorlixDesktop"), expected);
    }

    // With no index and no flag the first thread stands in for the crashed one. A body without
    // threads gives an empty list, not an error.
    void firstThreadWhenNoneTriggered()
    {
        json body{{"usedImages", images()}, {"threads", json::array({makeThread({frame(1, "a")}), makeThread({frame(1, "b")})})}};
        QCOMPARE(buildFrameLines(body, "VorlixDesktop"), QStringList{"    at libc.so.6`a"});
        QVERIFY(buildFrameLines(json::object(), "VorlixDesktop").isEmpty());
        // Without a process name nothing is an app frame.
        json appBody{{"usedImages", images()}, {"threads", json::array({makeThread({frame(0, "a")})})}};
        QCOMPARE(buildFrameLines(appBody, ""), QStringList{"    at VorlixDesktop`a"});
    }

    // The app frames sit at 150 and 220, on either side of the limit. Twelve lines result: ten
    // leading frames, the heading and f150; f220 lies past the first 200 frames and is dropped.
    void onlyTheFirst200FramesAreRendered()
    {
        json big = makeThread({});
        for (int i = 0; i < 250; ++i)
            big["frames"].push_back(frame(i == 150 || i == 220 ? 0 : 1, "f" + std::to_string(i)));
        json body{{"usedImages", images()}, {"faultingThread", 0}, {"threads", json::array({big})}};
        const QStringList lines = buildFrameLines(body, "VorlixDesktop");
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.at(10), QStringLiteral("    -- app frames --"));
        QCOMPARE(lines.at(11), QStringLiteral("    at VorlixDesktop`f150"));
    }

    void scrubbing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrubbed");
        const QString home = QDir::homePath();
        // The own home usually lies under "/Users" or "/home" itself, so it has to become "~"
        // before the general rule can turn its user name into "<redacted>".
        QTest::newRow("own home") << home + "/src/a.cpp" << "~/src/a.cpp";
        QTest::newRow("mac user") << "at /Users/alice/x.swift:3" << "at /Users/<redacted>/x.swift:3";
        QTest::newRow("linux user") << "/home/bob/.vorlix/logs and /home/carol" << "/home/<redacted>/.vorlix/logs and /home/<redacted>";
        // A prefix with no name after it stays as it is; in the second half of this text the
        // prefix also ends the string.
        QTest::newRow("bare prefix") << "/Users/ and /home/" << "/Users/ and /home/";
        QTest::newRow("other paths") << "/usr/lib/libc.so.6" << "/usr/lib/libc.so.6";
    }
    void scrubbing()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrubbed);
        QCOMPARE(scrubPath(text), scrubbed);
    }

    // The stack is cut to 4000 characters first and scrubbed afterwards, so the result may be
    // shorter than 4000. Swapping the two steps would fill the freed space with more frames and
    // change the length checked here.
    void stackIsCutBeforeScrubbing()
    {
        const std::string home = QDir::homePath().toStdString();
        json t = makeThread({});
        for (int i = 0; i < 10; ++i)
            t["frames"].push_back(json{{"imageIndex", 0},
                                       {"symbol", std::string(300, 'a' + i)},
                                       {"sourceFile", home + "/src/file" + std::to_string(i) + ".cpp"},
                                       {"sourceLine", 1}});
        const json body{{"usedImages", images()}, {"threads", json::array({t})}};
        const QString path = writeReport(m_dir.path(), "long.ips", ips({{"name", "VorlixDesktop"}}, body));
        const auto record = buildCrashRecord({path, "VorlixDesktop", m_base}, "app", "1");
        QVERIFY(record);

        // Rebuilds the unscrubbed stack from the same parts, the first line and the frame lines,
        // to learn how many home paths fall within the cut.
        const QString raw = (QStringList{"UnknownCrash: "} + buildFrameLines(body, "VorlixDesktop")).join('\n');
        QVERIFY(raw.size() > 4000);
        const QString cut = raw.left(4000);
        const qsizetype homes = cut.count(QDir::homePath());
        const QString stack = QString::fromStdString((*record)["error"]["stack"]);
        QVERIFY(!stack.contains(QDir::homePath()));
        // Each home path shrinks to the one character "~". With a home of 11 characters and 8
        // occurrences, the length would be 4000 - 8 * 10 = 3920.
        QCOMPARE(stack.size(), 4000 - homes * (QDir::homePath().size() - 1));
        QVERIFY(stack.contains("~/src/file0.cpp"));
    }

    void cutCountsCharactersNotCodeUnits()
    {
        json t = makeThread({});
        // Each symbol ends in one character that takes four bytes in UTF-8 and two code units, a
        // surrogate pair, in a QString.
        for (int i = 0; i < 30; ++i)
            t["frames"].push_back(json{{"imageIndex", 0}, {"symbol", std::string(40 * 4, 'x') + "\xF0\x9F\x98\x80"}});
        json threads = json::array();
        for (int i = 0; i < 5; ++i)
            threads.push_back(t);
        const json body{{"usedImages", images()}, {"threads", threads}};
        const QString path = writeReport(m_dir.path(), "emoji.ips", ips({{"name", "VorlixDesktop"}}, body));
        const auto record = buildCrashRecord({path, "nobody", m_base}, "app", "1");
        QVERIFY(record);
        const QString stack = QString::fromStdString((*record)["error"]["stack"]);
        QVERIFY(!stack.at(stack.size() - 1).isHighSurrogate());
    }

    // The queue folder and its parent do not exist yet, so enqueueing has to create both. Writing
    // the same record twice must leave two files, not replace the first.
    void enqueueWritesOneCompactFile()
    {
        QTemporaryDir dir;
        const QString queue = dir.filePath("crashes/sub");
        const json record{{"source", "app"}, {"error", {{"name", "X"}}}};
        enqueueCrashRecord(record, queue);
        enqueueCrashRecord(record, queue);
        const QStringList files = QDir(queue).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        // Thirteen digits of milliseconds, then six whose first is not 0, so the random part has a
        // fixed width without padding.
        static const QRegularExpression name(QStringLiteral(R"(^\d{13}-[1-9]\d{5}\.json$)"));
        for (const QString &file : files) {
            QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
            QFile f(QDir(queue).filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray::fromStdString(record.dump()));
            // The "User" bits describe the current user and repeat the owner's here, so they are
            // masked out. What remains must be exactly read and write for the owner; a group,
            // other or execute bit fails the test.
            QCOMPARE(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    // Covers a failure in the file system and one in serialising. Both must surface as
    // CrashQueueError, so a caller need not catch the JSON library's own exceptions.
    void enqueueFailuresAreThrown()
    {
        QTemporaryDir dir;
        // A regular file stands where a parent folder would be needed, so "crashes" cannot be
        // created beneath it.
        const QString blocker = writeReport(dir.path(), "file", "x");
        QVERIFY_THROWS_EXCEPTION(CrashQueueError, enqueueCrashRecord(json{{"a", 1}}, blocker + "/crashes"));
        // Text that is not UTF-8 cannot be serialised.
        QVERIFY_THROWS_EXCEPTION(CrashQueueError, enqueueCrashRecord(json{{"a", std::string("\xff")}}, dir.filePath("q")));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, hence the
// include at the very end.
VORLIX_TEST_MAIN_CORE(CrashRecordTest)
#include "CrashRecordTest.moc"
