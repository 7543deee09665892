/*
 * Checks how transcript lines reach a text document and what happens to them while the reader has
 * scrolled up. Lines sent to a canvas pinned to the bottom appear in the document some time later,
 * hence the waits; while it is unpinned they are held back until jumpToLive() or a viewport report
 * at the bottom. The pause buffer and the pin and rule-line decisions are also tested alone,
 * without a document. The canvas cases run on a real TextEdit through CanvasOnTextView, and
 * several check that the recorded line lengths still add up to the document's length.
 */
#include <NativeTerminals/TerminalCanvasColors.h>
#include <NativeTerminals/TranscriptCanvas.h>
#include <NativeTerminals/TranscriptCanvasRules.h>
#include <NativeTerminals/TranscriptPauseBuffer.h>
#include <Platform/InMemoryUrlOpener.h>

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

// Builds count lines numbered upwards from the given start: numbered("b", 1, 1) is just "b1". A
// count of 0 gives an empty list.
QStringList numbered(const QString &prefix, int from, int count)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}

// A canvas bound to the document of a real (windowless) text view.
struct CanvasOnTextView {
    // The order matters on destruction, which runs backwards: first the canvas, then the text view
    // whose document it uses, and last the engine.
    QQmlEngine engine;
    std::unique_ptr<QObject> textEdit;
    TranscriptCanvas canvas;

    CanvasOnTextView()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit { readOnly: true; textFormat: TextEdit.PlainText }", QUrl());
        textEdit.reset(component.create());
        // create() returns null when the QML cannot be loaded, for instance without the QtQuick
        // module.
        Q_ASSERT(textEdit);
        canvas.setDocument(textEdit->property("textDocument").value<QQuickTextDocument *>());
    }
    QTextDocument *doc() const { return canvas.document()->textDocument(); }
    // The lines shown, without the empty block after the last line feed.
    QStringList shown() const
    {
        // Each line ends in a line feed, so "a\nb\n" splits into a, b and an empty string. An
        // empty document splits into one empty string, and the result is an empty list.
        QStringList lines = doc()->toPlainText().split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
    bool settle(int expectedLines)
    {
        // Runs the event loop for up to five seconds until the count fits. It returns at once if
        // the count already fits, so it only proves an update that changes the number of lines.
        return TestWait::until([&] { return canvas.lineCount() == expectedLines; }, 5000);
    }
    // The bottom would be at 10000 - 100 = 9900, so a position of 0 is far beyond the pin
    // threshold.
    void unpin() { canvas.viewportChanged(10000, 0, 100); }
};

// Used to compare the per-line lengths with storageLength(); a difference would mean that the line
// model and the document have drifted apart.
qsizetype sum(const QList<qsizetype> &values)
{
    qsizetype total = 0;
    for (const qsizetype v : values)
        total += v;
    return total;
}

} // namespace

