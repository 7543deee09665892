// The Live Terminal in the app's own composition while the window is
// resized: a pane streaming output, shown at one window size after another;
// once each size settles, tmux shows the pane at the grid the terminal's
// view fits, the page draws that grid, and the newest line is on screen.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/TestWait.h"

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/TerminalPageCall.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <Panes/PaneListStore.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

class LiveTerminalResizeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    MacRealTerminalSurfaceStore *shownSurface(const QString &paneId)
    {
        QQuickItem *live = m_app->item(QStringLiteral("liveTerminal"));
        auto *store = live ? live->property("store").value<MacRealTerminalSurfaceStore *>() : nullptr;
        return store && store->view()->coordinator()->paneId() == paneId ? store : nullptr;
    }

    static QJsonObject pageValue(MacRealTerminalSurfaceStore &store, const TerminalPageCall &call)
    {
        const QVariant value = AsyncWait::wait(store.view()->host()->evaluate(call), std::chrono::seconds(5));
        return QJsonDocument::fromJson(value.toString().toUtf8()).object();
    }

    // What the pane and its terminal show now: tmux's grid, the page's grid,
    // the grid the view fits, and whether the pane's last line is on the
    // page's screen; "" when they agree.
    QString disagreement(const QString &paneId)
    {
        MacRealTerminalSurfaceStore *store = shownSurface(paneId);
        QQuickItem *view = m_app->item(QStringLiteral("terminalWebView"));
        if (!store || !view)
            return QStringLiteral("no terminal shown");
        const QJsonObject screen = pageValue(*store, TerminalPageCall::function(QStringLiteral("__termScreenState")));
        const QJsonObject fits = pageValue(*store, TerminalPageCall::measureAttachGeometry(view->width(), view->height(), 13));
        const QString page = QStringLiteral("%1x%2").arg(screen.value(QLatin1String("cols")).toInt()).arg(screen.value(QLatin1String("rows")).toInt());
        const QString view_ = QStringLiteral("%1x%2").arg(fits.value(QLatin1String("cols")).toInt()).arg(fits.value(QLatin1String("rows")).toInt());
        const QString tmux = AppFixture::paneSize(paneId);
        QStringList shown = AppFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), paneId})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString lastLine = shown.isEmpty() ? QString() : shown.constLast().trimmed();
        const QString drawn = AsyncWait::wait(store->view()->host()->evaluate(TerminalPageCall::function(QStringLiteral("__termScreenText"))),
                                              std::chrono::seconds(5))
                                  .toString();
        if (tmux == page && page == view_ && drawn.contains(lastLine))
            return {};
        return QStringLiteral("tmux %1, page %2, view fits %3, last line \"%4\" %5").arg(tmux, page, view_, lastLine,
                                                                                           drawn.contains(lastLine) ? QStringLiteral("shown") : QStringLiteral("not shown"));
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.windowSize = QSize(1300, 800);
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }

    void cleanup() { m_app.reset(); }

    // Sizes 1.5 s apart while the pane prints a few lines a second: each
    // settles at the view's grid with the newest line shown.
    void aPaneStreamingOutputFollowsEachWindowSize()
    {
        const QString pane = m_app->newShellSession(QStringLiteral("stream"));
        QVERIFY(!m_app->newShellSession(QStringLiteral("other")).isEmpty());
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        QTRY_VERIFY_WITH_TIMEOUT(model.paneList()->paneCount() == 2, 15000);
        if (model.selectedPaneIdText() != pane)
            model.selectPane(pane);
        QTRY_VERIFY_WITH_TIMEOUT(shownSurface(pane) && shownSurface(pane)->state().kind() == MacRealTermState::Kind::Ready, 20000);
        AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane,
                          QStringLiteral("i=0; while [ $i -lt 400 ]; do i=$((i+1)); echo stream-line-$i; sleep 0.25; done"),
                          QStringLiteral("Enter")});
        for (const QSize size : {QSize(1300, 800), QSize(1000, 600), QSize(1400, 880), QSize(920, 500), QSize(1200, 760),
                                 QSize(1040, 660)}) {
            m_app->window()->resize(size);
            TestWait::run(1500);
            QString why;
            QVERIFY2(TestWait::until([&] { return (why = disagreement(pane)).isEmpty(); }, 5000),
                     qPrintable(QStringLiteral("at %1x%2: ").arg(size.width()).arg(size.height()) + why));
        }
        AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-c")});
        QString why;
        QVERIFY2(TestWait::until([&] { return (why = disagreement(pane)).isEmpty(); }, 5000), qPrintable(why));
    }

    // The pane is attached again after the window was resized (its
    // transport dropped, the daemon asked for a fresh attach, the page fell
    // behind): the pane ends at the grid the view fits now, not at the one
    // of the first attach.
    void anotherAttachAfterAResizeTakesTheViewsGrid_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the transport drops") << "dropped";
        QTest::newRow("the daemon asks for a fresh attach") << "promoted";
        QTest::newRow("the page asks for a fresh attach") << "page";
    }
    void anotherAttachAfterAResizeTakesTheViewsGrid()
    {
        QFETCH(QString, how);
        const QString pane = m_app->newShellSession(QStringLiteral("resized"));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        QTRY_COMPARE_WITH_TIMEOUT(model.selectedPaneIdText(), pane, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(shownSurface(pane) && shownSurface(pane)->state().kind() == MacRealTermState::Kind::Ready, 20000);
        const QString opened = AppFixture::paneSize(pane);
        m_app->window()->resize(QSize(1040, 660));
        QString why;
        QVERIFY2(TestWait::until([&] { return (why = disagreement(pane)).isEmpty(); }, 10000), qPrintable(why));
        QVERIFY(AppFixture::paneSize(pane) != opened);

        MacRealTerminalSurfaceStore *store = shownSurface(pane);
        int readies = 0;
        connect(store, &MacRealTerminalSurfaceStore::stateChanged, this, [&] {
            readies += store->state().kind() == MacRealTermState::Kind::Ready;
        });
        // Sent again until it reaches an attach of the pane: a busy machine
        // may still be swapping the pane's attach for one at the new grid.
        const auto reachesAnAttach = [&](const QString &command, const nlohmann::json &args) {
            return TestWait::until(
                [&] {
                    const auto reply = m_app->daemon().request(command, args);
                    return reply && reply->value("ok", false) && (*reply)["data"].value("attaches", 0) > 0;
                },
                10000);
        };
        if (how == QLatin1String("dropped")) {
            QVERIFY(reachesAnAttach(QStringLiteral("terminal-test-end"), {{"paneId", pane.toStdString()}}));
        } else if (how == QLatin1String("promoted")) {
            const QByteArray exit = QByteArray(1, char(0x05)) + R"({"code":0,"reason":"peer_exited_retry"})";
            QVERIFY(reachesAnAttach(QStringLiteral("terminal-test-frame"),
                                    {{"paneId", pane.toStdString()}, {"data", exit.toBase64().toStdString()}}));
        } else {
            Q_EMIT store->view()->host()->reattachNeeded();
        }
        QTRY_VERIFY_WITH_TIMEOUT(readies > 0, 20000);
        AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("echo after-attach"),
                          QStringLiteral("Enter")});
        QVERIFY2(TestWait::until([&] { return (why = disagreement(pane)).isEmpty(); }, 10000), qPrintable(why));
    }
};

VORLIX_TEST_MAIN_APP(LiveTerminalResizeTest)
#include "LiveTerminalResizeTest.moc"
