// The page side of a terminal view without a web engine: where it may
// navigate, when a web link opens, the build stamp, and a page that is missing
// or stopped.
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/TerminalPageHost.h>
#include <Platform/InMemoryUrlOpener.h>

#include <QElapsedTimer>
#include <QSignalSpy>

// Drives a TerminalPageHost without a browser, by calling its entry points directly and posting
// bridge messages as the page would. The tests follow the page through its states, from loading to
// loaded, missing, stopped or torn down, and check what each state still lets through. Links go to
// an in-memory opener that records them, and script runs are seen through the runner's signal or
// the count of pending calls. Several tests depend on real time, so their waits must stay in
// proportion to the delays they check.
class TerminalPageHostTest : public QObject {
    Q_OBJECT

private slots:
    // The column accepted tells whether the view itself may go to the address, opened whether it
    // was handed to the opener. No row has both, and the refused links are tried with a click, so
    // that the click alone cannot be what lets them through.
    void navigation_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("opened");
        const QUrl page = TerminalPageHost::defaultPageUrl();
        QTest::newRow("its own page") << page << false << true << false;
        // An anchor does not make it another page, so the fragment is left out of the comparison.
        QTest::newRow("its own page at an anchor") << QUrl(page.toString() + QStringLiteral("#x")) << false << true << false;
        QTest::newRow("blank page") << QUrl(QStringLiteral("about:blank")) << false << true << false;
        // The view stays where it is: the navigation is refused and the link goes to the opener
        // instead.
        QTest::newRow("web link after a click") << QUrl(QStringLiteral("https://example.com/a")) << true << false << true;
        QTest::newRow("web link in capitals") << QUrl(QStringLiteral("HTTP://example.com/")) << true << false << true;
        QTest::newRow("web link on the page's own initiative") << QUrl(QStringLiteral("https://example.com/a")) << false
                                                              << false << false;
        // Being a bundled resource is not enough; only the page itself may be loaded.
        QTest::newRow("another resource") << QUrl(QStringLiteral("qrc:/terminalweb/xterm/xterm.js")) << true << false
                                          << false;
        QTest::newRow("local file") << QUrl(QStringLiteral("file:///etc/passwd")) << true << false << false;
        QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,<b>x</b>")) << true << false << false;
        QTest::newRow("blob") << QUrl(QStringLiteral("blob:qrc:/x")) << true << false << false;
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)")) << true << false << false;
        QTest::newRow("mail") << QUrl(QStringLiteral("mailto:a@example.com")) << true << false << false;
    }
    void navigation()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, clicked);
        QFETCH(bool, accepted);
        QFETCH(bool, opened);
        // The opener is declared before the host, here and in the other tests, so it is destroyed
        // after the host that was given it.
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        // The click has to be noted before the navigation, since the decision looks back at an
        // earlier gesture.
        if (clicked)
            host.noteUserGesture();
        QCOMPARE(host.acceptNavigation(url, true), accepted);
        QCOMPARE(opener.opened().size(), opened ? 1 : 0);
    }

    void oneClickOpensOneLinkWithinItsMoment()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        // The window is set short to keep the test quick; the 300 ms wait further down must stay
        // longer than it.
        host.setGestureWindow(std::chrono::milliseconds(200));
        const QUrl link(QStringLiteral("https://example.com/docs"));

        // The page asking on its own opens nothing.
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"openUrl\",\"url\":\"https://example.com/docs\"}"));
        host.openRequested(link);
        QVERIFY(opener.opened().isEmpty());

        host.noteUserGesture();
        // Both ways of asking, the page's message and the direct request, draw on the same click,
        // so two requests give one opening.
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"openUrl\",\"url\":\"https://example.com/docs\"}"));
        host.openRequested(link);  // the click is used up
        QCOMPARE(opener.opened(), QList<QUrl>{link});

        host.noteUserGesture();
        // The click is 300 ms old by now and its window was 200 ms, so the request below opens
        // nothing and the count stays at 1.
        TestWait::run(300);
        host.openRequested(link);
        QCOMPARE(opener.opened().size(), 1);
    }

    void buildStamp_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("version and build") << QStringLiteral("1.4.2") << QStringLiteral("317") << QStringLiteral("1.4.2(317)");
        // Characters are removed from both parts: 1.4 beta/2 becomes 1.4beta2 and 3'1"7 becomes
        // 317. The parentheses are added by the stamp itself.
        QTest::newRow("spaces, slashes and quotes dropped")
            << QStringLiteral("1.4 beta/2") << QStringLiteral("3'1\"7") << QStringLiteral("1.4beta2(317)");
        // The cut comes after the parts are put together: 20 digits, the opening parenthesis and 3
        // digits make 24, so the closing parenthesis is lost.
        QTest::newRow("cut to 24") << QStringLiteral("12345678901234567890") << QStringLiteral("12345")
                                   << QStringLiteral("12345678901234567890(123");
        QTest::newRow("nothing known") << QString() << QString() << QStringLiteral("()");
        QTest::newRow("signs kept") << QStringLiteral("2.0.0-rc_1+g") << QStringLiteral("9") << QStringLiteral("2.0.0-rc_1+g(9)");
    }
    void buildStamp()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, stamp);
        QCOMPARE(TerminalPageHost::buildStamp(version, build), stamp);
    }

    void documentStartScriptInstallsTheBridge()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        const QWebEngineScript script = host.documentStartScript();
        // The script has to run before the page's own scripts, which then find the bridge already
        // there.
        QCOMPARE(script.injectionPoint(), QWebEngineScript::DocumentCreation);
        // Only the main world shares its window object with the page's scripts; globals set in
        // another world would be invisible to them.
        QCOMPARE(script.worldId(), quint32(QWebEngineScript::MainWorld));
        QVERIFY(!script.runsOnSubFrames());
        QVERIFY(script.sourceCode().contains(QLatin1String("QWebChannel")));
        QVERIFY(script.sourceCode().contains(QLatin1String("window.__termBuild = \"")));
        QVERIFY(script.sourceCode().contains(QLatin1String("__vorlixRunBatch")));
        // The page's stream: its port and token go to this page only, as data.
        QVERIFY(host.documentStartScript().sourceCode().contains(QLatin1String("window.__vorlixPageStream = {\"port\": ")));
        // With the script transport there is no stream, and the page is told so by an explicit
        // null.
        TerminalPageHost scriptOnly(QStringLiteral("%1"), opener, TerminalPageHost::defaultPageUrl(),
                                    TerminalPageHost::Transport::Script);
        QVERIFY(scriptOnly.documentStartScript().sourceCode().contains(QLatin1String("window.__vorlixPageStream = null;")));
    }

    void thePageStartsOnce()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        QSignalSpy ready(&host, &TerminalPageHost::pageReady);
        QCOMPARE(host.pageState(), TerminalPageHost::PageState::Loading);
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\"}"));
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\",\"context\":\"reload\"}"));
        // The second pageLoaded is ignored, so the context reported is that of the first one,
        // which had none, and not reload.
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().first().toString(), QStringLiteral("unknown"));
        QCOMPARE(host.pageState(), TerminalPageHost::PageState::Loaded);
        QVERIFY(host.problemKey().isEmpty());
    }

    void aMissingPageIsReportedAndNeverStarts()
    {
        InMemoryUrlOpener opener;
        // Must stand before the constructor, which logs the message. QtTest also fails the test if
        // an expected message never comes.
        QTest::ignoreMessage(QtCriticalMsg, "terminal.html missing from bundle");
        TerminalPageHost host(QStringLiteral("%1"), opener, QUrl(QStringLiteral("qrc:/terminalweb/xterm/absent.html")));
        QSignalSpy ready(&host, &TerminalPageHost::pageReady);
        // The state is final right after construction; nothing has to be loaded first to find out
        // that the page is absent.
        QCOMPARE(host.pageState(), TerminalPageHost::PageState::Missing);
        QCOMPARE(host.problemKey(), QStringLiteral("macos.mac_real_terminal_surface.terminal_assets_missing"));
        QVERIFY(!host.isPageAlive());
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\"}"));
        QVERIFY(ready.isEmpty());
        // Even the host's own address is refused once its page is known to be missing.
        QVERIFY(!host.acceptNavigation(host.pageUrl(), true));
    }

    void aStoppedPageTakesNothingMore()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        QSignalSpy runs(host.runner(), &WebViewScriptRunner::runRequested);
        QSignalSpy input(host.bridge(), &TerminalPageBridge::input);
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\"}"));

        // An evaluation the page never answers ends when the page stops.
        bool answered = false;
        // Starts as a valid value, so finding it invalid at the end proves that the evaluation did
        // return a result.
        QVariant value(42);
        // The coroutine's state lives in its parameters: a temporary lambda's captures die with it.
        auto waiting = [](TerminalPageHost &page, QVariant &result, bool &done) -> QCoro::Task<> {
            // The limit of 30 seconds is far longer than QTRY_VERIFY waits by default, so an
            // answer in time can only come from the page stopping.
            result = co_await page.evaluate(TerminalPageCall::getSelection(), std::chrono::seconds(30));
            done = true;
        }(host, value, answered);
        // The coroutine runs up to its first wait at once, so the script has already been
        // requested here. This count is the baseline for the check after the stop.
        QCOMPARE(runs.size(), 1);
        QTest::ignoreMessage(QtWarningMsg, "WEB_CONTENT_TERMINATED status=2 exitCode=11");
        // The two numbers reappear in the expected warning as status and exit code.
        host.renderProcessTerminated(2, 11);
        QTRY_VERIFY(answered);
        QVERIFY(!value.isValid());

        QCOMPARE(host.pageState(), TerminalPageHost::PageState::Stopped);
        QCOMPARE(host.problemKey(), QStringLiteral("macos.mac_real_terminal_surface.terminal_page_stopped"));
        QVERIFY(!host.isPageAlive());
        // Output, an immediate call and typed input are all tried on the stopped page. Afterwards
        // the runs still number 1, nothing is pending and no input signal was sent, so the calls
        // were dropped and not kept for later.
        host.delivery().output("after", 1, std::nullopt);
        host.runImmediately(TerminalPageCall::setImeArmed(true));
        host.bridge()->postMessage(QStringLiteral("{\"e\":\"input\",\"data\":\"rm -rf ~\\r\"}"));
        TestWait::run(20);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(host.queue().pendingCount(), 0);
        QVERIFY(input.isEmpty());
        // A new evaluation does not hang either: it ends with an invalid value.
        QVERIFY(!AsyncWait::wait(host.evaluate(TerminalPageCall::getSelection())).isValid());
    }

    void aBurstOfSizeChangesRefitsOnce()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        // Not attached: size changes only.
        host.viewportChanged();
        // Waits longer than the refit delay, so that an empty queue means no refit was planned,
        // not that it is still to come.
        TestWait::run(400);
        QCOMPARE(host.queue().pendingCount(), 0);

        host.setAttached(true);
        QElapsedTimer sinceLast;
        // Five changes come 100 ms apart, each before the delay of the previous one has passed.
        for (int i = 0; i < 5; ++i) {
            host.viewportChanged();
            sinceLast.start();
            TestWait::run(100);
        }
        // About 500 ms have gone by since the first change. A delay counted from that one would
        // have ended, so an empty queue shows that each change starts it anew.
        QCOMPARE(host.queue().pendingCount(), 0);
        QTRY_COMPARE(host.queue().pendingCount(), 1);  // the page is not up: the refit waits in the queue
        // The clock was restarted at the last change, so this measures the delay from there; the
        // bound is a minimum, and a slow machine does not break it.
        QVERIFY(sinceLast.elapsed() >= 290);
    }

    void teardownLeavesThePage()
    {
        InMemoryUrlOpener opener;
        TerminalPageHost host(QStringLiteral("%1"), opener);
        QSignalSpy tornDown(&host, &TerminalPageHost::tornDown);
        host.teardown();
        // A second teardown is allowed and has no effect: the signal is sent once.
        host.teardown();
        QCOMPARE(tornDown.size(), 1);
        QCOMPARE(host.pageState(), TerminalPageHost::PageState::TornDown);
        // The blank page stays reachable after teardown, while the terminal page can no longer be
        // loaded.
        QVERIFY(host.acceptNavigation(QUrl(QStringLiteral("about:blank")), true));
        QVERIFY(!host.acceptNavigation(host.pageUrl(), true));
        // Teardown also shuts both directions: the queue towards the page and the bridge from it.
        QVERIFY(host.queue().isStopped());
        QVERIFY(host.bridge()->isClosed());
    }
};

VORLIX_TEST_MAIN_GUI(TerminalPageHostTest)
#include "TerminalPageHostTest.moc"