// The transcript canvas: pausing never loses output, trims keep the text in
// step with the model, and the text is shown as text with its colours.
class TranscriptCanvasTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pausedBacklogIsCappedButCounted()
    {
        TranscriptPauseBuffer paused;
        // 700 lines arrive and the newest 500 are kept, so the backlog starts at l200, while the
        // counter still tells the reader about all 700.
        paused.append(numbered("l", 0, 700), 0, 10);
        QCOMPARE(paused.newLineCount(), qsizetype(700));
        QCOMPARE(paused.backlog(), numbered("l", 200, 500));
    }

    void resumeAppliesTheModelsState_data()
    {
        // displayed is the number of lines on screen during the pause, and trim is how many of
        // those the resume must take off the top.
        QTest::addColumn<int>("displayed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("trim");
        using K = TranscriptPauseBuffer::Resume::Kind;
        // Steps: "a<first>,<count>,<trim>" appends numbered lines, "r<first>,<count>" replaces.
        QTest::newRow("nothing came") << 5 << QStringList{} << int(K::ScrollOnly) << QStringList{} << 0;
        // The trims 2 and 1 add up to 3, which the five shown lines can cover, so the backlog
        // stays whole.
        QTest::newRow("appends with trims")
            << 5 << QStringList{"a0,3,2", "a3,2,1"} << int(K::Append) << numbered("n", 0, 5) << 3;
        QTest::newRow("trim beyond what is shown takes backlog lines")
            << 4 << QStringList{"a0,5,6"} << int(K::Append) << numbered("n", 2, 3) << 4;
        QTest::newRow("replace drops the backlog")
            << 5 << QStringList{"a0,3,0", "r100,4"} << int(K::Replace) << numbered("n", 100, 4) << 0;
        QTest::newRow("lines after a replacement are kept")
            << 5 << QStringList{"r100,4", "a0,3,0"} << int(K::Replace) << (numbered("n", 100, 4) + numbered("n", 0, 3))
            << 0;
        // Three lines are trimmed from n100 to n103, leaving n103 before the appended ones. The
        // reported trim is 0, because a replacement discards the shown text anyway.
        QTest::newRow("trims after a replacement cut the replacement")
            << 5 << QStringList{"r100,4", "a0,3,2", "a3,1,1"} << int(K::Replace)
            << (numbered("n", 103, 1) + numbered("n", 0, 4)) << 0;
        // The trim of 3 uses up n100 and n101 and then takes n0 from the later lines.
        QTest::newRow("trims beyond the replacement cut the later lines")
            << 5 << QStringList{"r100,2", "a0,4,3"} << int(K::Replace) << numbered("n", 1, 3) << 0;
    }
    void resumeAppliesTheModelsState()
    {
        QFETCH(int, displayed);
        QFETCH(QStringList, steps);
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        QFETCH(int, trim);
        TranscriptPauseBuffer paused;
        for (const QString &step : steps) {
            // Cuts off the verb letter and splits the numbers, so "a0,3,2" gives first 0, count 3
            // and trim 2.
            const QStringList f = step.mid(1).split(QLatin1Char(','));
            if (step.startsWith(QLatin1Char('a')))
                paused.append(numbered("n", f[0].toInt(), f[1].toInt()), f[2].toInt(), displayed);
            else
                paused.replace(numbered("n", f[0].toInt(), f[1].toInt()));
        }
        const TranscriptPauseBuffer::Resume resume = paused.takeForResume();
        QCOMPARE(int(resume.kind), kind);
        QCOMPARE(resume.lines, lines);
        QCOMPARE(int(resume.trimmedFromHead), trim);
        // Taking empties the buffer, so a second take has nothing left but a scroll.
        QCOMPARE(paused.takeForResume().kind, TranscriptPauseBuffer::Resume::Kind::ScrollOnly);
    }

    void pinThreshold_data()
    {
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("contentY");
        QTest::addColumn<bool>("atBottom");
        // 1000 high content in a 200 high view: the bottom is at 800.
        QTest::newRow("13pt, 39 up") << 13.0 << 761.0 << true;
        // The distance is 1000 - 200 - 760 = 40, one step past the limit for this font size. The
        // rows below show that the limit is lower for small type.
        QTest::newRow("13pt, 40 up") << 13.0 << 760.0 << false;
        QTest::newRow("6pt, 24 up") << 6.0 << 776.0 << true;
        QTest::newRow("6pt, 25 up") << 6.0 << 775.0 << false;
    }
    void pinThreshold()
    {
        QFETCH(double, fontSize);
        QFETCH(double, contentY);
        QFETCH(bool, atBottom);
        // The rule is checked directly and then through a canvas, so that the two cannot disagree.
        QCOMPARE(TranscriptCanvasRules::isAtBottom(1000, contentY, 200, fontSize), atBottom);
        TranscriptCanvas canvas;
        canvas.setFontSize(fontSize);
        QSignalSpy pins(&canvas, &TranscriptCanvas::pinnedToBottomChanged);
        canvas.viewportChanged(1000, contentY, 200);
        QCOMPARE(canvas.pinnedToBottom(), atBottom);
        // A new canvas is pinned, so staying at the bottom changes nothing and emits nothing, and
        // leaving it emits once.
        QCOMPARE(pins.size(), atBottom ? 0 : 1);
    }

    void ruleLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("rule");
        // Spaces around the line characters are allowed, but at least one such character is
        // needed: the rows with nothing or only spaces are no rules.
        QTest::newRow("light rule with spaces") << QString::fromUtf8("  ──────  ") << true;
        QTest::newRow("double and dashed") << QString::fromUtf8("═╌╍┄┅┈┉━") << true;
        QTest::newRow("rule and a letter") << QString::fromUtf8("── a ──") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces only") << QStringLiteral("   ") << false;
    }
    void ruleLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, rule);
        QCOMPARE(TranscriptCanvasRules::isRuleLine(line), rule);
    }

    void appendsTrimAndKeepTheLengthsInStep()
    {
        CanvasOnTextView view;
        view.canvas.appendLines(numbered("a", 0, 4), 0);
        QVERIFY(view.settle(4));
        // More trimmed than shown: every shown line goes, no more.
        view.canvas.appendLines(numbered("b", 0, 2), 9);
        QVERIFY(view.settle(2));
        QCOMPARE(view.shown(), numbered("b", 0, 2));
        // Must hold after every trim, including one that asked for more lines than there were.
        QCOMPARE(sum(view.canvas.lineLengths()), view.canvas.storageLength());
        // b0 is trimmed and three lines are added to b1, which makes four.
        view.canvas.appendLines(numbered("c", 0, 3), 1);
        QVERIFY(view.settle(4));
        QCOMPARE(view.shown(), numbered("b", 1, 1) + numbered("c", 0, 3));
        QCOMPARE(view.canvas.rawLines(), view.shown());
        QCOMPARE(sum(view.canvas.lineLengths()), view.canvas.storageLength());
    }

    void pausedReplacementThenAppendsReachTheText()
    {
        CanvasOnTextView view;
        view.canvas.replaceLines(numbered("old", 0, 3));
        QVERIFY(view.settle(3));
        QSignalSpy counts(&view.canvas, &TranscriptCanvas::pausedNewLineCountChanged);
        view.unpin();
        QVERIFY(!view.canvas.pinnedToBottom());
        view.canvas.appendLines(numbered("lost", 0, 2), 0);
        view.canvas.replaceLines(numbered("new", 0, 3));
        // The trim of 1 falls on the waiting replacement, so new0 is gone before it was ever
        // shown.
        view.canvas.appendLines(numbered("after", 0, 2), 1);
        // Counts all that arrived, 2 + 3 + 2, even the two lines that the replacement has since
        // made void.
        QCOMPARE(view.canvas.pausedNewLineCount(), 7);
        QCOMPARE(view.shown(), numbered("old", 0, 3));
        view.canvas.jumpToLive();
        QVERIFY(view.canvas.pinnedToBottom());
        QCOMPARE(view.canvas.pausedNewLineCount(), 0);
        QCOMPARE(counts.last().first().toInt(), 0);
        // Waits for the text itself, since it may change only after jumpToLive() has returned.
        QVERIFY(TestWait::until([&] { return view.shown().value(0) == QStringLiteral("new1"); }, 5000));
        QCOMPARE(view.shown(), numbered("new", 1, 2) + numbered("after", 0, 2));
        QCOMPARE(sum(view.canvas.lineLengths()), view.canvas.storageLength());
    }

    // Whatever re-renders the text while the user reads older output, the
    // lines held back meanwhile follow in the order they came.
    // Steps: "append <lines>", "replace <lines>", "unpin", "dark" and "font"
    // (each waiting for its re-render), "shows <n>" (waits until n lines show), "resume".
    void nothingThatArrivedIsLostOrReordered_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // The three rows that share this result differ only in when the re-render happens; the
        // order of the lines must not depend on it.
        const QStringList abc{"a0", "a1", "b0", "c0"};
        QTest::newRow("dark mode while paused")
            << QStringList{"append a0 a1", "shows 2", "unpin", "append b0", "dark", "append c0", "resume"} << abc;
        QTest::newRow("font size while paused")
            << QStringList{"append a0 a1", "shows 2", "unpin", "append b0", "font", "append c0", "resume"} << abc;
        // There is no "shows" step before "dark", so the colours change while the appended lines
        // may not be in the document yet.
        QTest::newRow("dark mode while lines are on their way")
            << QStringList{"append a0", "append a1", "dark", "unpin", "append b0", "append c0", "resume"} << abc;
        // The view is unpinned before the replacement has been waited for. "shows 2" then expects
        // r0 and r1 alone, with s0 held back.
        QTest::newRow("a replace lands as the user scrolls up")
            << QStringList{"replace r0 r1", "unpin", "append s0", "shows 2", "append s1", "resume"}
            << QStringList{"r0", "r1", "s0", "s1"};
    }
    void nothingThatArrivedIsLostOrReordered()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        CanvasOnTextView view;
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QString verb = words.first();
            // A new spy for each step, made before the action, so that the wait below neither
            // misses this step's render nor counts an earlier one.
            QSignalSpy renders(&view.canvas, &TranscriptCanvas::rendered);
            if (verb == QLatin1String("append"))
                view.canvas.appendLines(words.mid(1), 0);
            else if (verb == QLatin1String("replace"))
                view.canvas.replaceLines(words.mid(1));
            else if (verb == QLatin1String("unpin"))
                view.unpin();
            else if (verb == QLatin1String("shows"))
                QVERIFY(view.settle(words.at(1).toInt()));
            else if (verb == QLatin1String("resume"))
                view.canvas.jumpToLive();
            if (verb == QLatin1String("dark") || verb == QLatin1String("font")) {
                if (verb == QLatin1String("dark"))
                    view.canvas.setDark(true);
                else
                    view.canvas.setFontSize(16);
                QVERIFY(renders.wait(5000));
            }
        }
        // The held-back lines may arrive after the last step, so the text is awaited first and the
        // remaining state compared afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(view.shown(), shown, 5000);
        QCOMPARE(view.canvas.rawLines(), shown);
        QVERIFY(view.canvas.pinnedToBottom());
        QCOMPARE(view.canvas.pausedNewLineCount(), 0);
        QCOMPARE(sum(view.canvas.lineLengths()), view.canvas.storageLength());
    }

    void scrollingBackToTheBottomResumes()
    {
        CanvasOnTextView view;
        view.canvas.appendLines(numbered("a", 0, 2), 0);
        QVERIFY(view.settle(2));
        view.unpin();
        view.canvas.appendLines(numbered("b", 0, 2), 1);
        // Both the new lines and the trim are held back, so the two old lines still stand.
        QCOMPARE(view.canvas.lineCount(), 2);
        // 1000 - 800 - 200 = 0, exactly at the bottom, which resumes just as jumpToLive() would.
        view.canvas.viewportChanged(1000, 800, 200);
        QVERIFY(view.canvas.pinnedToBottom());
        QVERIFY(view.settle(3));
        QCOMPARE(view.shown(), QStringList({"a1", "b0", "b1"}));
    }

    void paneSwitchForgetsWhatWasHeldBack()
    {
        CanvasOnTextView view;
        view.canvas.appendLines({"x"}, 0);
        QVERIFY(view.settle(1));
        view.unpin();
        view.canvas.appendLines({"y"}, 0);
        // Leaves a find request open, so that the switch has more than held-back lines to clear.
        view.canvas.find();
        QVERIFY(view.canvas.findWasRequested());
        view.canvas.paneSwitched();
        QVERIFY(view.canvas.pinnedToBottom());
        QVERIFY(!view.canvas.findWasRequested());
        QCOMPARE(view.canvas.pausedNewLineCount(), 0);
        QSignalSpy scrolls(&view.canvas, &TranscriptCanvas::scrollToBottomRequested);
        // With the backlog forgotten, this asks for a scroll and nothing more: "y" must not turn
        // up, and "x" stays because the switch itself does not clear the text.
        view.canvas.jumpToLive();
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(view.shown(), QStringList{"x"});
    }

    void linesAreTextWithTheirOwnStyle()
    {
        CanvasOnTextView view;
        view.canvas.setDark(true);
        // Each line tests one thing: a colour left open that must not run into the next line,
        // markup that must stay literal, a web link beside an ftp one, and a rule line.
        view.canvas.appendLines({"\x1b[31mred without reset", "plain <b>not bold</b> &amp;",
                                 "see https://example.com/a and ftp://example.com/b", QString::fromUtf8("──── ────")},
                                0);
        QVERIFY(view.settle(4));
        QCOMPARE(view.shown().value(1), QStringLiteral("plain <b>not bold</b> &amp;"));
        const QTextBlock red = view.doc()->findBlockByNumber(0);
        const QTextBlock plain = view.doc()->findBlockByNumber(1);
        const QColor foreground = plain.begin().fragment().charFormat().foreground().color();
        QVERIFY(red.begin().fragment().charFormat().foreground().color() != foreground);
        QCOMPARE(foreground, TerminalCanvasColors::resolve(TerminalCanvasColors::terminalForeground, true));
        QStringList hrefs;
        const QTextBlock links = view.doc()->findBlockByNumber(2);
        // A link has a character format of its own and so forms its own fragment; walking the
        // fragments finds every anchor in the line.
        for (auto it = links.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                hrefs.append(it.fragment().charFormat().anchorHref());
        }
        QCOMPARE(hrefs, QStringList{"https://example.com/a"});
        // A rule line must not wrap, while ordinary lines such as the one with the links may.
        QVERIFY(view.doc()->findBlockByNumber(3).blockFormat().nonBreakableLines());
        QVERIFY(!links.blockFormat().nonBreakableLines());
        // Trimming the lines above leaves the rule line's own wrapping.
        view.canvas.appendLines({"tail"}, 3);
        QVERIFY(view.settle(2));
        QVERIFY(view.doc()->firstBlock().blockFormat().nonBreakableLines());
        QVERIFY(!view.doc()->findBlockByNumber(1).blockFormat().nonBreakableLines());
    }

    void fontSizeChangesRerenderOnlyPastTheTolerance()
    {
        CanvasOnTextView view;
        view.canvas.appendLines({"a", "b"}, 0);
        QVERIFY(view.settle(2));
        QSignalSpy renders(&view.canvas, &TranscriptCanvas::rendered);
        view.canvas.setFontSize(13.01);
        // Gives a queued re-render time to run; checking at once would pass even if one were on
        // its way.
        TestWait::run(50);
        QCOMPARE(renders.size(), 0);
        view.canvas.setFontSize(15);
        QVERIFY(renders.wait(5000));
        QCOMPARE(view.shown(), QStringList({"a", "b"}));
        // The font is stored in the text's character formats, so a new size takes effect only by
        // rendering again.
        QCOMPARE(view.doc()->firstBlock().begin().fragment().charFormat().font(), view.canvas.font());
    }

    // A clicked link opens in the browser only for a web address.
    void clickedLinksOpenOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://example.com/docs?q=1#top") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080/") << true;
        // URL schemes are not case-sensitive, so this one has to open like its lower-case form.
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com/") << true;
        // Three slashes leave the host empty, so the right scheme alone is not enough.
        QTest::newRow("no host") << QStringLiteral("https:///etc/passwd") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("app scheme") << QStringLiteral("vorlix://pair?code=1") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.com/x") << false;
        QTest::newRow("relative") << QStringLiteral("/docs") << false;
        QTest::newRow("empty") << QString() << false;
        // The space makes the host invalid, although the scheme is an allowed one.
        QTest::newRow("malformed") << QStringLiteral("http://exa mple.com/") << false;
    }
    void clickedLinksOpenOnlyWebAddresses()
    {
        QFETCH(QString, href);
        QFETCH(bool, opens);
        TranscriptCanvas canvas;
        // Without an opener even a good address is refused, and the caller learns it from the
        // return value.
        QVERIFY(!canvas.openLink(QStringLiteral("https://example.com/")));
        InMemoryUrlOpener browser;
        canvas.setLinkOpener(&browser);
        QCOMPARE(canvas.openLink(href), opens);
        // A refused link must not reach the opener at all, so the return value alone would not be
        // enough to check.
        QCOMPARE(browser.opened().size(), opens ? 1 : 0);
    }

    void aNewTextViewAsksForTheWholeTranscript()
    {
        CanvasOnTextView view;
        // Created after the helper has bound its own document, so that only the second binding is
        // counted.
        QSignalSpy again(&view.canvas, &TranscriptCanvas::resyncRequested);
        QQmlComponent component(&view.engine);
        component.setData("import QtQuick\nTextEdit {}", QUrl());
        std::unique_ptr<QObject> second(component.create());
        // The new document starts without the transcript, so the canvas asks for all of it,
        // exactly once.
        view.canvas.setDocument(second->property("textDocument").value<QQuickTextDocument *>());
        QCOMPARE(again.size(), 1);
    }
};

// The cases create QML text views and fonts, so they run under the GUI variant of the test main.
VORLIX_TEST_MAIN_GUI(TranscriptCanvasTest)
#include "TranscriptCanvasTest.moc"
