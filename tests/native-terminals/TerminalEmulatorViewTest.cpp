/*
 * Drives a terminal view with child output, key, mouse and wheel events, then reads back its text,
 * grid, signals and the bytes it writes to the child. StartedView supplies the in-memory
 * pseudo-terminal: feed() plays the child's output, written() holds what the view sent, and
 * finish() ends the process. Cases that use the mouse go through ShownView, whose show() must
 * succeed before events are sent to its window. Wheel routing runs against RecordedTmux, which
 * answers the router's commands and keeps them for comparison. One burst row leaves the fake aside
 * and runs cat on a real pseudo-terminal, so it has to wait for signals.
 */
#include <NativeTerminals/EmulatorError.h>
#include <NativeTerminals/EmulatorWheelRouter.h>
#include <NativeTerminals/ScrollingEmulatorView.h>
#include <Platform/InMemoryPseudoTerminal.h>

#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutex>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// A view on the in-memory pseudo-terminal, started with a dummy program.
struct StartedView {
    std::unique_ptr<ScrollingEmulatorView> view = std::make_unique<ScrollingEmulatorView>();
    // Not owned: the constructor hands the pseudo-terminal to the view, so this pointer is good
    // only while the view keeps it.
    InMemoryPseudoTerminal *terminal = nullptr;

    StartedView()
    {
        auto pty = std::make_unique<InMemoryPseudoTerminal>();
        // The raw pointer is taken before the move, because pty is null afterwards.
        terminal = pty.get();
        view->setTerminal(std::move(pty));
        // The size comes before the start so that the launch request carries the grid for 640 by
        // 400; outputTitleAndExit compares the two.
        view->setSize(QSizeF(640, 400));
        view->startProcess(QStringLiteral("/bin/true"), {QStringLiteral("-x")}, {QStringLiteral("TERM=xterm-256color")});
    }
};

// A started view in a window of its own (the window goes last).
struct ShownView {
    QQuickWindow window;
    // Members are destroyed in reverse order, so declaring this below the window removes the view
    // item before the window it sits in.
    StartedView started;
    // Initialised from started, so it has to stay declared below it.
    ScrollingEmulatorView *view = started.view.get();

