// The terminal column in the app's own main window, over the reference
// daemon's real tmux panes: in raw mode it shows the pane the user picked in
// the live terminal and makes a new one when the user picks another, and the
// live terminal takes attachment paths for its pane; a pane that ends keeps
// its last output under the ended card and gets no live terminal; the pane
// shortcuts (Ctrl+Shift) act with the keyboard focus inside the web terminal
// and rest on other surfaces; chat mode shows the transcript canvas with the
// composer, whose key strip ends with the pane's live status; the empty
// states carry out their actions (the team page, the supervisor's start of
// the daemon), the sidebar keeping its search band at the top when it shows
// no list; the awaiting card answers the agent. The live pane, the ended
// pane, chat mode, an empty state and the card are rendered in light and dark.

#include "support/AgentStubPane.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <Supervision/DaemonService.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalPageCall.h>
#include <NativeTerminals/EmulatorPanel.h>
#include <NativeTerminals/FloatingPanelWindow.h>
#include <NativeTerminals/ScrollingEmulatorView.h>
#include <NativeTerminals/QuickFloatingPanel.h>
#include <Panes/PaneListStore.h>
#include <Platform/ProcessRunner.h>
#include <TerminalViewer/TerminalColumnPresenter.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLocalServer>
#include <QMutex>
#include <QLocalSocket>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QWheelEvent>

#include <atomic>
#include <functional>
#include <memory>

#include <csignal>

namespace {

// The daemon's tool as the supervisor runs it, standing in for the service:
// it records what it is asked to start and reports the service as loaded
// with a process once the test says so.
class ServiceStandIn : public DaemonTool {
public:
    using DaemonTool::DaemonTool;
    ~ServiceStandIn() override { waitForRuns(); }

    std::optional<QString> status(std::chrono::milliseconds) override
    {
        const qint64 pid = servicePid;
        return pid > 0 ? QStringLiteral("launchd loaded : yes\npid : %1\n").arg(pid)
                       : QStringLiteral("launchd loaded : no\n");
    }
    std::optional<ShortRun> command(const QStringList &) override { return std::nullopt; }
    void spawn(const QStringList &arguments) override { record(arguments); }
    // Runs on the supervisor's worker.
    DaemonCommandResult commandWithSecret(const QStringList &arguments, const QString &, const QString &) override
    {
        record(arguments);
        DaemonCommandResult result;
        result.exitCode = 0;
        return result;
    }

    QStringList spawned() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_spawned;
    }

    std::atomic<qint64> servicePid{0};

private:
    void record(const QStringList &arguments)
    {
        const QMutexLocker lock(&m_mutex);
        m_spawned << arguments.join(QLatin1Char(' '));
    }

    mutable QMutex m_mutex;
    QStringList m_spawned;
};

QString tmuxScreen(const QString &pane)
{
    return AppFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane});
}

} // namespace

// Where a test types into a pane.
enum class TypedIn { liveTerminal, floatingPanel, emulatorPanel };

class TerminalColumnTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    bool start(AppFixture::Options options = {})
    {
        m_app = std::make_unique<AppFixture>(std::move(options));
        QString why;
        if (!m_app->start(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        return m_app->showMainWindow();
    }

    TerminalViewerModel &model() { return m_app->context().liveTerminalModel; }
    TerminalViewerWindowStore &surface() { return m_app->context().liveTerminal; }
    MainWindowRouter &router() { return m_app->context().router; }

    QQuickItem *item(const char *name) const { return m_app->item(QString::fromLatin1(name)); }
    bool shows(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->opacity() > 0.99;
    }
    QQuickItem *column() const
    {
        QQuickItem *detail = item("terminalColumnDetail");
        return detail ? detail->parentItem() : nullptr;
    }
    TerminalColumnPresenter *presenter() const
    {
        QQuickItem *found = column();
        return found ? found->findChild<TerminalColumnPresenter *>() : nullptr;
    }
    MacRealTerminalSurfaceStore *liveStore() const
    {
        QQuickItem *live = item("liveTerminal");
        return live ? live->property("store").value<MacRealTerminalSurfaceStore *>() : nullptr;
    }
    QString livePane() const
    {
        MacRealTerminalSurfaceStore *store = liveStore();
        return store ? store->view()->coordinator()->paneId() : QString();
    }
    QString screenText() const
    {
        MacRealTerminalSurfaceStore *store = liveStore();
        if (!store)
            return {};
        return AsyncWait::wait(store->view()->host()->evaluate(TerminalPageCall::function(QStringLiteral("__termScreenText")),
                                                               std::chrono::seconds(5)),
                               std::chrono::seconds(6))
            .toString();
    }
    bool streams() const
    {
        const auto kind = const_cast<TerminalColumnTest *>(this)->model().state().kind();
        return kind == ViewerState::Kind::StreamingRunning || kind == ViewerState::Kind::StreamingIdle;
    }
    // The sidebar's search band lies at the sidebar's top, where it lies over a list.
    bool searchBandAtTop() const
    {
        QQuickItem *band = item("sidebarSearchBand");
        QQuickItem *sidebar = item("paneSidebar");
        return band && sidebar && band->isVisible() && qFuzzyIsNull(band->mapToItem(sidebar, QPointF()).y());
    }
    void chooseOnRail(const QString &surfaceId)
    {
        m_app->click(m_app->item(QStringLiteral("railButton-") + surfaceId));
        QTRY_COMPARE(router().selectedSurface(), surfaceId);
    }

private Q_SLOTS:
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void init()
    {
        for (const char *key : {TerminalViewerModel::persistedSelectionKey, TerminalViewerWindowStore::rawModeKey})
            DesktopIsolation::defaults().remove(QString::fromLatin1(key));
    }

    void cleanup() { m_app.reset(); }

    void showsTheSelectedPaneLiveAndFollowsTheSelection()
    {
        QVERIFY(start());
        const QString left = m_app->newShellSession(QStringLiteral("left"));
        const QString right = m_app->newShellSession(QStringLiteral("right"));
        QVERIFY(left.startsWith('%') && right.startsWith('%'));
        AgentStubPane::answer(left, QStringLiteral("echo left-$((20+1))"));
        AgentStubPane::answer(right, QStringLiteral("echo right-$((20+2))"));

        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        QVERIFY(m_app->clickPaneRow(left));
        QTRY_VERIFY_WITH_TIMEOUT(streams(), 20000);
        QCOMPARE(presenter()->content(), TerminalColumnPresenter::Content::CanvasStack);
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), left, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("left-21")), 20000);
        // Raw mode: no transcript canvas and no composer.
        QVERIFY(!shows("transcriptCanvasLayer"));
        QVERIFY(!item("terminalComposer"));
        QVERIFY(m_app->render(QStringLiteral("terminal-column-live-pane")));

        // Another pane: a new live terminal for it; the old one is kept, detached.
        QPointer<MacRealTerminalSurfaceStore> first = liveStore();
        QVERIFY(m_app->clickPaneRow(right));
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), right, 10000);
        QVERIFY(first && first != liveStore());
        QTRY_VERIFY_WITH_TIMEOUT(!first->view()->coordinator()->attached() && !first->view()->coordinator()->transport(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("right-22")), 20000);

        // The live terminal is where attachment paths for its pane are typed.
        QTRY_VERIFY_WITH_TIMEOUT(liveStore()->state().kind() == MacRealTermState::Kind::Ready, 20000);
        QCOMPARE(model().insertAttachmentPaths(QStringLiteral("'/tmp/staged file.png' "), right), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(tmuxScreen(right).contains(QStringLiteral("'/tmp/staged file.png'")), 10000);
        QCOMPARE(model().insertAttachmentPaths(QStringLiteral("x"), left), TerminalViewerModel::InsertFailure::PaneChanged);

        // An image the daemon refuses: another page asks for a pane that is
        // gone, and the images pending for it are sent there (in the app only
        // chat mode's composer sends images of this machine; it stands in
        // here). The pill shows the image error; a click clears it.
        QVERIFY(!shows("errorPill"));
        m_app->context().focusBus.request(QStringLiteral("%999"));
        ImageAttachmentController &images = m_app->context().liveTerminalImages;
        QCOMPARE(images.targetPaneId(), QStringLiteral("%999"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        images.addImage(image);
        QVERIFY(!AsyncWait::wait(images.send(QStringLiteral("%999"), QString())));
        QVERIFY(images.hasError());
        QTRY_VERIFY(shows("errorPill"));
        QCOMPARE(item("errorPill")->property("text").toString(), images.lastErrorText());
        m_app->click(item("errorPill"));
        QVERIFY(!images.hasError());
        QTRY_VERIFY(!item("errorPill")->isVisible());
    }

    // A pane shown again soon after shows its last frame at once, while it
    // attaches again (here the daemon is held stopped meanwhile); the
    // terminals kept are bounded, the least recently shown going first.
    void aSwitchBackShowsTheLastFrameBeforeTheAttach()
    {
        QVERIFY(start());
        QStringList panes;
        for (int i = 0; i < 4; ++i) {
            const QString pane = m_app->newShellSession(QStringLiteral("back-%1").arg(i));
            QVERIFY(pane.startsWith('%'));
            AgentStubPane::answer(pane, QStringLiteral("echo frame-%1-$((40+%1))").arg(i));
            panes << pane;
        }
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 4, 15000);
        QList<QPointer<MacRealTerminalSurfaceStore>> stores;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(m_app->clickPaneRow(panes[i]));
            QTRY_COMPARE_WITH_TIMEOUT(livePane(), panes[i], 10000);
            QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("frame-%1-%2").arg(i).arg(40 + i)), 20000);
            stores << QPointer<MacRealTerminalSurfaceStore>(liveStore());
        }
        // The daemon saw the first pane's session left.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->daemon().detachRequests().isEmpty(), 10000);

        const qint64 daemon = m_app->daemon().fixture().pid();
        QVERIFY(daemon > 0);
        ::kill(pid_t(daemon), SIGSTOP);
        auto resume = qScopeGuard([daemon] { ::kill(pid_t(daemon), SIGCONT); });
        QVERIFY(m_app->clickPaneRow(panes[0]));
        QTRY_COMPARE(livePane(), panes[0]);
        // The chip it held while kept ("paused") was never seen: it does not
        // show, not even fading out, now the terminal is on screen again.
        QQuickItem *shownSurface = m_app->item(QStringLiteral("liveTerminal"));
        QQuickItem *chip = shownSurface ? shownSurface->findChild<QQuickItem *>(QStringLiteral("transportStatus")) : nullptr;
        QVERIFY(chip);
        QVERIFY2(!chip->isVisible(), qPrintable(QStringLiteral("chip opacity %1").arg(chip->opacity())));
        QVERIFY2(screenText().contains(QStringLiteral("frame-0-40")), qPrintable(screenText()));
        QVERIFY(liveStore()->state().kind() != MacRealTermState::Kind::Ready);
        QVERIFY(stores[0] && liveStore() == stores[0]);
        resume.dismiss();
        ::kill(pid_t(daemon), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(liveStore()->state().kind() == MacRealTermState::Kind::Ready, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("frame-0-40")), 20000);

        // Two more panes: the one shown least recently (the second) is let go.
        for (int i = 2; i < 4; ++i) {
            QVERIFY(m_app->clickPaneRow(panes[i]));
            QTRY_COMPARE_WITH_TIMEOUT(livePane(), panes[i], 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!stores[1], 5000);
        QVERIFY(stores[0]);

        // However many terminals are kept, the wallpaper lies under them once,
        // tinted with the shown one's canvas.
        QQuickItem *area = m_app->item(QStringLiteral("terminalArea"));
        QVERIFY(area);
        QList<QQuickItem *> photos;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("backdropPhoto"))
                photos << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(area);
        QCOMPARE(photos.size(), 1);
        QVERIFY(photos.front()->isVisible());
        QQuickItem *live = m_app->item(QStringLiteral("liveTerminal"));
        QVERIFY(live);
        QCOMPARE(photos.front()->property("tint").value<QColor>(), live->property("canvasColor").value<QColor>());
    }

    // The daemon restarts under a shown pane: the pane's page stays (hidden
    // while the column says the daemon is not running) and attaches again.
    void aDaemonRestartKeepsThePage()
    {
        QVERIFY(start());
        const QString pane = m_app->newShellSession(QStringLiteral("restarts"));
        AgentStubPane::answer(pane, QStringLiteral("echo before-$((50+1))"));
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 1, 15000);
        QVERIFY(m_app->clickPaneRow(pane));
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("before-51")), 20000);
        QPointer<MacRealTerminalSurfaceStore> store = liveStore();
        QPointer<QQuickItem> page = item("terminalWebView");
        QVERIFY(store && page);

        // The viewer sees the daemon gone before it comes back.
        QVERIFY(m_app->daemon().fixture().stop());
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::daemonNotRunning(), 20000);
        QVERIFY(m_app->startDaemon());
        AgentStubPane::answer(pane, QStringLiteral("echo after-$((50+2))"));
        QTRY_VERIFY_WITH_TIMEOUT(store && liveStore() == store && store->state().kind() == MacRealTermState::Kind::Ready
                                     && screenText().contains(QStringLiteral("after-52")),
                                 30000);
        QVERIFY(page);
    }

    void anEndedPaneKeepsItsLastOutputAndAttachesNothing()
    {
        QVERIFY(start());
        const QString pane = m_app->newShellSession(QStringLiteral("ends"));
        QVERIFY(m_app->newShellSession(QStringLiteral("ends-other")).startsWith('%'));
        AgentStubPane::answer(pane, QStringLiteral("echo last-$((6*7))-words"));
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        QVERIFY(m_app->clickPaneRow(pane));
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), pane, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("last-42-words")), 20000);

        // Killed: no live terminal is made for a pane that is gone (its attach
        // could only fail and fall back); the output the viewer kept stays
        // under the card.
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::paneEnded(), 20000);
        QTRY_VERIFY(shows("paneEndedOverlay"));
        QVERIFY(!item("liveTerminal"));
        QVERIFY(shows("transcriptCanvasLayer"));
        QTRY_VERIFY_WITH_TIMEOUT(item("transcriptText")->property("text").toString().contains(QStringLiteral("last-42-words")),
                                 10000);
        QVERIFY(!item("terminalComposer"));
        QVERIFY(m_app->render(QStringLiteral("terminal-column-pane-ended")));
        QVERIFY(!item("liveTerminal"));
    }

    void paneShortcutsActWithTheFocusInTheTerminal()
    {
        QVERIFY(start());
        for (const char *session : {"sc-a", "sc-b", "sc-c"})
            QVERIFY(m_app->newShellSession(QString::fromLatin1(session)).startsWith('%'));
        QTRY_VERIFY_WITH_TIMEOUT(model().paneList()->orderedPaneIds().size() == 3, 20000);
        const QStringList order = model().paneList()->orderedPaneIds();
        // The first pane shows, not remembered.
        QTRY_COMPARE(model().selectedPaneIdText(), order.first());
        QCOMPARE(model().persistedSelectedPaneId(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), order.first(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(liveStore()->state().kind() == MacRealTermState::Kind::Ready, 20000);

        QQuickWindow *window = m_app->window();
        const auto focusTerminal = [&] {
            QQuickItem *web = item("terminalWebView");
            QVERIFY(web);
            m_app->click(web);
            QTRY_VERIFY(window->activeFocusItem()
                        && (window->activeFocusItem() == web || web->isAncestorOf(window->activeFocusItem())));
        };
        // Ctrl+Shift for the previous and next pane, Ctrl+Alt for a pane by its number.
        const auto press = [&](Qt::Key key) {
            focusTerminal();
            const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
            QTest::keyClick(window, key, Qt::ControlModifier | (digit ? Qt::AltModifier : Qt::ShiftModifier));
        };

        // Previous from the first wraps to the last; next from the last wraps to the first.
        press(Qt::Key_BracketLeft);
        QTRY_COMPARE(model().selectedPaneIdText(), order.last());
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), order.last(), 10000);
        press(Qt::Key_BracketRight);
        QTRY_COMPARE(model().selectedPaneIdText(), order.first());
        press(Qt::Key_BracketRight);
        QTRY_COMPARE(model().selectedPaneIdText(), order.at(1));
        press(Qt::Key_3);
        QTRY_COMPARE(model().selectedPaneIdText(), order.at(2));
        // A digit beyond the roster does nothing.
        press(Qt::Key_9);
        TestWait::run(300);
        QCOMPARE(model().selectedPaneIdText(), order.at(2));
        // The remembered choice is the pane picked by a shortcut.
        QCOMPARE(model().persistedSelectedPaneId(), order.at(2));

        // A plain Ctrl key stays with the terminal: the selection does not move.
        focusTerminal();
        QTest::keyClick(window, Qt::Key_BracketRight, Qt::ControlModifier);
        TestWait::run(300);
        QCOMPARE(model().selectedPaneIdText(), order.at(2));

        // While another surface is shown the pane shortcuts rest; a digit
        // is the window's command for a surface there.
        chooseOnRail(QStringLiteral("inbox"));
        QTest::keyClick(window, Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
        TestWait::run(300);
        QCOMPARE(model().selectedPaneIdText(), order.at(2));
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(router().selectedSurface(), QStringLiteral("crew-control"));
        QCOMPARE(model().selectedPaneIdText(), order.at(2));
    }

    void chatModeShowsTheCanvasWithTheComposer()
    {
        QVERIFY(start());
        const QString pane = m_app->newShellSession(QStringLiteral("chat"));
        // Another pane stays, so the end of this one is a pane that ended, not an empty roster.
        QVERIFY(m_app->newShellSession(QStringLiteral("chat-other")).startsWith('%'));
        // Enough output to read further up.
        AgentStubPane::answer(pane, QStringLiteral("seq 1 200; echo chat-$((6*7))"));
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        QVERIFY(m_app->clickPaneRow(pane));
        QTRY_VERIFY_WITH_TIMEOUT(streams(), 20000);
        // Raw mode off, as the settings' switch stores it: chat mode.
        AppFixture::storeRawMode(false);
        QTRY_VERIFY(item("terminalComposer"));
        QVERIFY(!item("liveTerminal"));
        QQuickItem *text = item("transcriptText");
        QVERIFY(text);
        QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().contains(QStringLiteral("chat-42")), 20000);
        // The composer is the viewer's: its key strip ends with the pane's live
        // status, and its attach button takes images for the pane.
        QQuickItem *status = item("liveStatusIndicator");
        QVERIFY(status && item("terminalComposer")->isAncestorOf(status));
        QQuickItem *statusText = QmlRenderer::findItem(status, QStringLiteral("liveStatusText"));
        QVERIFY(statusText);
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && status->width() > 0 && statusText->isVisible()
                                     && (statusText->property("text").toString().startsWith(QLatin1String("Live"))
                                         || statusText->property("text").toString().startsWith(QLatin1String("Idle"))),
                                 20000);
        QCOMPARE(item("terminalComposer")->property("imageController").value<QObject *>(),
                 &m_app->context().liveTerminalImages);
        QTRY_VERIFY(item("attachImage")->isEnabled());

        // Reading further up unpins the canvas; Ctrl+Shift+Down jumps back to
        // the live output, except in the composer, whose own key it is.
        QTRY_VERIFY(model().transcript()->isPinnedToBottom());
        QQuickItem *canvas = item("transcriptCanvas");
        QVERIFY(canvas);
        const QPointF over = canvas->mapToScene(QPointF(canvas->width() / 2, canvas->height() / 2));
        // A run of wheel turns, 20 ms apart as a wheel sends them.
        ulong timestamp = ulong(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
        for (int turn = 0; turn < 20 && model().transcript()->isPinnedToBottom(); ++turn) {
            QWheelEvent wheel(over, m_app->window()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(timestamp += 20);
            QCoreApplication::sendEvent(m_app->window(), &wheel);
            TestWait::run(20);
        }
        QTRY_VERIFY(!model().transcript()->isPinnedToBottom());
        QQuickItem *field = item("terminalComposer")->property("field").value<QQuickItem *>();
        QVERIFY(field);
        m_app->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_app->window(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        TestWait::run(100);
        QVERIFY(!model().transcript()->isPinnedToBottom());
        // A click on the transcript takes the keyboard there; Ctrl+Shift+Down
        // jumps from its text too.
        m_app->click(canvas);
        QTRY_VERIFY(!field->hasActiveFocus());
        QCOMPARE(m_app->window()->activeFocusItem(), text);
        QTest::keyClick(m_app->window(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        TestWait::run(300);
        QTRY_VERIFY(model().transcript()->isPinnedToBottom());
        // With the keyboard in the sidebar's search field it jumps.
        for (int turn = 0; turn < 20 && model().transcript()->isPinnedToBottom(); ++turn) {
            QWheelEvent wheel(over, m_app->window()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(timestamp += 20);
            QCoreApplication::sendEvent(m_app->window(), &wheel);
            TestWait::run(20);
        }
        QTRY_VERIFY(!model().transcript()->isPinnedToBottom());
        m_app->click(item("sidebarSearchField"));
        QTRY_VERIFY(item("sidebarSearchField")->hasActiveFocus());
        QTest::keyClick(m_app->window(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(model().transcript()->isPinnedToBottom());

        // A drag with files over the terminal area marks it targeted (and says
        // so in the log) and shows the drop overlay; one with plain text does
        // not; a drop goes to the file-drop handler, which (in chat mode) puts
        // the staged path into the composer.
        QQuickWindow *window = m_app->window();
        const QPoint centre = item("terminalArea")->mapToScene(QPointF(100, 100)).toPoint();
        QMimeData words;
        words.setText(QStringLiteral("words"));
        QDragEnterEvent textEnter(centre, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &textEnter);
        QVERIFY(!column()->property("fileDropTargeted").toBool());
        QDragLeaveEvent textLeave;
        QCoreApplication::sendEvent(window, &textLeave);
        {
            QFile note(TempHome::current()->path(QStringLiteral("notes.txt")));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("dropped\n");
        }
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(TempHome::current()->path(QStringLiteral("notes.txt")))});
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=true");
        QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(column()->property("fileDropTargeted").toBool());
        QVERIFY(surface().isFileDropTargeted());
        QTRY_VERIFY(item("terminalFileDropOverlay")->property("shown").toBool());
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=false");
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(!column()->property("fileDropTargeted").toBool());
        QVERIFY(!surface().isFileDropTargeted());
        QObject *composer = item("terminalComposer")->property("composer").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(composer->property("draft").toString().contains(QStringLiteral("notes.txt")), 15000);
        QVERIFY(m_app->render(QStringLiteral("terminal-column-chat-mode")));

        // Back to raw mode: the live terminal replaces the canvas, the composer goes.
        AppFixture::storeRawMode(true);
        QTRY_COMPARE_WITH_TIMEOUT(livePane(), pane, 10000);
        QTRY_VERIFY(!item("terminalComposer"));

        // The pane ends: its last output stays under the pane-ended card, with
        // no composer, in a stack of its own.
        AppFixture::storeRawMode(false);
        QTRY_VERIFY(item("terminalComposer"));
        QPointer<QQuickItem> streamingStack = item("canvasStack");
        QVERIFY(streamingStack);
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::paneEnded(), 20000);
        QTRY_VERIFY(shows("paneEndedOverlay"));
        QVERIFY(!streamingStack);
        QVERIFY(!item("terminalComposer"));
        QVERIFY(!item("terminalEmptyOverlay")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(item("transcriptText")->property("text").toString().contains(QStringLiteral("chat-42")),
                                 10000);
    }

    // In chat mode a drop that fails says why under the composer's field:
    // the transfer speaks, the error banner (which it replaces) stays hidden.
    void aFailedDropInChatModeSaysWhy()
    {
        QVERIFY(start());
        const QString pane = m_app->newShellSession(QStringLiteral("chat-drop"));
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 1, 15000);
        QVERIFY(m_app->clickPaneRow(pane));
        QTRY_VERIFY_WITH_TIMEOUT(streams(), 20000);
        AppFixture::storeRawMode(false);
        QTRY_VERIFY(item("terminalComposer"));

        const QString gone = TempHome::current()->path(QStringLiteral("gone-before-the-drop.txt"));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(gone)});
        const QPoint centre = item("terminalArea")->mapToScene(QPointF(100, 100)).toPoint();
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=true");
        QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_app->window(), &enter);
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=false");
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_app->window(), &drop);

        QQuickItem *composer = item("terminalComposer");
        QQuickItem *label = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(label = QmlRenderer::findItem(composer, QStringLiteral("attachmentTransferLabel")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(),
                                  QStringLiteral("Couldn't attach: %1: No such file or directory").arg(gone), 15000);
        QVERIFY(label->isVisible());
        QVERIFY(!QmlRenderer::findItem(composer, QStringLiteral("composerErrorBanner"))->isVisible());
    }

    void emptyStatesCarryOutTheirAction()
    {
        // A daemon that takes connections and never answers: the viewer is
        // connecting, with its spinner.
        const QString socketPath = ControlPlaneClient::defaultSocketPath();
        QVERIFY(QDir().mkpath(QFileInfo(socketPath).absolutePath()));
        QLocalServer::removeServer(socketPath);
        QLocalServer silent;
        QVERIFY(silent.listen(socketPath));
        QList<QPointer<QLocalSocket>> held;
        connect(&silent, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket *socket = silent.nextPendingConnection())
                held << socket;
        });
        // The supervisor's tool, installed in the home folder.
        const QString tool = DaemonTool::binaryPath();
        QVERIFY(QDir().mkpath(QFileInfo(tool).absolutePath()));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 1\n");
        }
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto removeTool = qScopeGuard([tool] { QFile::remove(tool); });
        ServiceStandIn service(SystemProcessRunner::shared());
        AppFixture::Options options;
        options.startDaemon = false;
        options.daemonTool = &service;
        QVERIFY(start(options));
        QTRY_VERIFY(shows("viewerEmptyState"));
        QVERIFY(shows("emptyStateSpinner"));
        QVERIFY(!item("emptyStateAction")->isVisible());
        QCOMPARE(item("emptyStateTitle")->property("text").toString(), QStringLiteral("Connecting…"));

        // The daemon comes up with no panes: the team page is offered.
        silent.close();
        for (const QPointer<QLocalSocket> &socket : held) {
            if (socket)
                socket->abort();
        }
        QLocalServer::removeServer(socketPath);
        QVERIFY2(m_app->startDaemon(), qPrintable(m_app->report()));
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::noPanes(), 20000);
        QTRY_COMPARE(item("emptyStateTitle")->property("text").toString(), QStringLiteral("No active agents yet"));
        QQuickItem *action = item("emptyStateAction");
        QTRY_VERIFY(action->isVisible());
        QVERIFY(m_app->render(QStringLiteral("terminal-column-no-panes")));
        m_app->click(action);
        QCOMPARE(router().selectedSurface(), QStringLiteral("crew-control"));
        chooseOnRail(QString::fromLatin1(TerminalViewerWindowStore::surfaceId));

        // The daemon stops: "Start Vorlix" is offered until the supervisor sees it run.
        QVERIFY(m_app->daemon().fixture().stop());
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::daemonNotRunning(), 20000);
        QTRY_COMPARE(item("emptyStateTitle")->property("text").toString(), QStringLiteral("Vorlix isn't running"));
        // The column says why; the sidebar shows no list and keeps its search band at the top.
        QTRY_VERIFY(searchBandAtTop());
        action = item("emptyStateAction");
        QTRY_VERIFY(action->isVisible());
        QCOMPARE(action->property("text").toString(), QStringLiteral("Start Vorlix"));
        m_app->click(action);
        // The daemon is started as this instance starts it: a home with no unit
        // of the daemon (no yes to starting at login) keeps it under the tool's
        // own supervisor.
        QTRY_COMPARE(service.spawned(),
                     QStringList{DaemonService::startArguments(DaemonService::Mode::Supervisor).join(QLatin1Char(' '))});
        // The service is loaded with its process: the supervisor's next look finds it running.
        service.servicePid = QCoreApplication::applicationPid();
        QTRY_VERIFY_WITH_TIMEOUT(m_app->context().poller.isRunning(), 10000);
        QTRY_VERIFY(!item("emptyStateAction")->isVisible());
        QCOMPARE(model().state(), ViewerState::daemonNotRunning());
        QVERIFY2(m_app->startDaemon(), qPrintable(m_app->report()));
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::noPanes(), 20000);
    }

    void awaitingCardAnswersTheAgent()
    {
        QVERIFY(start());
        const QString pane = AgentStubPane::start(
            QStringLiteral("ask"), {QStringLiteral("--id"), QStringLiteral("card-1"), QStringLiteral("--question"),
                                    QStringLiteral("Deploy <b>now</b>?"), QStringLiteral("--options"),
                                    QStringLiteral(R"(["1: Ship it","2: Not now","3: Later"])")});
        QVERIFY(pane.startsWith('%'));
        // The only pane shows.
        QTRY_COMPARE_WITH_TIMEOUT(model().selectedPaneIdText(), pane, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(shows("awaitingCard"), 20000);
        QCOMPARE(item("approvalQuestion")->property("text").toString(), QStringLiteral("Deploy <b>now</b>?"));
        QVERIFY(!item("approvalReplyArea")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screenText().contains(QStringLiteral("Reading the project")), 20000);
        QVERIFY(m_app->render(QStringLiteral("terminal-column-awaiting-card")));

        // The second option reaches the agent as its number, which its menu
        // takes at once; it resolves its prompt and the card goes.
        QQuickItem *option = item("approvalOption2");
        QVERIFY(option);
        m_app->click(option);
        QTRY_VERIFY_WITH_TIMEOUT(tmuxScreen(pane).contains(QStringLiteral("answer: 2")), 15000);
        QCOMPARE(model().answers()->answerError(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!model().answers()->awaitingPrompt(), 15000);
        QTRY_VERIFY(!item("awaitingCard"));
    }

    // A line begun in the pane through one of the app's terminals holds back
    // the option of every awaiting card on that pane, the main window's and
    // a floating panel's alike: nothing is sent (its key would only join the
    // line) and the card says why.
    void aLineTypedInOneTerminalHoldsBackEveryCard_data()
    {
        QTest::addColumn<int>("typedInRow");
        QTest::newRow("typed in the live terminal, answered in a floating panel") << int(TypedIn::liveTerminal);
        QTest::newRow("typed in a floating panel, answered in the main window") << int(TypedIn::floatingPanel);
        QTest::newRow("typed in an emulator panel, answered in the main window") << int(TypedIn::emulatorPanel);
    }
    void aLineTypedInOneTerminalHoldsBackEveryCard()
    {
        QFETCH(int, typedInRow);
        const auto typedIn = TypedIn(typedInRow);
        QVERIFY(start());
        const QString id = QStringLiteral("held-%1").arg(int(typedIn));
        const QString pane = AgentStubPane::start(id, {QStringLiteral("--id"), id});
        QVERIFY(pane.startsWith('%'));
        QTRY_COMPARE_WITH_TIMEOUT(model().selectedPaneIdText(), pane, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(shows("awaitingCard"), 20000);
        AppContext &app = m_app->context();
        app.floatingPanels.open(pane, QStringLiteral("Release"), false);
        auto *panel = qobject_cast<QuickFloatingPanel *>(app.floatingPanels.panel(pane));
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->window()->awaitingCardShown(), 20000);
        const auto inPanel = [panel](const char *name) {
            return QmlRenderer::findItem(panel->window()->contentItem(), QString::fromLatin1(name));
        };
        const auto cursor = [&] {
            return AppFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), pane,
                                     QStringLiteral("#{cursor_x}")});
        };
        const QString start = cursor();

        QString typed;
        switch (typedIn) {
        case TypedIn::floatingPanel:
            // The Tab key of the panel's composer.
            QTRY_VERIFY_WITH_TIMEOUT(inPanel("navKey_Tab") && inPanel("navKey_Tab")->isEnabled(), 20000);
            QMetaObject::invokeMethod(inPanel("navKey_Tab"), "clicked");
            break;
        case TypedIn::liveTerminal: {
            TerminalInputPath *terminal = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((terminal = liveStore() ? liveStore()->view()->input() : nullptr)
                                         && terminal->attached() && terminal->hasTransport(),
                                     20000);
            terminal->sendCommittedText(QStringLiteral("ab"));
            typed = QStringLiteral("ab");
            break;
        }
        case TypedIn::emulatorPanel: {
            AsyncWait::wait(app.emulatorPanels.attachToExistingPane(pane, QStringLiteral("Release")));
            EmulatorPanel *emulator = app.emulatorPanels.panel(pane);
            QVERIFY(emulator);
            ScrollingEmulatorView *view = emulator->terminalView();
            QTRY_VERIFY_WITH_TIMEOUT(view->screenText().contains(QStringLiteral(">>>")), 20000);
            for (const QChar c : QStringLiteral("cd")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(view, &press);
            }
            typed = QStringLiteral("cd");
            break;
        }
        }
        QTRY_VERIFY_WITH_TIMEOUT(cursor() != start, 10000);

        const bool answeredInMainWindow = typedIn != TypedIn::liveTerminal;
        AwaitingPromptAnswers *answers = answeredInMainWindow ? model().answers() : panel->model()->answers();
        if (answeredInMainWindow)
            m_app->click(item("approvalOption1"));
        else
            QMetaObject::invokeMethod(inPanel("awaitingOption_1"), "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(answers->answerErrorText(),
                                  QStringLiteral("The agent didn't take the answer: something typed in its terminal "
                                                 "is in the way. Clear that line in the terminal (or finish it "
                                                 "there), then answer again."),
                                  10000);
        QVERIFY(!answers->isAnswering());
        QCOMPARE(answers->visibleAwaiting()->id, id);
        // No digit joined the line: it holds what was typed and no more (the
        // cursor alone does not tell, as the main window's attach may resize
        // the pane and move it).
        TestWait::run(500);
        const QString screen = tmuxScreen(pane);
        QCOMPARE(screen.section(QStringLiteral(">>>"), -1).trimmed(), typed);
        QVERIFY(!screen.contains(QStringLiteral("answer:")));
        app.emulatorPanels.closeAll();
        panel->window()->close();
    }
};

VORLIX_TEST_MAIN_APP(TerminalColumnTest)
#include "TerminalColumnTest.moc"
