// The terminal page in a real offscreen web view, loaded from the app's
// resources and fed frames directly: what it shows, its input named in the
// app's language, outside text kept as data, a large stream while the view is hidden, web links, a paste the page
// never makes on its own, and a page whose web process dies.
#include "TerminalViewWindow.h"
#include "WebEngineTestMain.h"

#include "support/AsyncWait.h"
#include "support/PageConsole.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <LiveTerminal/PageScriptLiteral.h>
#include <LiveTerminal/TerminalPageStream.h>

#include <QFile>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>
#include <sys/types.h>

namespace {

// Runs test script in the page and returns its value.
QVariant runInPage(TerminalViewWindow &view, const QString &script)
{
    return AsyncWait::wait(view.host().runner()->evaluate(script, std::chrono::seconds(10)), std::chrono::seconds(11));
}

quint32 fnv1a(quint32 hash, const QByteArray &bytes)
{
    for (const char c : bytes) {
        hash ^= quint8(c);
        hash *= 0x01000193u;
    }
    return hash;
}

// Share of pixels in `area` clearly lighter than the terminal canvas.
double lightShare(const QImage &image, const QRect &area)
{
    int light = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++all;
            if (qGray(image.pixel(x, y)) > 120)
                ++light;
        }
    }
    return all ? double(light) / all : 0;
}

} // namespace

