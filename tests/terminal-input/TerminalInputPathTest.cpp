// The input path between page events, keys, pastes and the transport: order
// around input-method compositions as the page reports them, the key filters,
// pastes that cannot end their bracket, pasted images in the private folder,
// and diagnostics files that stay empty with the switch off and never hold a
// typed character with it on.
#include "RecordingTransport.h"
#include "support/TestMain.h"

#include <LiveTerminal/PastedImageFolder.h>
#include <LiveTerminal/TerminalInputDiagnostics.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalPageBridge.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <Platform/InMemoryInputMethodSource.h>
#include <Platform/InMemoryUrlOpener.h>
#include <Platform/XdgPaths.h>

#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

// Builds a press whose two text fields are the same string, so Ctrl+C carries "c" and the path
// itself has to derive 0x03. The time travels with the press, apart from Rig::now; a test that
// mixes keys and commits must keep the two on one scale.
TerminalKeyPress key(int code, const QString &text, double atMs, Qt::KeyboardModifiers mods = {}, bool repeat = false)
{
    TerminalKeyPress p;
    p.key = code;
    p.text = text;
    p.textIgnoringModifiers = text;
    p.modifiers = mods;
    p.atMs = atMs;
    p.autoRepeat = repeat;
    return p;
}

// One input path over a recording transport, with the page's events posted to its bridge.
struct Rig {
    RecordingTransport transport;
    InMemoryUrlOpener opener;
    // Takes the opener by reference, so the opener has to be declared above it.
    TerminalPageHost host{QStringLiteral("%7"), opener, TerminalPageHost::defaultPageUrl(),
                          TerminalPageHost::Transport::Script};
    InMemoryInputMethodSource inputMethods;
    // This field and the next three are read through the callbacks below at the moment of each
    // call, so a test can change them between two events.
    bool isAttached = true;
    bool mirror = false;
    int reclaims = 0;
    double now = 1000;
    // Declared last and so destroyed first: the path holds pointers to the transport and the input
    // methods above, and its callbacks capture this Rig, which therefore must stay where it was
    // built.
    std::unique_ptr<TerminalInputPath> path;

    explicit Rig(std::shared_ptr<TerminalInputDiagnostics> diagnostics)
    {
        TerminalInputPath::Target target;
        target.attached = [this] { return isAttached; };
        // The generation stays at 3, so a new attach is never seen through it; the tests call
        // resetInputState() instead.
        target.attachGeneration = [] { return qint64(3); };
        target.transport = [this]() -> TerminalTransportClient * { return &transport; };
        target.holdMirrorAfterDisplacement = [this] { return mirror; };
        target.typedInputReclaim = [this] { ++reclaims; };
        TerminalInputPath::Options options;
        options.paneId = QStringLiteral("%7");
        options.pageId = QStringLiteral("page");
        options.systemRepeatIntervalMs = 30;
        options.inputMethods = &inputMethods;
        options.diagnostics = std::move(diagnostics);
        // Time comes from the field, not from a clock, so gaps of a few milliseconds are exact
        // however slowly the test runs.
        options.nowMs = [this] { return now; };
        path = std::make_unique<TerminalInputPath>(target, options);
        path->connectPage(&host);
    }
    // Goes in as JSON text, the way the page sends it, so the decoding of events is tested along
    // with their effect.
    void page(const char *json) { host.bridge()->postMessage(QString::fromUtf8(json)); }
    // One part for each sendInput call, split by a bar: "1b 5b 44|1b 5b 43" is Left and Right in
    // two frames. Bytes merged into one frame, or split over more, therefore fail the comparison.
    QString sent() const
    {
        QStringList parts;
        for (const QByteArray &b : transport.inputs)
            parts << QString::fromUtf8(b.toHex(' '));
        return parts.join(QLatin1Char('|'));
    }
};

// Comparing hex instead of raw bytes keeps escape characters readable in a failure message.
QString hex(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.toHex(' '));
}

// Every file under the home's logs folder, with its contents.
QMap<QString, QByteArray> logFiles()
{
    QMap<QString, QByteArray> files;
    // Walks the whole home, so a log written to an unexpected folder is found too. The Hidden flag
    // is needed to enter the test's own folder, whose name starts with a dot.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Matches by ending, which also takes in rolled-over files such as fence-diag.1.log.
        if (!path.endsWith(QLatin1String(".log")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path, file.readAll());
    }
    return files;
}

} // namespace