    bool show()
    {
        // The window is larger than the 640 by 400 view, and the view sits at the origin of the
        // content item. Window coordinates can therefore be used as view coordinates in the tests.
        window.resize(700, 460);
        view->setParentItem(window.contentItem());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// Every tmux command the router runs, with canned replies for a pane whose
// program asked for SGR mouse reports and a client of pid 500.
struct RecordedTmux {
    // Guards commands while the router may be calling the runner. wheelRouting reads the list
    // without the lock, but only after waitUntilIdle().
    QMutex mutex;
    QList<QStringList> commands;
    EmulatorWheelRouter::Run run()
    {
        // The function captures this, so the recorder must outlive the calls the router makes
        // through it.
        return [this](const QStringList &args) -> QString {
            QMutexLocker lock(&mutex);
            commands.append(args);
            // value(0) gives an empty string for an empty argument list, where at(0) would assert.
            // Commands that match neither reply below are still recorded and get an empty answer.
            if (args.value(0) == QStringLiteral("display-message"))
                return QStringLiteral("0 1 1 0 0 200 60 0 0");
            if (args.value(0) == QStringLiteral("list-clients"))
                return QStringLiteral("500 vorlix-view-1-1 @4 0 0");
            return {};
        };
    }
    // The text of the last command's mouse report ("" when it sent none).
    QString lastReport()
    {
        QMutexLocker lock(&mutex);
        // A last command without -H is no hex-coded report and comes back as its arguments joined
        // by spaces. That lets wheelRouting compare a scroll-up command as plain text.
        if (commands.isEmpty() || !commands.last().contains(QStringLiteral("-H")))
            return commands.isEmpty() ? QString() : commands.last().join(u' ');
        QByteArray bytes;
        // The first four arguments are the command up to the hex bytes; each later one is a byte
        // in hex, so 1b, 5b, 3c decode to ESC, [ and <.
        for (const QString &hex : commands.last().mid(4))
            bytes += QByteArray::fromHex(hex.toLatin1());
        // Removing the introducer everywhere, not just at the start, leaves several reports as one
        // readable run such as <64;5;7M<64;5;7M.
        return QString::fromLatin1(bytes.replace("\x1b[", ""));
    }
    void clear()
    {
        // Emptying the list lets a later isEmpty() check prove that a wheel event ran no command
        // at all.
        QMutexLocker lock(&mutex);
        commands.clear();
    }
};

} // namespace

// Each slot builds its own view, so the cases do not lean on one another. The application
// clipboard filled by selectionAndCopy is shared, which is why pastesAreGuarded brings its own
// clipboard source.
class TerminalEmulatorViewTest : public QObject {
    Q_OBJECT

private slots:
    void outputTitleAndExit()
    {
        StartedView started;
        ScrollingEmulatorView &view = *started.view;
        QCOMPARE(started.terminal->launch().program, QStringLiteral("/bin/true"));
        QCOMPARE(started.terminal->launch().columns, view.columns());
        QCOMPARE(started.terminal->launch().rows, view.rows());
        QVERIFY(view.isRunning());

        // The colour sequences style the cells but must not show up in the text, and the blank
        // rows below do not appear in it either.
        started.terminal->feed("hello\r\n\x1b[1;31mred\x1b[0m text");
        QCOMPARE(view.screenText(), QStringLiteral("hello\nred text"));

        // The spy has to exist before the output is fed, since the signals are counted without
        // running an event loop.
        QSignalSpy titles(&view, &TerminalEmulatorView::titleChanged);
        // Both title forms are covered: OSC 2 ended by BEL, and OSC 0 ended by ESC and a
        // backslash.
        started.terminal->feed("\x1b]2;build ok\x07");
        started.terminal->feed("\x1b]0;second\x1b\\");
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("build ok"));
        QCOMPARE(view.title(), QStringLiteral("second"));

        QSignalSpy exits(&view, &TerminalEmulatorView::processExited);
        // The exit code given here must arrive unchanged as the signal's first argument, and the
        // view must already count as not running when finish() returns.
        started.terminal->finish(3);
        QCOMPARE(exits.size(), 1);
        QCOMPARE(exits.at(0).at(0).toInt(), 3);
        QCOMPARE(exits.at(0).at(1).toBool(), true);
        QVERIFY(!view.isRunning());
    }

    // The grid follows the item's size and the child is told.
    void resizeReachesTheChild()
    {
        StartedView started;
        ScrollingEmulatorView &view = *started.view;
        const QSizeF cell = view.cellSize();
        // The scroller's strip is set aside even while no scroller shows, so 50 columns need 50
        // cell widths plus scrollerWidth.
        view.setSize(QSizeF(cell.width() * 50 + TerminalEmulatorView::scrollerWidth, cell.height() * 12));
        QCOMPARE(view.columns(), 50);
        QCOMPARE(view.rows(), 12);
        QCOMPARE(started.terminal->sizes().last(), QSize(50, 12));
        // Nothing has scrolled off yet, so the optimal width leaves the scroller out; scrollback()
        // checks the other case.
        QCOMPARE(view.optimalSize(), QSizeF(cell.width() * 50, cell.height() * 12));
    }

