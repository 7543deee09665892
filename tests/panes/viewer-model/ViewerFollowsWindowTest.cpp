// The Live Terminal's viewer model in the app's own composition follows the
// main window: closed to the tray it stops every feed and poll (the daemon
// sees no new control connection, prompts are no longer polled), shown again
// it starts once more, and shown while shown it restarts nothing. The pane's
// width follows the chat canvas while the window is in front on the Live
// Terminal: a quick run of window widths gives one resize for the last width,
// none outside chat mode; another window in front keeps the fit, leaving the
// surface lets it go, sending nothing. The settings' switch lets it go and
// takes it back.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/TestWait.h"

#include <LiveTerminalCore/MacAutoFitHysteresis.h>
#include <Panes/PaneAutoFit.h>
#include <Panes/PaneAwaitingStore.h>
#include <Settings/AppearanceSettings.h>
#include <TerminalViewerCore/FitWidth.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <chrono>

class ViewerFollowsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // Control connections the daemon accepted from this process so far.
    int connectionsFromUs() const
    {
        const QString line = QStringLiteral("control connection from pid %1").arg(QCoreApplication::applicationPid());
        return int(m_app->daemon().fixture().log().count(line));
    }

    // The daemon's "resize-window" of the pane in `mode` ("manual" or "auto"), with `cols` when given.
    int resizes(const QString &pane, const QString &mode, std::optional<qint64> cols = std::nullopt) const
    {
        const QString line = QRegularExpression::escape(QStringLiteral("resize-window %1 %2").arg(pane, mode))
            + (cols ? QStringLiteral(" %1$").arg(*cols) : QStringLiteral("( \\d+)?$"));
        return int(m_app->daemon().fixture().log().count(QRegularExpression(line, QRegularExpression::MultilineOption)));
    }

    // The columns that fit the chat canvas as the window lays it out now.
    qint64 canvasCols() const
    {
        QQuickItem *canvas = m_app->item(QStringLiteral("transcriptCanvas"));
        return canvas ? FitWidth::cols(canvas->width(), PaneAutoFit::monoCharWidth(PaneAutoFit::fontSize)).value_or(0) : 0;
    }

    // Waits past the resize debounce, then until the daemon has answered a
    // request sent after it: a resize the app sent by then is in its log.
    void settleDaemon()
    {
        TestWait::run(1000);
        QVERIFY(m_app->daemon().request(QStringLiteral("ping")));
    }

    // A new shell session shown in front on the Live Terminal, the fit engaged.
    void showPaneWithFitEngaged(const QString &session, QString &pane)
    {
        pane = m_app->newShellSession(session);
        QVERIFY(!pane.isEmpty());
        QVERIFY(m_app->showMainWindow());
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        QTRY_COMPARE_WITH_TIMEOUT(model.selectedPaneIdText(), pane, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(model.autoFitEngaged(), 5000);
    }

    static QString windowWidth(const QString &pane)
    {
        return AppFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), pane,
                                 QStringLiteral("#{window_width}")});
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }

    void cleanup() { m_app.reset(); }

    void closedToTheTrayTheViewerStopsAndShownAgainItStarts()
    {
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        // Prompts looked for every 0.2 s, not the app's 1.5 s.
        model.paneAwaiting()->setPollInterval(0.2);
        QVERIFY(!m_app->newShellSession(QStringLiteral("alpha")).isEmpty());
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        QTRY_VERIFY_WITH_TIMEOUT(model.isStarted(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.state().panesAreKnown(), 15000);
        // The Live Terminal polls every pane for prompts.
        QVERIFY(model.paneAwaiting()->isPolling());
        // Polling shows as connections while the window is shown.
        const int shown = connectionsFromUs();
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFromUs() > shown, 10000);

        m_app->closeMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isStarted(), 5000);
        QVERIFY(!model.paneAwaiting()->isPolling());
        TestWait::run(500);  // requests already under way end
        const int hidden = connectionsFromUs();
        TestWait::run(4000);
        QVERIFY2(connectionsFromUs() == hidden,
                 qPrintable(QStringLiteral("%1 new connections while hidden").arg(connectionsFromUs() - hidden)));

        QVERIFY(m_app->showMainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(model.isStarted(), 5000);
        QVERIFY(model.paneAwaiting()->isPolling());
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFromUs() > hidden, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.canSend(), 10000);

        // Shown again while shown: nothing restarts (the roster feed keeps its connection).
        QSignalSpy feed(model.client().get(), &ControlPlaneClient::connectionStateChanged);
        QVERIFY(m_app->showMainWindow());
        TestWait::run(500);
        QVERIFY(model.isStarted());
        QCOMPARE(feed.size(), 0);
    }

    void paneWidthFollowsTheChatCanvas()
    {
        QString pane;
        showPaneWithFitEngaged(QStringLiteral("wide"), pane);
        if (QTest::currentTestFailed())
            return;
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        // In front on the Live Terminal with a pane, the fit engaged: raw mode resizes nothing.
        QCOMPARE(resizes(pane, QStringLiteral("manual")), 0);

        // Raw mode off, as the settings' switch stores it: the chat canvas
        // reports its width, one resize.
        AppFixture::storeRawMode(false);
        QTRY_VERIFY(m_app->item(QStringLiteral("transcriptCanvas")));
        QTRY_COMPARE_WITH_TIMEOUT(resizes(pane, QStringLiteral("manual")), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(windowWidth(pane), QString::number(canvasCols()), 3000);

        // The window widened three times in a quick run: one resize, for the
        // last width. Each width reaches the canvas before the next; how long
        // the canvas held each one is taken from its own changes, in the thread
        // that schedules the resizes: a width held well within the debounce is
        // never sent, one held past it (a busy machine) may be.
        QQuickWindow *window = m_app->window();
        const int height = window->height();
        QQuickItem *canvas = m_app->item(QStringLiteral("transcriptCanvas"));
        const int beforeRun = resizes(pane, QStringLiteral("manual"));
        QElapsedTimer clock;
        clock.start();
        struct Held {
            qint64 cols;
            qint64 since;
        };
        QList<Held> widths;
        const QMetaObject::Connection watch = connect(canvas, &QQuickItem::widthChanged, this, [&] {
            widths.append({canvasCols(), clock.elapsed()});
        });
        for (const int width : {1200, 1350, 1500}) {
            const qreal before = canvas->width();
            window->resize(width, height);
            QVERIFY(TestWait::until([&] { return canvas->width() != before; }, 3000));
        }
        disconnect(watch);
        const qint64 cols = canvasCols();
        QTRY_COMPARE_WITH_TIMEOUT(resizes(pane, QStringLiteral("manual"), cols), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(windowWidth(pane), QString::number(cols), 3000);
        const double glyph = PaneAutoFit::monoCharWidth(PaneAutoFit::fontSize);
        QCOMPARE(*model.autoFit()->historyColumns(),
                 qint64(m_app->item(QStringLiteral("transcriptCanvas"))->width() / glyph));
        settleDaemon();
        // A timer may fire a little early: "well within" leaves it that margin.
        const qint64 within = qint64(PaneAutoFit::debounceSeconds * 1000 * 0.9);
        int mayBeSent = 0;
        for (qsizetype i = 0; i + 1 < widths.size(); ++i) {
            const bool heldLong = widths.at(i + 1).since - widths.at(i).since >= within;
            if (heldLong) {
                ++mayBeSent;
            } else if (widths.at(i).cols != cols) {
                QVERIFY2(resizes(pane, QStringLiteral("manual"), widths.at(i).cols) == 0, qPrintable(m_app->report()));
            }
        }
        const int afterRun = resizes(pane, QStringLiteral("manual"));
        QVERIFY2(afterRun - beforeRun >= 1 && afterRun - beforeRun <= 1 + mayBeSent, qPrintable(m_app->report()));
        if (mayBeSent > 0)
            qInfo("%d widths held past the debounce on this machine", mayBeSent);

        // Outside chat mode a narrower window resizes nothing; coming back
        // fits the last width the canvas had, then the canvas's new one.
        AppFixture::storeRawMode(true);
        QTRY_VERIFY(!m_app->item(QStringLiteral("transcriptCanvas")));
        window->resize(1250, height);
        settleDaemon();
        QCOMPARE(resizes(pane, QStringLiteral("manual")), afterRun);
        AppFixture::storeRawMode(false);
        QTRY_COMPARE_WITH_TIMEOUT(resizes(pane, QStringLiteral("manual"), cols), 2, 3000);
        QTRY_VERIFY(m_app->item(QStringLiteral("transcriptCanvas")));
        const qint64 narrower = canvasCols();
        QVERIFY(narrower < cols);
        QTRY_COMPARE_WITH_TIMEOUT(resizes(pane, QStringLiteral("manual")), afterRun + 2, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(windowWidth(pane), QString::number(narrower), 3000);
        const int autoResizes = resizes(pane, QStringLiteral("auto"));

        // The window closed right after a width change: the viewer goes, the
        // pending resize is dropped and nothing is handed back.
        const qreal canvasWidth = m_app->item(QStringLiteral("transcriptCanvas"))->width();
        window->resize(1400, height);
        QVERIFY(TestWait::until([&] { return m_app->item(QStringLiteral("transcriptCanvas"))->width() != canvasWidth; }, 2000));
        m_app->closeMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isStarted(), 5000);
        settleDaemon();
        QCOMPARE(resizes(pane, QStringLiteral("manual")), afterRun + 2);
        QCOMPARE(resizes(pane, QStringLiteral("auto")), autoResizes);

        // Another window in front keeps the fit; leaving the surface lets it go, sending nothing.
        QVERIFY(m_app->showMainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(model.autoFitEngaged(), 5000);
        settleDaemon();
        const int manualResizes = resizes(pane, QStringLiteral("manual"));
        QWindow other;
        other.resize(200, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!model.isWindowForeground());
        TestWait::run(400);
        QVERIFY(model.autoFitEngaged());
        m_app->click(m_app->item(QStringLiteral("railButton-settings")));
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.autoFitEngaged(), 1000);
        settleDaemon();
        QCOMPARE(resizes(pane, QStringLiteral("manual")), manualResizes);
        QCOMPARE(resizes(pane, QStringLiteral("auto")), autoResizes);
    }

    // The settings' switch, as the appearance page stores it: off lets the fit
    // go at once; on again, it engages by itself once its spacing has passed.
    void theSwitchLetsTheFitGoAndTakesItBack()
    {
        QString pane;
        showPaneWithFitEngaged(QStringLiteral("switch"), pane);
        if (QTest::currentTestFailed())
            return;
        TerminalViewerModel &model = m_app->context().liveTerminalModel;

        AppearanceSettings &settings = m_app->context().appearance;
        settings.setAutoFitEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.autoFitEngaged(), 1000);
        TestWait::run(1500);
        QVERIFY(!model.autoFitEngaged());
        // The fit's steady clock is moved past the spacing since it engaged
        // (the spacing itself is timed by the fit's own test).
        const qint64 ahead = qint64(MacAutoFitHysteresis::spacingSeconds * 1000);
        model.autoFit()->setClock([ahead] {
            const auto since = std::chrono::steady_clock::now().time_since_epoch();
            return QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(since).count() + ahead, Qt::UTC);
        });
        settings.setAutoFitEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(model.autoFitEngaged(), 8000);
    }
};

VORLIX_TEST_MAIN_APP(ViewerFollowsWindowTest)
#include "ViewerFollowsWindowTest.moc"