// Drives TerminalInputPath from both sides: page events go in through the bridge, keys and pastes
// by direct calls, and the recorded frames show what came out and in which order. Each test builds
// its own Rig, but the clipboard, the log folder and the pasted image folder outlive it.
class TerminalInputPathTest : public QObject {
    Q_OBJECT

    QString m_home;

private Q_SLOTS:
    void initTestCase() { m_home = QDir::homePath() + QStringLiteral("/.vorlix-input"); }

    // Runs after every test and every data row. Without it, logs and the trace marker of one row
    // would still be there for the next, and logFiles() would read them. m_home must be set by
    // then, because a QDir made from an empty string means the current folder.
    void cleanup() { QDir(m_home).removeRecursively(); }

    // Page events as the page posts them, keys between them.
    void compositionOrder_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("expected");
        // Left and Right are held from the start on. The end event does not release them: the
        // commit comes after it, and its text, e3 81 82, has to go out first.
        QTest::newRow("keys during a composition follow the commit")
            << QStringList{"start", "key:left", "key:right", "end", "commit:\u3042"} << "e3 81 82|1b 5b 44|1b 5b 43";
        QTest::newRow("second start keeps the first keys")
            << QStringList{"start", "key:left", "start", "key:right", "end", "commit:\u3044"}
            << "e3 81 84|1b 5b 44|1b 5b 43";
        QTest::newRow("no composition: at once") << QStringList{"key:left", "key:right"} << "1b 5b 44|1b 5b 43";
        // Left goes out at once, which shows that "middle" did not open a composition.
        QTest::newRow("unknown boundary kind changes nothing")
            << QStringList{"page:{\"e\":\"compositionBoundary\",\"kind\":\"middle\"}", "key:left"} << "1b 5b 44";
        // There is no end event here: the commit alone closes the composition, and its empty text
        // adds no frame.
        QTest::newRow("empty commit still releases") << QStringList{"start", "key:left", "commit:"} << "1b 5b 44";
        // The reset also ends the composition. Left is gone, and Right is sent at once although no
        // commit ever came.
        QTest::newRow("new attach drops held keys")
            << QStringList{"start", "key:left", "reset", "key:right"} << "1b 5b 43";
    }

    void compositionOrder()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, expected);
        Rig rig(TerminalInputDiagnostics::underHome(m_home, false));
        for (const QString &step : script) {
            // Takes everything after the first colon, so the JSON of a "page:" step keeps its own
            // colons.
            const QString arg = step.section(QLatin1Char(':'), 1);
            // Steps lie 100 ms apart, well outside the 15 ms window for double presses, so that
            // filter cannot drop a key here.
            rig.now += 100;
            if (step == QLatin1String("start"))
                rig.page(R"({"e":"compositionBoundary","kind":"start"})");
            else if (step == QLatin1String("end"))
                rig.page(R"({"e":"compositionBoundary","kind":"end"})");
            else if (step.startsWith(QLatin1String("commit:")))
                rig.page(QJsonDocument(QJsonObject{{"e", "imeCommit"}, {"text", arg}}).toJson().constData());
            else if (step == QLatin1String("key:left"))
                rig.path->handleKeyDown(key(Qt::Key_Left, {}, rig.now));
            else if (step == QLatin1String("key:right"))
                rig.path->handleKeyDown(key(Qt::Key_Right, {}, rig.now));
            else if (step.startsWith(QLatin1String("page:")))
                rig.page(arg.toUtf8().constData());
            else if (step == QLatin1String("reset"))
                rig.path->resetInputState();
        }
        QCOMPARE(rig.sent(), expected);
    }

    void keyFiltersAndModes()
    {
        Rig rig(TerminalInputDiagnostics::underHome(m_home, false));
        // Application cursor keys from the page's event.
        rig.page(R"({"e":"cursorKeyMode","active":true})");
        // Waits in the event loop until the mode has arrived; a key sent too early would be
        // encoded as 1b 5b 41 instead of 1b 4f 41.
        QTRY_VERIFY(rig.path->applicationCursorKeys());
        rig.path->handleKeyDown(key(Qt::Key_Up, {}, 100));
        // A press delivered twice within 15 ms is one; an auto-repeat is not a
        // double press, nor is the key typed again after its release.
        rig.path->handleKeyDown(key(Qt::Key_A, QStringLiteral("a"), 200));
        // A dropped press still returns its bytes, so the return value does not tell whether
        // anything was sent. The frame list further down does.
        QCOMPARE(rig.path->handleKeyDown(key(Qt::Key_A, QStringLiteral("a"), 210)), QByteArray("a"));
        rig.path->handleKeyDown(key(Qt::Key_A, QStringLiteral("a"), 212, {}, true));
        rig.path->handleKeyUp();
        rig.path->handleKeyDown(key(Qt::Key_A, QStringLiteral("a"), 213));
        // A commit equal to the key just sent, 5 ms later, is the same press.
        rig.now = 218;
        // The event has no time of its own, so now supplies it: 218 against the key's 213 gives
        // the 5 ms.
        rig.page(R"({"e":"imeCommit","text":"a"})");
        // Ctrl+C is 0x03; Super combinations send nothing.
        rig.path->handleKeyDown(key(Qt::Key_C, QStringLiteral("c"), 400, Qt::ControlModifier));
        rig.path->handleKeyDown(key(Qt::Key_C, QStringLiteral("c"), 500, Qt::MetaModifier));
        // Five frames: Up, then "a" from the presses at 200, 212 (auto-repeat) and 213 (after the
        // release), then Ctrl+C. The press at 210, the commit and Super+C leave no trace.
        QCOMPARE(rig.sent(), QStringLiteral("1b 4f 41|61|61|61|03"));

        // Detached: nothing is sent.
        rig.isAttached = false;
        // Unlike a dropped double press, a key while detached returns no bytes at all.
        QCOMPARE(rig.path->handleKeyDown(key(Qt::Key_B, QStringLiteral("b"), 600)), std::nullopt);
        QCOMPARE(rig.transport.inputs.size(), 5);

        // Typing into a displaced mirror sends the key, then asks for control back.
        rig.isAttached = true;
        rig.mirror = true;
        rig.path->handleKeyDown(key(Qt::Key_B, QStringLiteral("b"), 700));
        QCOMPARE(rig.transport.inputs.last(), QByteArray("b"));
        QCOMPARE(rig.reclaims, 1);
        // A suppressed double press does not reclaim.
        rig.path->handleKeyDown(key(Qt::Key_B, QStringLiteral("b"), 705));
        // 705 is 5 ms after the press at 700 with no release between, so the count stays at 1.
        QCOMPARE(rig.reclaims, 1);
    }

    void pastes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QByteArray>("expected");
        // Line feeds do not split a paste: both lines travel in one frame, unchanged.
        QTest::newRow("plain, one frame") << QStringLiteral("ls\npwd\n") << false << QByteArray("ls\npwd\n");
        QTest::newRow("bracketed") << QStringLiteral("ls\n") << true << QByteArray("\x1b[200~ls\n\x1b[201~");
        // Only the escape byte is removed from the pasted marker. What remains, "[201~", is plain
        // text, so the bracket stays open until the real marker at the end and "b" is still inside
        // it.
        QTest::newRow("end marker inside")
            << QStringLiteral("a\x1b[201~b") << true << QByteArray("\x1b[200~a[201~b\x1b[201~");
    }

    void pastes()
    {
        QFETCH(QString, text);
        QFETCH(bool, bracketed);
        QFETCH(QByteArray, expected);
        Rig rig(TerminalInputDiagnostics::underHome(m_home, false));
        if (bracketed) {
            rig.page(R"({"e":"bracketedPasteMode","active":true})");
            // The paste must wait for the mode, or it would be sent without its markers.
            QTRY_VERIFY(rig.path->bracketedPasteMode());
        }
        QGuiApplication::clipboard()->setText(text);
        QVERIFY(rig.path->performPaste());
        // Markers and text share a single frame, so no other input can fall between them.
        QCOMPARE(rig.transport.inputs.size(), 1);
        QCOMPARE(hex(rig.transport.inputs.first()), hex(expected));
    }

    void attachmentPathsAreTypedWithoutControls()
    {
        Rig rig(TerminalInputDiagnostics::underHome(m_home, false));
        QVERIFY(rig.path->insertAttachmentPath(QStringLiteral("/tmp/a b.png\nrm -rf ~\n")));
        // Both line feeds are dropped and the rest is joined, spaces included. A line feed that
        // got through could submit the line at a prompt.
        QCOMPARE(rig.transport.inputs.last(), QByteArray("/tmp/a b.pngrm -rf ~"));
        rig.isAttached = false;
        QVERIFY(!rig.path->insertAttachmentPath(QStringLiteral("/tmp/x")));
    }

    void pastedImageGoesToAPrivateFile()
    {
        Rig rig(TerminalInputDiagnostics::underHome(m_home, false));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        auto *mime = new QMimeData;
        mime->setImageData(image);
        mime->setText(QStringLiteral("text loses to the image"));
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        QVERIFY(rig.path->performPaste());
        // The frame holds just the path of the saved file, so it can be used as a file name as it
        // is.
        const QString path = QString::fromUtf8(rig.transport.inputs.last());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("vorlix-paste-")), qPrintable(path));
        QVERIFY(path.endsWith(QLatin1String(".png")));
        // Reading the file back proves that it is a complete image, not merely a name with the
        // right ending.
        QCOMPARE(QImage(path).size(), QSize(40, 20));
        const QFileInfo file(path);
        const QFileInfo folder(file.absolutePath());
        // In the app's own folder under the user's runtime folder, never the shared temporary folder.
        QCOMPARE(QFileInfo(folder.absolutePath()).absoluteFilePath(),
                 QFileInfo(XdgPaths::runtimeDir() + QStringLiteral("/vorlix")).absoluteFilePath());
        QCOMPARE(int(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther)), 0);
        QCOMPARE(int(file.permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        // Removed at quit, with its folder.
        PastedImageFolder::shared().removeAll();
        // The static exists() asks the file system again; the QFileInfo objects above may still
        // hold what they read before the removal.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(folder.absoluteFilePath()));
    }

    // Input of every kind, typed with the diagnostics switch off and on.
    void diagnosticsNeverHoldTypedText_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("traceArmed");
        QTest::newRow("switch off") << false << false;
        QTest::newRow("switch on") << true << false;
        QTest::newRow("switch on, trace armed") << true << true;
    }

    void diagnosticsNeverHoldTypedText()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, traceArmed);
        auto diagnostics = TerminalInputDiagnostics::underHome(m_home, enabled);
        if (traceArmed) {
            // After cleanup() the logs folder is gone, and QFile::open does not create folders.
            // The marker has to exist before the first key; being there is enough, as it is left
            // empty.
            QDir().mkpath(m_home + QStringLiteral("/logs"));
            QFile marker(diagnostics->paths().traceArmMarker);
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        {
            // Lives in a scope of its own, so the path is destroyed before the logs are flushed
            // and read. The diagnostics are shared and outlive it.
            Rig rig(diagnostics);
            rig.inputMethods.set(true, QStringLiteral("mozc-jp"));
            double at = 0;
            const QString secret = QStringLiteral("Qz7Xw");
            // Steps of 50 ms keep each letter clear of the double press filter, so all five are
            // sent.
            for (const QChar c : secret)
                rig.path->handleKeyDown(key(c.unicode(), QString(c), at += 50));
            rig.path->handleKeyDown(key(Qt::Key_X, QStringLiteral("x"), at += 50, Qt::AltModifier));
            rig.path->handleKeyDown(key(Qt::Key_K, QStringLiteral("k"), at += 50, Qt::ControlModifier));
            // Only 5 ms after the same combination, so it is dropped; this makes one of the two
            // lines expected in the command log.
            rig.path->handleKeyDown(key(Qt::Key_K, QStringLiteral("k"), at += 5, Qt::ControlModifier));
            rig.page(R"({"e":"compositionBoundary","kind":"start"})");
            // Arrives inside a composition and is held, which produces the HOLD line checked
            // below.
            rig.path->handleKeyDown(key(Qt::Key_J, QStringLiteral("j"), at += 50));
            rig.page(R"({"e":"compositionBoundary","kind":"end"})");
            rig.page(R"({"e":"imeCommit","text":"秘密の言葉"})");
            // The same text again with the clock standing still: the second repeat in this run,
            // next to the Ctrl+K above.
            rig.page(R"({"e":"imeCommit","text":"秘密の言葉"})");
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted-S3cret"));
            rig.path->performPaste();
            rig.page(R"({"e":"copySelection","text":"Copied-S3cret"})");
            // Guards against passing because nothing was typed: five letters, Alt+X, one Ctrl+K
            // and one commit already make 8.
            QVERIFY(rig.transport.inputs.size() >= 8);
        }
        // Has to come before the files are read, as lines may still be waiting to be written.
        diagnostics->flush();
        const auto files = logFiles();
        if (!enabled && !traceArmed) {
            // Only the dropped presses are written, one line each, to the command log.
            for (auto it = files.begin(); it != files.end(); ++it) {
                // Other log files may exist with the switch off, but they have to be empty.
                if (!it.key().endsWith(QLatin1String("/zav-diag.log"))) {
                    QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
                    continue;
                }
                // Trimmed first, because the last line feed would otherwise add an empty third
                // line.
                const QList<QByteArray> lines = it.value().trimmed().split('\n');
                QCOMPARE(lines.size(), 2);
                for (const QByteArray &line : lines)
                    QVERIFY2(line.contains("[dup-filter] SUPPRESSED"), line.constData());
                for (const QByteArray &fragment : {QByteArray("Qz7Xw"), QByteArray("秘密"), QByteArray("=k ")})
                    QVERIFY(!it.value().contains(fragment));
            }
            return;
        }
        QVERIFY2(files.contains(diagnostics->paths().fenceLog), "the fence file is written with the switch on");
        // The commit is logged by its length in characters, 5, not its 15 bytes of UTF-8, and by a
        // width class, never by its text.
        QVERIFY(files.value(diagnostics->paths().fenceLog).contains("IMECOMMIT-RECEIVED len=5 widthClass=other"));
        // The held "j" appears only as the class "printable".
        QVERIFY(files.value(diagnostics->paths().fenceLog).contains("HOLD key=printable"));
        QCOMPARE(files.contains(diagnostics->paths().applyTapLog), traceArmed);
        if (traceArmed)
            QVERIFY(files.value(diagnostics->paths().applyTapLog).contains("INPUT_SEND"));
        // Pairs such as "7X" catch a log that holds just part of the secret. Single letters are
        // searched with a space or equals sign around them, since a bare "x" or "k" would match
        // ordinary log words.
        const QList<QByteArray> typed = {"Qz7Xw", "Qz", "7X", "Xw", "pasted", "S3cret", "秘密", "言葉", "\x1bx",
                                         " x ", "=x ", "=k ", "=j "};
        for (auto it = files.begin(); it != files.end(); ++it) {
            for (const QByteArray &fragment : typed)
                QVERIFY2(!it.value().contains(fragment), qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(fragment)));
        }
    }

    void logFilesAreCapped()
    {
        auto diagnostics = TerminalInputDiagnostics::underHome(m_home, true);
        const QString line(3000, QLatin1Char('.'));
        // 1000 lines of 3000 characters are about 3,000,000 bytes: more than one file of 2 MiB
        // (2,097,152) may hold, less than two. So the log has to roll over, and the older file
        // must exist.
        for (int i = 0; i < 1000; ++i)
            diagnostics->fence(line);
        diagnostics->flush();
        const QString older = m_home + QStringLiteral("/logs/fence-diag.1.log");
        QVERIFY(QFileInfo::exists(older));
        // The 4096 bytes on top leave room for a last line of 3000 characters that crosses the
        // limit.
        QVERIFY(QFileInfo(diagnostics->paths().fenceLog).size() <= 2 * 1024 * 1024 + 4096);
        QVERIFY(QFileInfo(older).size() <= 2 * 1024 * 1024 + 4096);
    }
};

// The .moc include below must stay: the Q_OBJECT class is defined in a .cpp file, and its
// meta-object code is compiled in from there.
VORLIX_TEST_MAIN_GUI(TerminalInputPathTest)
#include "TerminalInputPathTest.moc"