    // Lines scrolled off the top are kept; the scroller shows and takes its width.
    void scrollback()
    {
        StartedView started;
        ScrollingEmulatorView &view = *started.view;
        QByteArray lines;
        // Every line ends in a line feed, so the cursor rests on one more, empty line. With 20
        // rows that makes 25 lines plus the cursor's line, and 26 - 20 = 6 lines go to the
        // scrollback.
        for (int i = 0; i < view.rows() + 5; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        started.terminal->feed(lines);
        QCOMPARE(view.scrollbackLines(), 6);
        QVERIFY(view.scrollerVisible());
        QCOMPARE(view.optimalSize().width(), view.columns() * view.cellSize().width() + TerminalEmulatorView::scrollerWidth);
        // An offset beyond the scrollback is cut to the number of lines kept, here from 100 to 6.
        view.setScrollOffset(100);
        QCOMPARE(view.scrollOffset(), 6);
        // Typing returns to the live screen.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&view, &key);
        QCOMPARE(view.scrollOffset(), 0);
    }

    void keys_data()
    {
        // Qt Test runs keys() once per row. The text column is what the key event carries, and
        // bytes is what the child must receive, which is not always the same.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << "a" << QByteArray("a");
        QTest::newRow("capital") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << QByteArray("A");
        // Text leaves the view as UTF-8, so this one character becomes two bytes.
        QTest::newRow("non-ascii") << int(Qt::Key_Eacute) << int(Qt::NoModifier) << "é" << QByteArray("\xc3\xa9");
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "\r" << QByteArray("\r");
        QTest::newRow("ctrl-c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
        QTest::newRow("ctrl-d") << int(Qt::Key_D) << int(Qt::ControlModifier) << "\x04" << QByteArray("\x04");
        // Alt is sent as an escape byte in front of the key's own text.
        QTest::newRow("alt-x") << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QByteArray("\x1bx");
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << "" << QByteArray("\x1b[A");
        // With a modifier the arrow takes the long form, whose last parameter is 1 plus the
        // modifier bits: 1 + 4 for Ctrl gives 5.
        QTest::newRow("ctrl-up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "" << QByteArray("\x1b[1;5A");
        QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "\t" << QByteArray("\t");
        // Qt reports Shift+Tab as its own key, Key_Backtab, so it needs a mapping apart from Tab.
        QTest::newRow("shift-tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << QByteArray("\x1b[Z");
        // The event's text is 0x08 but the child must get 0x7f, so the text cannot simply be
        // passed on.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "\x08" << QByteArray("\x7f");
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "\x1b" << QByteArray("\x1b");
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "" << QByteArray("\x1b[3~");
        QTest::newRow("f1") << int(Qt::Key_F1) << int(Qt::NoModifier) << "" << QByteArray("\x1bOP");
        // A modifier pressed alone has no text and must write nothing.
        QTest::newRow("bare shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << QByteArray();
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        StartedView started;
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        // sendEvent() delivers at once, so the bytes can be compared on the next line. The view is
        // fresh, so they can only stem from this key.
        QCoreApplication::sendEvent(started.view.get(), &event);
        QCOMPARE(started.terminal->written(), bytes);
    }

    // Dragging selects cells across lines; Ctrl+Shift+C copies; typing clears it.
    void selectionAndCopy()
    {
        ShownView shown;
        QVERIFY(shown.show());
        QQuickWindow &window = shown.window;
        StartedView &started = shown.started;
        ScrollingEmulatorView *view = shown.view;
        started.terminal->feed("hello world\r\nsecond line");

        const QSizeF cell = view->cellSize();
        // Aims at the middle of a cell, so that cutting the position to whole pixels cannot land
        // in the neighbouring cell.
        auto at = [&cell](int column, int row) {
            return QPoint(int(cell.width() * (column + 0.5)), int(cell.height() * (row + 0.5)));
        };
        // The selection includes the cells at both ends: from the w in column 6 of the first row
        // to the line's end, then columns 0 to 4 of the second row, which read "secon".
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at(6, 0));
        QTest::mouseMove(&window, at(2, 1));
        QTest::mouseMove(&window, at(4, 1));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at(4, 1));
        QVERIFY(view->hasSelection());
        QCOMPARE(view->selectedText(), QStringLiteral("world\nsecon"));

        // Shift sets this apart from plain Ctrl+C, which goes to the child as 0x03. Neither the
        // drag nor the copy may write anything, as the empty written() below confirms.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QString());
        QCoreApplication::sendEvent(view, &copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("world\nsecon"));
        QVERIFY(started.terminal->written().isEmpty());

        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(view, &key);
        QVERIFY(!view->hasSelection());

        // A click without a drag selects nothing.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at(1, 1));
        QVERIFY(!view->hasSelection());
    }

    // An 8 MB burst of text without a line break (libvterm decodes each
    // write's text on the stack): the view takes it whole, in one delivery
    // or as a real pseudo-terminal hands it over, and shows what follows.
    void aMultiMegabyteBurstIsTaken_data()
    {
        QTest::addColumn<bool>("realTerminal");
        QTest::newRow("in one delivery") << false;
        QTest::newRow("through a real pseudo-terminal") << true;
    }
    void aMultiMegabyteBurstIsTaken()
    {
        QFETCH(bool, realTerminal);
        // The 8,388,608 letters wrap over and over without a line feed, so finding the closing
        // line proves that the view got through the whole burst.
        const QByteArray burst = QByteArray(8 * 1024 * 1024, 'x') + "\r\nend of burst\r\n";
        if (!realTerminal) {
            StartedView started;
            started.terminal->feed(burst);
            QVERIFY(started.view->screenText().contains(QStringLiteral("end of burst")));
            return;
        }
        const QString path = TempHome::current()->path(QStringLiteral("burst.txt"));
        {
            // The inner scope closes the file, which flushes it before cat opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(burst), burst.size());
        }
        // No setTerminal() call here, so the view starts cat on a real pseudo-terminal.
        ScrollingEmulatorView view;
        view.setSize(QSizeF(640, 400));
        // Created before the start, so that a quick exit cannot be missed.
        QSignalSpy exits(&view, &TerminalEmulatorView::processExited);
        QString error;
        QVERIFY2(view.startProcess(QStandardPaths::findExecutable(QStringLiteral("cat")), {path},
                                   {QStringLiteral("TERM=xterm-256color")}, &error),
                 qPrintable(error));
        QVERIFY(exits.wait(60000));
        // The text is polled, so the case does not rely on the exit being reported after the last
        // output has been shown.
        QTRY_VERIFY(view.screenText().contains(QStringLiteral("end of burst")));
    }

    // Ctrl+Shift+V (the clipboard) and a middle click (the primary
    // selection) paste alike: bracketed when the child asked for it, with
    // nothing inside able to end the bracket early.
    void pastesAreGuarded_data()
    {
        QTest::addColumn<bool>("middleClick");
        QTest::addColumn<QByteArray>("modes");
        QTest::addColumn<QByteArray>("sent");
        // The pasted text holds an end marker of its own. Its escape bytes are dropped and the
        // rest stays as plain characters, so the only working end marker is the one the view adds.
        const QByteArray guarded("\x1b[200~echo one[201~[2Jtwo\n\x1b[201~");
        QTest::newRow("Ctrl+Shift+V, bracketed") << false << QByteArray("\x1b[?2004h") << guarded;
        QTest::newRow("middle click, bracketed") << true << QByteArray("\x1b[?2004h") << guarded;
        QTest::newRow("middle click, bracketing turned off again")
            << true << QByteArray("\x1b[?2004h\x1b[?2004l") << QByteArray("echo one\x1b[201~\x1b[2Jtwo\n");
    }
    void pastesAreGuarded()
    {
        QFETCH(bool, middleClick);
        QFETCH(QByteArray, modes);
        QFETCH(QByteArray, sent);
        ShownView shown;
        QVERIFY(shown.show());
        QMimeData clipboard;
        clipboard.setText(QStringLiteral("echo one\x1b[201~\x1b[2Jtwo\n"));
        QMimeData selection;
        selection.setText(clipboard.text());
        // The view asks this function for its paste data, so the case neither reads nor changes
        // the system's clipboard.
        shown.view->setClipboardSource([&](QClipboard::Mode mode) {
            return mode == QClipboard::Selection ? &selection : &clipboard;
        });
        shown.started.terminal->feed(modes);
        // Drops whatever was written up to here, so that the comparison sees the paste alone.
        shown.started.terminal->clearWritten();
        if (middleClick) {
            QTest::mouseClick(&shown.window, Qt::MiddleButton, Qt::NoModifier, QPoint(40, 40));
        } else {
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QString());
            QCoreApplication::sendEvent(shown.view, &paste);
        }
        QCOMPARE(shown.started.terminal->written(), sent);
    }

    // Wheel over the panel's view goes to the pane through the router;
    // Meta-wheel and the scroller reach the view; rows count downwards.
    void wheelRouting()
    {
        ShownView shown;
        QVERIFY(shown.show());
        QQuickWindow &window = shown.window;
        StartedView &started = shown.started;
        ScrollingEmulatorView *view = shown.view;

        RecordedTmux tmux;
        // Client 500, the session name and window @4 match the canned list-clients reply in
        // RecordedTmux; change them together.
        auto router = std::make_shared<EmulatorWheelRouter>(QStringLiteral("%5"), 500, QStringLiteral("vorlix-view-1-1"),
                                                            QStringLiteral("@4"), tmux.run());
        view->setWheelRouter(router);
        const QSizeF cell = view->cellSize();
        ulong time = 1000;
        auto wheel = [&](QPointF at, int notches, Qt::KeyboardModifiers modifiers) {
            // Successive events are stamped a second apart, so they do not look like one fast
            // spin.
            time += 1000;
            // Qt counts 120 units of angle per wheel notch, and positive values scroll up. The
            // event goes to the window, so the item under the position is found by normal
            // delivery.
            QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            event.setTimestamp(time);
            QCoreApplication::sendEvent(&window, &event);
            // The router's commands must have finished before the recorder is read.
            router->waitUntilIdle();
        };
        const QPointF cellAt(cell.width() * 4 + 1, cell.height() * 6 + 1);  // column 4, row 6

        wheel(cellAt, 1, Qt::NoModifier);
        // One notch sends three reports. Button 64 is wheel up, and SGR positions count from 1, so
        // column 4, row 6 is reported as 5;7.
        QCOMPARE(tmux.lastReport(), QStringLiteral("<64;5;7M<64;5;7M<64;5;7M"));
        wheel(cellAt, -1, Qt::ControlModifier);
        // Wheel down is 65 and Ctrl adds 16, which gives 81.
        QCOMPARE(tmux.lastReport(), QStringLiteral("<81;5;7M<81;5;7M<81;5;7M"));
        wheel(cellAt, 1, Qt::ShiftModifier);
        // With Shift the router scrolls tmux's copy mode by three lines instead of sending mouse
        // reports to the program.
        QCOMPARE(tmux.lastReport(), QStringLiteral("send-keys -t %5 -X -N 3 scroll-up"));

        tmux.clear();
        wheel(cellAt, 1, Qt::MetaModifier);
        QVERIFY(tmux.commands.isEmpty());

        // Over the visible scroller the view scrolls itself.
        QByteArray lines;
        // Rows + 10 lines and the cursor's empty line leave 11 lines of scrollback, enough for the
        // two scrolls of three lines below.
        for (int i = 0; i < view->rows() + 10; ++i)
            lines += "line\r\n";
        started.terminal->feed(lines);
        QVERIFY(view->scrollerVisible());
        // Two pixels from the right edge lies within the scroller's strip.
        wheel(QPointF(view->width() - 2, 10), 1, Qt::NoModifier);
        QVERIFY(tmux.commands.isEmpty());
        QCOMPARE(view->scrollOffset(), 3);

        // Once closed, the view takes the wheel for itself again.
        view->closeWheelRouting();
        QVERIFY(!view->wheelRouter());
        // The test's own shared pointer keeps the router alive after the view has let go of it, so
        // its state can still be asked.
        QVERIFY(router->isClosed());
        // The same cell ran tmux commands at the start; now the offset moves on by three lines,
        // from 3 to 6.
        wheel(cellAt, 1, Qt::NoModifier);
        QVERIFY(tmux.commands.isEmpty());
        QCOMPARE(view->scrollOffset(), 6);
    }
};

// The test class is defined in a .cpp file, so its meta-object code has to be included here;
// without it Qt Test cannot find the slots.
VORLIX_TEST_MAIN_GUI(TerminalEmulatorViewTest)
#include "TerminalEmulatorViewTest.moc"
