/*
 * Checks what the key logger writes and where it goes. The first two tests call its static
 * formatters directly: keys that type text are redacted, while named keys such as Return or F5
 * keep their names. The last one installs the logger, sends a real key event with stderr turned
 * into a pipe, and compares what reached the pipe with the diagnostic file.
 */
#include "support/TestMain.h"

#include <Foundation/ZavDiagFile.h>
#include <Shell/KeyDownLogger.h>

#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

class KeyDownLoggerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyNames_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << "redacted";
        // Ctrl+K delivers the control character 0x0b (K is the 11th letter), which is not
        // printable, yet the letter must still be hidden.
        QTest::newRow("shortcut letter") << int(Qt::Key_K) << "\x0b" << "redacted";
        QTest::newRow("digit") << int(Qt::Key_7) << "7" << "redacted";
        QTest::newRow("space") << int(Qt::Key_Space) << " " << "redacted";
        QTest::newRow("non-latin") << int(0x4e2d) << QString::fromUtf8("\u4e2d") << "redacted";
        // Key code 0 alone gives "?", as in the last row; with text attached it is redacted
        // instead.
        QTest::newRow("unknown with text") << 0 << QString::fromUtf8("\u00e9") << "redacted";
        QTest::newRow("return") << int(Qt::Key_Return) << "\r" << "Return";
        QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << "Esc";
        QTest::newRow("function key") << int(Qt::Key_F5) << "" << "F5";
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << "Left";
        QTest::newRow("nothing") << 0 << "" << "?";
    }
    void keyNames()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(KeyDownLogger::keyName(key, text), name);
    }

    void lineFields()
    {
        const QString line = KeyDownLogger::line(Qt::Key_S, "s", Qt::ControlModifier | Qt::ShiftModifier, true,
                                                 "QQuickWindow", "");
        // Control (0x04000000) and Shift (0x02000000) combine to 0x06000000, so mods prints as
        // 100663296. The empty last argument prints as nil.
        QCOMPARE(line, QStringLiteral("APP-LEVEL keyDown key=redacted zav=true active=true front=nil mods=%1 "
                                      "window=QQuickWindow firstResponder=nil")
                           .arg(unsigned((Qt::ControlModifier | Qt::ShiftModifier).toInt())));
        QVERIFY(!line.contains(QLatin1String("key=s")));
    }

    // A key press is a line of the diagnostic file, not of the terminal the
    // app runs in (./run would print one per key).
    void keyPressesStayOutOfTheTerminal()
    {
        int pipe[2];
        // One thread both fills and reads the pipe, so a blocking end could hang the test when the
        // pipe is full or empty.
        QVERIFY(::pipe2(pipe, O_NONBLOCK) == 0);
        const int saved = ::dup(STDERR_FILENO);
        QVERIFY(saved >= 0 && ::dup2(pipe[1], STDERR_FILENO) >= 0);
        KeyDownLogger::install();
        QWindow window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        // sendEvent delivers before it returns, so the key is handled while stderr is still the
        // pipe.
        QCoreApplication::sendEvent(&window, &press);
        // This line is expected in the pipe. It proves the capture works; otherwise the missing
        // key line would prove nothing.
        ZavDiagFile::logNow(QStringLiteral("after the key"));
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(pipe[1]);
        QByteArray echoed(1 << 16, '\0');
        const ssize_t read = ::read(pipe[0], echoed.data(), echoed.size());
        ::close(pipe[0]);
        // A failed read returns -1, which becomes length 0; otherwise the buffer is cut from 65536
        // bytes to what was read.
        echoed.resize(std::max<ssize_t>(read, 0));
        QVERIFY2(echoed.contains("after the key"), echoed.constData());
        QVERIFY2(!echoed.contains("APP-LEVEL keyDown"), echoed.constData());
        QFile file(ZavDiagFile::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("APP-LEVEL keyDown key=F5"));
    }
};

VORLIX_TEST_MAIN_GUI(KeyDownLoggerTest)
#include "KeyDownLoggerTest.moc"