class TerminalWebViewTest : public QObject {
    Q_OBJECT

private slots:
    void loadsThePageAndShowsOutput_data()
    {
        QTest::addColumn<TerminalPageHost::Transport>("transport");
        QTest::newRow("page stream") << TerminalPageHost::Transport::Stream;
        QTest::newRow("script") << TerminalPageHost::Transport::Script;
    }
    void loadsThePageAndShowsOutput()
    {
        QFETCH(TerminalPageHost::Transport, transport);
        TerminalViewWindow view(QStringLiteral("%1"), QSize(900, 560), transport);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QCOMPARE(view.pageContext(), QStringLiteral("initial"));
        QCOMPARE(view.host().pageState(), TerminalPageHost::PageState::Loaded);
        QCOMPARE(view.evaluate(TerminalPageCall::function(QStringLiteral("__termBuild"), {}, TerminalPageCall::Form::Value))
                     .toString(),
                 TerminalPageHost::buildStamp(AppVersionInfo::version(), AppVersionInfo::build()));

        QTRY_COMPARE(view.host().usesStream(), transport == TerminalPageHost::Transport::Stream);
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.delivery().output("hello \x1b[32mworld\x1b[0m\r\n$ ", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("hello world")), 10000);
        // The text is in the page's buffer before the compositor has drawn it: wait for the frame.
        QImage image;
        QTRY_VERIFY_WITH_TIMEOUT((image = view.grab(), lightShare(image, QRect(8, 6, 40, 14)) > 0.05), 10000);  // "hello" is drawn ...
        QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-view-hello-%1.png").arg(QTest::currentDataTag()));
        QVERIFY(lightShare(image, QRect(300, 300, 200, 100)) == 0);  // ... on the transparent page
    }

    // An attach on its way takes its grid at once and keeps the screen shown
    // until its ready frame, which then draws the new pane's screen alone,
    // with its cursor, on a page fresh or used.
    void aPreparedAttachKeepsTheScreenUntilItsReady()
    {
        TerminalViewWindow view(QStringLiteral("%1"), QSize(900, 560));
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        const auto state = [&view] {
            return QJsonDocument::fromJson(
                       view.evaluate(TerminalPageCall::function(QStringLiteral("__termScreenState"))).toString().toUtf8())
                .object();
        };
        const auto grid = [&state] {
            const QJsonObject s = state();
            return QSize(s.value(QStringLiteral("cols")).toInt(), s.value(QStringLiteral("rows")).toInt());
        };
        TerminalFrameDelivery::PageSettings settings;
        settings.scrollSensitivity = 2.5;
        view.delivery().prepare(90, 30, settings);
        QTRY_COMPARE_WITH_TIMEOUT(grid(), QSize(90, 30), 10000);
        QCOMPARE(state().value(QStringLiteral("scrollSensitivity")).toDouble(), 2.5);
        view.delivery().ready(90, 30, QStringLiteral("takeover"), 1, settings, false);
        view.delivery().output("first pane\r\n$ ", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("first pane")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("cursorDrawn")).toBool(), 10000);

        view.delivery().prepare(100, 32, settings);
        QTRY_COMPARE_WITH_TIMEOUT(grid(), QSize(100, 32), 10000);
        QVERIFY2(view.screenText().contains(QLatin1String("first pane")), qPrintable(view.screenText()));
        view.delivery().ready(100, 32, QStringLiteral("takeover"), 2, settings, false);
        view.delivery().output("second\r\n$ ", 2, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("second")), 10000);
        QVERIFY2(!view.screenText().contains(QLatin1String("first pane")), qPrintable(view.screenText()));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("cursorDrawn")).toBool(), 10000);
        QCOMPARE(grid(), QSize(100, 32));
    }

    // The grid an attach asks for fits the view: a full line's last
    // character and the last row lie inside the page, as drawn.
    void theMeasuredGridFitsTheView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("716 x 600") << QSize(716, 600);
        QTest::newRow("900 x 560") << QSize(900, 560);
        QTest::newRow("613 x 333") << QSize(613, 333);
    }
    void theMeasuredGridFitsTheView()
    {
        QFETCH(QSize, size);
        TerminalViewWindow view(QStringLiteral("%1"), size);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        const QJsonObject grid = QJsonDocument::fromJson(
            view.evaluate(TerminalPageCall::measureAttachGeometry(size.width(), size.height(), 13)).toString().toUtf8()).object();
        const int cols = grid.value(QStringLiteral("cols")).toInt();
        const int rows = grid.value(QStringLiteral("rows")).toInt();
        QVERIFY2(cols > 40 && rows > 10, qPrintable(QJsonDocument(grid).toJson()));
        view.delivery().ready(cols, rows, QStringLiteral("takeover"), 1, {}, false);
        QByteArray screen;
        for (int row = 0; row < rows; ++row)
            screen += QByteArray(cols, '#') + (row + 1 < rows ? "\r\n" : "");
        view.delivery().output(screen, 1, std::nullopt);
        const QString edges = QStringLiteral(R"((function () {
            const rows = document.querySelector('.xterm-rows');
            if (!rows || rows.children.length === 0) return null;
            const first = rows.children[0];
            const walker = document.createTreeWalker(first, NodeFilter.SHOW_TEXT);
            let node = null, next;
            while ((next = walker.nextNode())) if (next.textContent.length) node = next;
            if (!node || first.textContent.length !== %1) return null;
            const range = document.createRange();
            range.setStart(node, node.textContent.length - 1);
            range.setEnd(node, node.textContent.length);
            const last = rows.children[rows.children.length - 1].getBoundingClientRect();
            return JSON.stringify({ right: range.getBoundingClientRect().right, bottom: last.bottom,
                                    width: window.innerWidth, height: window.innerHeight });
        })())").arg(cols);
        QJsonObject drawn;
        QTRY_VERIFY_WITH_TIMEOUT(
            (drawn = QJsonDocument::fromJson(runInPage(view, edges).toString().toUtf8()).object(), !drawn.isEmpty()), 10000);
        const QByteArray shown = QJsonDocument(drawn).toJson(QJsonDocument::Compact);
        QVERIFY2(drawn.value(QStringLiteral("right")).toDouble() <= drawn.value(QStringLiteral("width")).toDouble(), shown);
        QVERIFY2(drawn.value(QStringLiteral("bottom")).toDouble() <= drawn.value(QStringLiteral("height")).toDouble(), shown);
        QCOMPARE(drawn.value(QStringLiteral("width")).toDouble(), double(size.width()));
    }

    // A view resized and back while the terminal is still busy with what
    // came before (its resize waits behind that): the pane is asked for the
    // grid of each size in turn, the last one last, and the terminal ends at
    // the grid its view fits.
    void aViewResizedAndBackWhileTheTerminalIsBusyEndsAtItsGrid()
    {
        const QSize size(900, 560);
        TerminalViewWindow view(QStringLiteral("%1"), size);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QQuickItem *root = view.window().contentItem()->childItems().value(0);
        QVERIFY(root);
        const auto fits = [&](QSize at) {
            const QJsonObject grid = QJsonDocument::fromJson(
                view.evaluate(TerminalPageCall::measureAttachGeometry(at.width(), at.height(), 13)).toString().toUtf8()).object();
            return QSize(grid.value(QStringLiteral("cols")).toInt(), grid.value(QStringLiteral("rows")).toInt());
        };
        const auto grid = [&] {
            const QJsonObject s = QJsonDocument::fromJson(
                view.evaluate(TerminalPageCall::function(QStringLiteral("__termScreenState"))).toString().toUtf8()).object();
            return QSize(s.value(QStringLiteral("cols")).toInt(), s.value(QStringLiteral("rows")).toInt());
        };
        const QSize wide = fits(size);
        const QSize narrow = fits(QSize(640, 400));
        QVERIFY(wide != narrow && wide.width() > 40);
        QList<QSize> asked;
        connect(view.host().bridge(), &TerminalPageBridge::viewportResized, this,
                [&asked](int cols, int rows) { asked << QSize(cols, rows); });
        view.delivery().ready(wide.width(), wide.height(), QStringLiteral("takeover"), 1, {}, false);
        view.host().setAttached(true);
        QTRY_COMPARE_WITH_TIMEOUT(grid(), wide, 10000);

        // The terminal holds what arrives; the view narrows, then widens again.
        view.evaluate(TerminalPageCall::function(QStringLiteral("__termHoldFeed"), {QStringLiteral("true")}));
        view.delivery().output("busy\r\n", 1, std::nullopt);
        root->setSize(QSizeF(640, 400));
        QTRY_COMPARE_WITH_TIMEOUT(asked.value(asked.size() - 1), narrow, 10000);
        root->setSize(QSizeF(size));
        QTRY_COMPARE_WITH_TIMEOUT(asked.value(asked.size() - 1), wide, 10000);
        view.evaluate(TerminalPageCall::function(QStringLiteral("__termHoldFeed"), {QStringLiteral("false")}));
        QTRY_COMPARE_WITH_TIMEOUT(grid(), wide, 10000);
        QVERIFY(view.screenText().contains(QLatin1String("busy")));
    }

    // An attach that brings another grid than the view fits (asked for at
    // another size): once it is in, the page fits the view's grid and asks
    // the pane for it.
    void anAttachAtAnotherGridIsFittedToTheView()
    {
        const QSize size(900, 560);
        TerminalViewWindow view(QStringLiteral("%1"), size);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        const QJsonObject fit = QJsonDocument::fromJson(
            view.evaluate(TerminalPageCall::measureAttachGeometry(size.width(), size.height(), 13)).toString().toUtf8()).object();
        const QSize fits(fit.value(QStringLiteral("cols")).toInt(), fit.value(QStringLiteral("rows")).toInt());
        QVERIFY(fits.width() > 80 && fits.height() > 24);
        QList<QSize> asked;
        connect(view.host().bridge(), &TerminalPageBridge::viewportResized, this,
                [&asked](int cols, int rows) { asked << QSize(cols, rows); });
        view.host().setAttached(true);
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.host().refitAfterAttach();
        QTRY_COMPARE_WITH_TIMEOUT(asked, QList<QSize>{fits}, 10000);
        const QJsonObject screen = QJsonDocument::fromJson(
            view.evaluate(TerminalPageCall::function(QStringLiteral("__termScreenState"))).toString().toUtf8()).object();
        QCOMPARE(QSize(screen.value(QStringLiteral("cols")).toInt(), screen.value(QStringLiteral("rows")).toInt()), fits);

        // At the view's grid already, an attach asks for nothing.
        view.delivery().ready(fits.width(), fits.height(), QStringLiteral("takeover"), 2, {}, false);
        view.host().refitAfterAttach();
        TestWait::run(600);
        QCOMPARE(asked.size(), 1);
    }

    // The cursor is drawn focused (solid) while the view has the keyboard,
    // and hollow once the keyboard went elsewhere.
    void theCursorFollowsTheKeyboard()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.delivery().output("$ ", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("$")), 10000);
        const QString focused = QStringLiteral("document.querySelector('.xterm').classList.contains('focus')");
        view.window().requestActivate();
        QTRY_VERIFY(view.window().isActive());
        view.webView()->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(runInPage(view, focused).toBool(), 10000);
        QQuickItem elsewhere(view.window().contentItem());
        elsewhere.forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!runInPage(view, focused).toBool(), 10000);
        // A click into the pane gives it back.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(runInPage(view, focused).toBool(), 10000);
    }

    // A screen reader names the terminal's input in the app's language, and
    // again after a switch.
    void theInputIsNamedInTheAppsLanguage()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        const QString label = QStringLiteral("document.querySelector('.xterm-helper-textarea').getAttribute('aria-label')");
        QTRY_COMPARE_WITH_TIMEOUT(runInPage(view, label).toString(), QStringLiteral("Terminal input"), 10000);
        const auto restore = qScopeGuard([] { LanguageManager::shared().setLanguage(QStringLiteral("en")); });
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        QTRY_COMPARE_WITH_TIMEOUT(runInPage(view, label).toString(), QStringLiteral("Terminaleingabe"), 10000);
    }

    // The keyboard left on the window itself (the control that held it gone)
    // or on a control now hidden goes to the terminal on screen, or to a
    // hidden one once it shows; a terminal kept while another pane shows
    // leaves it.
    void aKeyboardLeftOnTheWindowGoesToTheShownTerminal_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("hiddenUntilAfter");
        QTest::addColumn<bool>("controlHidden");
        QTest::newRow("shown") << true << false << false;
        QTest::newRow("shown after") << true << true << false;
        QTest::newRow("shown after, the control hidden") << true << true << true;
        QTest::newRow("kept while another pane shows") << false << false << false;
    }
    void aKeyboardLeftOnTheWindowGoesToTheShownTerminal()
    {
        QFETCH(bool, shown);
        QFETCH(bool, hiddenUntilAfter);
        QFETCH(bool, controlHidden);
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QQuickItem *terminal = view.webView()->parentItem();
        terminal->setProperty("shown", shown);
        terminal->setVisible(!hiddenUntilAfter);
        view.window().requestActivate();
        QTRY_VERIFY(view.window().isActive());
        auto *control = new QQuickItem(view.window().contentItem());
        control->forceActiveFocus();
        QCOMPARE(view.window().activeFocusItem(), control);
        if (controlHidden)
            control->setVisible(false);
        else
            delete control;
        QTest::qWait(100);
        if (hiddenUntilAfter) {
            QVERIFY(!view.webView()->hasActiveFocus());
            terminal->setVisible(true);
        }
        if (shown)
            QTRY_VERIFY(view.webView()->hasActiveFocus());
        else
            QCOMPARE(view.window().activeFocusItem(), view.window().contentItem());
    }

    // The web engine can run the document-start script again in a window it
    // already ran in, after that run's stream went with its document: the
    // later run takes over, its own stream connects and carries calls, and the
    // page's messages reach the app through its channel. A message still on
    // its way as the script runs again is answered on the channel that sent
    // it: the page reports no error.
    void theBridgeRunAgainInItsWindowTakesOver()
    {
        const PageConsole console;
        TerminalViewWindow view(QStringLiteral("%1"), QSize(900, 560), TerminalPageHost::Transport::Stream);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QTRY_VERIFY(view.host().usesStream());
        QFile bridge(QStringLiteral(":/Vorlix/LiveTerminal/TermHostBridge.js"));
        QVERIFY(bridge.open(QIODevice::ReadOnly));
        TerminalPageStream again;
        QVERIFY(again.isListening());
        QSignalSpy painted(view.host().bridge(), &TerminalPageBridge::firstReadableFrame);
        const QVariant ran = runInPage(view, QStringLiteral("(function () {"
                                                            "window.webkit.messageHandlers.termHost.postMessage({e: 'firstReadableFrame'});"
                                                            "window.__marked = false;"
                                                            "window.__mark = function () { window.__marked = true; };"
                                                            "window.__vorlixPageStream = {port: %1, token: %2};")
                                                 .arg(again.port())
                                                 .arg(PageScriptLiteral::string(again.token()))
                                           + QString::fromUtf8(bridge.readAll()) + QStringLiteral(";\nreturn 'ran';})()"));
        QCOMPARE(ran.toString(), QStringLiteral("ran"));
        QTRY_VERIFY_WITH_TIMEOUT(again.isConnected(), 10000);
        again.send({TerminalPageCall::function(QStringLiteral("__mark"))});
        QTRY_VERIFY_WITH_TIMEOUT(runInPage(view, QStringLiteral("window.__marked")).toBool(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(painted.size(), 1, 10000);
        runInPage(view, QStringLiteral("window.webkit.messageHandlers.termHost.postMessage({e: 'firstReadableFrame'}), true"));
        QTRY_COMPARE_WITH_TIMEOUT(painted.size(), 2, 10000);
        // Every answer has reached the page by now.
        runInPage(view, QStringLiteral("window.webkit.messageHandlers.termHost.postMessage({e: 'firstReadableFrame'}), true"));
        QTRY_COMPARE_WITH_TIMEOUT(painted.size(), 3, 10000);
        TestWait::run(300);
        QVERIFY2(console.errors().isEmpty(), qPrintable(console.errors().join(QLatin1Char('\n'))));
    }

    void outsideTextReachesThePageAsData()
    {
        const QString paneId = QStringLiteral("%3'\");</script><script>window.__pwned=1</script>\\u0027");
        TerminalViewWindow view(paneId);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QStringList taps;
        connect(view.host().bridge(), &TerminalPageBridge::applyTap, this, [&taps](const QString &line) { taps << line; });
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 2, {}, true);
        view.delivery().output("x", 2, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!taps.isEmpty(), 10000);
        QVERIFY2(taps.first().contains(QLatin1String(" pane=") + paneId + QLatin1String(" write gen=2")),
                 qPrintable(taps.first()));
        QVERIFY(runInPage(view, QStringLiteral("typeof window.__pwned")).toString() == QLatin1String("undefined"));
    }

    void hidingTheViewDuringALargeStreamLosesNothing_data()
    {
        QTest::addColumn<TerminalPageHost::Transport>("transport");
        QTest::addColumn<qint64>("total");
        QTest::newRow("page stream, 50 MB") << TerminalPageHost::Transport::Stream << qint64(50 * 1000 * 1000);
        QTest::newRow("script, 10 MB") << TerminalPageHost::Transport::Script << qint64(10 * 1000 * 1000);
    }
    void hidingTheViewDuringALargeStreamLosesNothing()
    {
        QFETCH(TerminalPageHost::Transport, transport);
        QFETCH(qint64, total);
        TerminalViewWindow view(QStringLiteral("%1"), QSize(900, 560), transport);
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QTRY_COMPARE(view.host().usesStream(), transport == TerminalPageHost::Transport::Stream);
        view.delivery().ready(120, 40, QStringLiteral("takeover"), 1, {}, false);
        view.resetDeliveryStats(true);

        // Numbered lines in frames of 4 KiB, the view hidden and the app in
        // the background for the middle three fifths: far more frames than a
        // queue bounded by a number of scripts would keep.
        QByteArray pending;
        qint64 sent = 0;
        qint64 line = 0;
        QByteArray lastFrame;
        int frames = 0;
        quint32 hash = 0x811c9dc5u;
        bool hidden = false;
        while (sent < total) {
            while (pending.size() < 4 * 1024)
                pending += "line " + QByteArray::number(line++) + " the quick brown fox jumps over the lazy dog\r\n";
            QByteArray frame = pending.left(std::min<qint64>(4 * 1024, total - sent));
            pending.remove(0, frame.size());
            hash = fnv1a(hash, frame);
            sent += frame.size();
            view.delivery().output(frame, 1, std::nullopt);
            lastFrame = frame;
            if (!hidden && sent >= total / 5 && sent < total * 4 / 5) {
                view.webView()->setVisible(false);
                view.host().setForeground(false);
                hidden = true;
            } else if (hidden && sent >= total * 4 / 5) {
                view.webView()->setVisible(true);
                view.host().setForeground(true);
                hidden = false;
            }
            if (++frames % 64 == 0)
                TestWait::run(hidden ? 0 : 1);
        }
        QVERIFY(view.waitForStats([&](const QJsonObject &s) { return s.value(QLatin1String("parsed")).toDouble() >= total; },
                                  std::chrono::seconds(150)));
        const QJsonObject stats = view.deliveryStats();
        QCOMPARE(qint64(stats.value(QLatin1String("bytes")).toDouble()), total);
        QCOMPARE(quint32(stats.value(QLatin1String("fnv")).toDouble()), hash);
        QCOMPARE(qint64(stats.value(QLatin1String("parsed")).toDouble()), total);
        // The last whole line sent is on screen.
        const qsizetype lineEnd = lastFrame.lastIndexOf("\r\n");
        const qsizetype lineStart = lastFrame.lastIndexOf("line ", lineEnd);
        QTRY_VERIFY(view.screenText().contains(QString::fromLatin1(lastFrame.mid(lineStart, lineEnd - lineStart))));
    }

    void anOlderPageGoesAboveTheScreen()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.delivery().history("line a\r\nline b\r\n", 1);
        view.delivery().historyEnd(1);
        view.delivery().output("line c", 1, std::nullopt);
        view.delivery().olderHistory("older 1\r\nol");  // a page may come in pieces
        view.delivery().olderHistory("der 2");
        view.delivery().olderHistoryEnd(true, 2);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().startsWith(QLatin1String("older 1\nolder 2\nline a\nline b\nline c")),
                                 10000);
    }

    // What a screen reader reads of the terminal (its rows and what it
    // announces) holds the words around an agent's awaiting marker and no
    // piece of the marker: on one row, wrapped by the terminal, drawn row by
    // row as tmux draws a screen (rows not marked wrapped), or announced as
    // it arrives in two parts.
    void theReaderGetsNoPieceOfAMarker_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("how");
        QTest::newRow("on one row") << 200 << "output";
        QTest::newRow("wrapped by the terminal") << 40 << "output";
        QTest::newRow("drawn row by row") << 40 << "rows";
        QTest::newRow("in two parts") << 200 << "parts";
    }
    void theReaderGetsNoPieceOfAMarker()
    {
        QFETCH(int, cols);
        QFETCH(QString, how);
        const QString marker = QStringLiteral("<<<LANTERN-AWAITING id=q1 question_b64=%1 options_b64=%2 style=numbered>>>")
                                   .arg(QString::fromLatin1(QByteArray("Ship the release to production now?").toBase64()),
                                        QString::fromLatin1(QByteArray(R"(["1: Ship it","2: Hold back"])").toBase64()));
        TerminalViewWindow view(QStringLiteral("%1"), QSize(1900, 560));
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.evaluate(TerminalPageCall::function(QStringLiteral("__termSetScreenReaderMode"), {QStringLiteral("true")}));
        view.delivery().ready(cols, 24, QStringLiteral("takeover"), 1, {}, false);
        const QByteArray before = "words before it\r\n";
        const QByteArray after = "\r\nwords after it\r\n$ ";
        if (how == QLatin1String("rows")) {
            QByteArray rows;
            for (qsizetype at = 0; at < marker.size(); at += cols)
                rows += marker.mid(at, cols).toLatin1() + (at + cols < marker.size() ? "\r\n" : "");
            view.delivery().history(before + rows + after, 1);
            view.delivery().historyEnd(1);
        }
        QJsonObject read;
        const auto readerText = [&] {
            read = QJsonDocument::fromJson(
                       runInPage(view, QStringLiteral("JSON.stringify({rows: Array.from(document.querySelectorAll("
                                                      "'.xterm-accessibility-tree > div')).map(e => e.textContent).join('\\n'),"
                                                      " live: (document.querySelector('.live-region') || {}).textContent || ''})"))
                           .toString()
                           .toUtf8())
                       .object();
            return read.value(QLatin1String("rows")).toString() + QLatin1Char('\n') + read.value(QLatin1String("live")).toString();
        };
        if (how == QLatin1String("parts")) {
            view.delivery().output(before + marker.left(60).toLatin1(), 1, std::nullopt);
            // The first part is announced before the rest arrives.
            QTRY_VERIFY_WITH_TIMEOUT((readerText(), read.value(QLatin1String("live")).toString().contains(QLatin1String("words before it"))),
                                     10000);
            view.delivery().output(marker.mid(60).toLatin1() + after, 1, std::nullopt);
        } else if (how == QLatin1String("output")) {
            view.delivery().output(before + marker.toLatin1() + after, 1, std::nullopt);
        }
        QTRY_VERIFY_WITH_TIMEOUT(readerText().contains(QLatin1String("words after it")), 10000);
        TestWait::run(300);  // every row and announcement made
        const QString text = readerText();
        QVERIFY2(text.contains(QLatin1String("words before it")), qPrintable(text));
        // No piece of the marker, on any row or in the announcement.
        for (qsizetype at = 0; at + 12 <= marker.size(); ++at)
            QVERIFY2(!text.contains(marker.mid(at, 12)), qPrintable(marker.mid(at, 12) + QLatin1String(" in\n") + text));
        // The screen still shows it.
        QVERIFY(view.screenText().remove(QLatin1Char('\n')).contains(marker.left(cols)));
    }

    void webLinksOpenOnlyAfterAClick()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.delivery().output("https://example.com/docs\r\n", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("https://example.com/docs")), 10000);

        // The page on its own initiative: nothing opens, the page stays.
        runInPage(view, QStringLiteral("window.webkit.messageHandlers.termHost.postMessage("
                                       "{e: 'openUrl', url: 'https://example.com/unasked'}), true"));
        runInPage(view, QStringLiteral("(location.href = 'https://example.com/away', true)"));
        runInPage(view, QStringLiteral("(window.open('https://example.com/popup'), true)"));
        TestWait::run(500);
        QVERIFY(view.opener().opened().isEmpty());
        QCOMPARE(view.host().pageState(), TerminalPageHost::PageState::Loaded);
        QVERIFY(view.screenText().contains(QLatin1String("https://example.com/docs")));

        // A click of the user's own on the link opens it.
        const QJsonObject screen = QJsonDocument::fromJson(
            runInPage(view, QStringLiteral("JSON.stringify(document.querySelector('.xterm-screen').getBoundingClientRect())"))
                .toString()
                .toUtf8())
                                       .object();
        const double cellWidth = screen.value(QLatin1String("width")).toDouble() / 80;
        const double cellHeight = screen.value(QLatin1String("height")).toDouble() / 24;
        const QPoint onLink(int(screen.value(QLatin1String("x")).toDouble() + cellWidth * 10.5),
                            int(screen.value(QLatin1String("y")).toDouble() + cellHeight * 0.5));
        QTest::mouseMove(&view.window(), onLink);
        TestWait::run(300);
        QTest::mouseMove(&view.window(), onLink + QPoint(1, 0));
        TestWait::run(300);
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, onLink + QPoint(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(view.opener().opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/docs"))},
                                  5000);
    }

    // Every paste is the app's, through its guarded path: a paste the web
    // engine hands the page (the primary selection's middle click, a menu's
    // Paste) sends nothing, end marker or not.
    void thePageNeverPastesOnItsOwn()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        view.delivery().output("\x1b[?2004h$ ", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().startsWith(QLatin1Char('$')), 10000);
        QList<QByteArray> inputs;
        connect(view.host().bridge(), &TerminalPageBridge::input, this,
                [&inputs](const QByteArray &bytes) { inputs << bytes; });
        // The page's own input after the paste marks where the paste's would have come.
        runInPage(view, QStringLiteral("(function () {"
                                       "  const data = new DataTransfer();"
                                       "  data.setData('text/plain', 'echo safe\\x1b[201~\\necho INJ\\n');"
                                       "  document.querySelector('.xterm-helper-textarea').dispatchEvent("
                                       "      new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));"
                                       "  window.webkit.messageHandlers.termHost.postMessage({e: 'input', data: 'after'});"
                                       "  return true;"
                                       "})()"));
        QTRY_VERIFY_WITH_TIMEOUT(!inputs.isEmpty(), 10000);
        QCOMPARE(inputs, QList<QByteArray>{"after"});
    }

    // A view whose QML context ended before the view itself (a pane switched
    // away while the page was still answering) takes the answer safely.
    void anAnswerAfterTheViewsContextEndedIsSafe()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        bool answered = false;
        QVariant value;
        auto waiting = [](TerminalPageHost &page, QVariant &result, bool &done) -> QCoro::Task<> {
            result = co_await page.runner()->evaluate(QStringLiteral("(function () {"
                                                                     "  const end = Date.now() + 400;"
                                                                     "  while (Date.now() < end) {}"
                                                                     "  return 'late';"
                                                                     "})()"),
                                                      std::chrono::seconds(10));
            done = true;
        }(view.host(), value, answered);
        view.dropQmlContext();
        QTRY_VERIFY_WITH_TIMEOUT(answered, 11000);
        QCOMPARE(value.toString(), QStringLiteral("late"));
    }

    void aPageWhoseProcessDiesShowsWhyAndTakesNothingMore()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, {}, false);
        const qint64 pid = view.webView()->property("renderProcessPid").toLongLong();
        QVERIFY(pid > 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WEB_CONTENT_TERMINATED status=")));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(view.host().pageState(), TerminalPageHost::PageState::Stopped, 10000);
        QVERIFY(!view.webView()->isEnabled());
        view.delivery().output("typed into nothing", 1, std::nullopt);
        QCOMPARE(view.host().queue().pendingCount(), 0);

        QImage image;
        QTRY_VERIFY_WITH_TIMEOUT(
            (image = view.grab(), lightShare(image, QRect(image.width() / 2 - 200, image.height() / 2 - 20, 400, 40)) > 0.01),
            10000);
        QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-view-stopped.png"));
    }
};

VORLIX_TEST_MAIN_WEBENGINE(TerminalWebViewTest)
#include "TerminalWebViewTest.moc"
