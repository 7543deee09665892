/*
 * Drives the panel manager against a real daemon and, in most tests, real tmux, then checks both
 * the manager's bookkeeping and what tmux reports. One daemon and one control client serve all
 * tests, so panes left by one are visible to the next and checks go by id, name or snapshot. Each
 * test builds its own manager, with real QML panels or recording ones; a fake process runner steps
 * in where commands must be recorded or made to fail. Changes in tmux may land after a call has
 * returned, so most are polled with a timeout.
 */
#include <NativeTerminals/EmulatorAttachPlan.h>
#include <NativeTerminals/EmulatorPanelWindow.h>
#include <NativeTerminals/QuickEmulatorPanel.h>
#include <NativeTerminals/ScrollingEmulatorView.h>
#include <NativeTerminals/TerminalEmulatorPanelManager.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <Platform/ForkPtyTerminal.h>
#include <Platform/InMemoryPseudoTerminal.h>
#include <Platform/ProcessRunner.h>
#include <UiKit/VovevTheme.h>

#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/QmlRenderer.h"
#include "support/RecordingEmulatorPanel.h"
#include "support/TestMain.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMutex>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// Upper limit for the polling checks. They go on as soon as their condition holds, so a generous
// value costs time only when a test fails.
constexpr int kWaitMs = 15000;

// Trimming drops the final newline, so a one-value reply compares directly with an id, and a
// command that prints nothing gives an empty string.
QString tmux(const QStringList &args)
{
    return QString::fromUtf8(DaemonFixture::tmux(args)).trimmed();
}

QStringList sessions()
{
    // Without SkipEmptyParts an empty reply would split into one empty name.
    return tmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_name}")})
        .split(u'\n', Qt::SkipEmptyParts);
}

// With -a tmux walks the windows of every session, so a pane whose window is also linked into a
// viewer session can be listed twice. Most callers therefore ask only whether an id is contained.
QStringList allPanes()
{
    return tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The target may be a window as well as a pane. tmux then answers for the window's active pane,
// which is how the tests read which pane is active.
QString paneFormat(const QString &target, const QString &format)
{
    return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), target, format});
}

void typeText(QQuickItem *view, const QString &text)
{
    for (QChar c : text) {
        // Key code 0 leaves the event's text as the only carrier of the character. sendEvent
        // delivers at once, so the keys arrive in order before the function returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(view, &enter);
}

// One manager over the test's daemon, with the given panels.
struct ManagerUnderTest {
    std::unique_ptr<TerminalEmulatorPanelManager> manager;
    // The manager gets plain pointers to the control client and the factory, so both must outlive
    // it. Tests declare the factory before this object, which makes it die later.
    ManagerUnderTest(ControlPlaneClient &control, EmulatorPanelFactory &panels,
                     std::chrono::milliseconds pinGuard = std::chrono::seconds(2))
    {
        TerminalEmulatorPanelManager::Dependencies deps;
        deps.control = &control;
        deps.panels = &panels;
        deps.pinGuardInterval = pinGuard;
        manager = std::make_unique<TerminalEmulatorPanelManager>(std::move(deps));
    }
    // Builds the name from the manager's own process id. Counters start at 1 with the manager's
    // first attach, so viewerSession(1) is the first panel's session.
    QString viewerSession(int counter) const
    {
        return EmulatorAttachPlan::viewerSessionName(manager->processId(), counter);
    }
};

} // namespace

class EmulatorPanelManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;
    // Declared after the daemon so that it is destroyed first even if cleanupTestCase does not
    // run; that slot keeps the same order.
    std::unique_ptr<ControlPlaneClient> m_control;

    // The shell is spawned through the daemon and belongs to no panel, so it stands for an agent's
    // pane that has to survive a panel closing.
    QString spawnPane()
    {
        return AsyncWait::wait(m_control->spawnShell());
    }

private slots:
    void initTestCase()
    {
        m_daemon = std::make_unique<DaemonFixture>();
        // A failure in initTestCase makes Qt Test skip all test functions, so none runs without a
        // daemon.
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_control = std::make_unique<ControlPlaneClient>(DaemonFixture::socketPath(), std::nullopt, 10.0);
    }

    void cleanupTestCase()
    {
        m_control.reset();
        m_daemon.reset();
    }

    // The panel on an agent's pane: it shows the pane, types into it, routes
    // the wheel to it, and on close leaves the pane and its window as they were.
    void protectedPanelShowsTypesAndRestores()
    {
        const QString agent = spawnPane();
        // The window needs two panes, with the agent's not active: attaching must then change the
        // active pane, and closing has something to restore.
        const QString other = tmux({QStringLiteral("split-window"), QStringLiteral("-d"), QStringLiteral("-t"), agent,
                                    QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
        QVERIFY(other.startsWith(u'%'));
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), other});
        const QString window = paneFormat(agent, QStringLiteral("#{window_id}"));
        const QString sizeBefore = paneFormat(window, QStringLiteral("#{window_width}x#{window_height}"));
        // 300 lines exceed the screen and leave history for the wheel to scroll into. The doubled
        // backslashes reach the shell as \033, which printf turns into the escape character.
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), agent, QStringLiteral("clear; seq 1 300; printf '\\033[1;32mgreen\\033[0m \\033[38;2;255;140;0morange\\033[0m done\\n'"),
              QStringLiteral("Enter")});

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QuickEmulatorPanelFactory panels(engine);
        ManagerUnderTest under(*m_control, panels);
        TerminalEmulatorPanelManager &manager = *under.manager;
        AsyncWait::wait(manager.attachToExistingPane(agent, QStringLiteral("Agent pane")));
        QCOMPARE(manager.panelCount(), 1);
        auto *panel = qobject_cast<QuickEmulatorPanel *>(manager.panel(agent));
        QVERIFY(panel);
        EmulatorPanelWindow *window_ = panel->window();
        QVERIFY(window_->flags().testFlag(Qt::Tool));
        QVERIFY(window_->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Index 0 adds no cascade offset, so the first panel must sit exactly in the middle of the
        // available screen area.
        QCOMPARE(window_->position(),
                 TerminalEmulatorPanelManager::cascadedTopLeft(window_->screen()->availableGeometry(), window_->size(), 0));
        QCOMPARE(panel->title(), QStringLiteral("Agent pane"));
        QCOMPARE(panel->subtitle(), QStringLiteral("attached to %1 — shared active-pane").arg(agent));
        const QString viewer = under.viewerSession(1);
        QVERIFY(sessions().contains(viewer));
        // Asked of the window, this gives its active pane. It was the other pane until the attach
        // selected the agent's.
        QCOMPARE(paneFormat(window, QStringLiteral("#{pane_id}")), agent);

        ScrollingEmulatorView *view = panel->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(view->screenText().contains(QStringLiteral("done")), kWaitMs);

        // Light and dark, for review.
        auto *content = window_->findChild<QQuickItem *>(QStringLiteral("emulatorPanelContent"));
        QVERIFY(content);
        // The theme is set on the content item and the terminal view below it must follow, which
        // the darkAppearance check confirms for both schemes.
        auto *theme = qobject_cast<VovevThemeAttached *>(qmlAttachedPropertiesObject<VovevTheme>(content, true));
        for (auto scheme : {VovevThemeAttached::Light, VovevThemeAttached::Dark}) {
            theme->setScheme(scheme);
            QCOMPARE(view->darkAppearance(), scheme == VovevThemeAttached::Dark);
            const QImage image = QmlRenderer::grab(window_);
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, scheme == VovevThemeAttached::Dark ? QStringLiteral("emulator-panel-dark.png")
                                                                                   : QStringLiteral("emulator-panel-light.png"));
        }

        // Typed keys reach the pane.
        view->forceActiveFocus();
        // The shell has to work out 6*7, so "typed-42" can come only from the command having run,
        // not from the echo of the typed keys.
        typeText(view, QStringLiteral("echo typed-$((6*7))"));
        QTRY_VERIFY_WITH_TIMEOUT(tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), agent})
                                     .contains(QStringLiteral("typed-42")),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(view->screenText().contains(QStringLiteral("typed-42")), kWaitMs);

        // The wheel scrolls the pane's history through copy mode.
        const QPointF middle(view->width() / 2, view->height() / 2);
        // An angle delta of 120 is one notch of a usual wheel, here upwards. The event goes
        // straight to filterWheel, whose true result says the view has taken it.
        QWheelEvent wheel(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QVERIFY(view->filterWheel(&wheel));
        QTRY_COMPARE_WITH_TIMEOUT(paneFormat(agent, QStringLiteral("#{pane_in_mode}")), QStringLiteral("1"), kWaitMs);
        // Leaves copy mode again, so the pane is back at its prompt before the panel closes.
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), agent, QStringLiteral("-X"), QStringLiteral("cancel")});

        // Closing removes the viewer session and gives the window back.
        panel->close();
        // The panel leaves the manager's count within close() itself, while the tmux commands of
        // the teardown finish later and need polling.
        QCOMPARE(manager.panelCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(viewer), kWaitMs);
        // Selecting the earlier pane is the last teardown command. Once it shows, the size and the
        // option have been dealt with, so the two checks below need no polling.
        QTRY_COMPARE_WITH_TIMEOUT(paneFormat(window, QStringLiteral("#{pane_id}")), other, kWaitMs);
        QCOMPARE(paneFormat(window, QStringLiteral("#{window_width}x#{window_height}")), sizeBefore);
        // Empty output means the window has no window-size option of its own, as before the
        // attach. A leftover manual value would be printed here.
        QCOMPARE(tmux({QStringLiteral("show-options"), QStringLiteral("-w"), QStringLiteral("-t"), window,
                       QStringLiteral("window-size")}),
                 QString());
        QVERIFY(allPanes().contains(agent));
        QVERIFY(allPanes().contains(other));
    }

    // A new terminal owns its shell pane: closing the panel kills it.
    void newTerminalOwnsItsPane()
    {
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        TerminalEmulatorPanelManager &manager = *under.manager;
        // The optional holds the id of the new shell's pane, and the same id is the key for
        // looking up its panel.
        const std::optional<QString> paneId = AsyncWait::wait(manager.newTerminal());
        QVERIFY(paneId);
        auto *panel = qobject_cast<RecordingEmulatorPanel *>(manager.panel(*paneId));
        QVERIFY(panel);
        QCOMPARE(panel->title(), QStringLiteral("Terminal"));
        QCOMPARE(panel->subtitle(), QStringLiteral("tmux pane ") + *paneId);
        QCOMPARE(panel->cascadeIndex(), 0);
        QCOMPARE(panel->presentedCount(), 1);
        const QString viewer = under.viewerSession(1);
        QVERIFY(sessions().contains(viewer));
        // The client attached plainly: it may size the window.
        QTRY_VERIFY_WITH_TIMEOUT(tmux({QStringLiteral("list-clients"), QStringLiteral("-t"), viewer}).contains(viewer),
                                 kWaitMs);

        // A second panel cascades.
        const std::optional<QString> second = AsyncWait::wait(manager.newTerminal());
        QVERIFY(second);
        QCOMPARE(qobject_cast<RecordingEmulatorPanel *>(manager.panel(*second))->cascadeIndex(), 1);
        // The counter moves on with each attach, so the second panel has a viewer session of its
        // own.
        QCOMPARE(manager.viewerCounter(), 2);

        panel->close();
        QTRY_VERIFY_WITH_TIMEOUT(!allPanes().contains(*paneId), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(viewer), kWaitMs);
        // Closing the first panel must leave the second one's shell alone; only closeAll below
        // ends it.
        QVERIFY(allPanes().contains(*second));
        manager.closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(!allPanes().contains(*second), kWaitMs);
        QCOMPARE(manager.panelCount(), 0);
    }

    // Two requests for one pane make one panel and one viewer session; a
    // request for a pane that has a panel brings it forward.
    void onePanelPerPane()
    {
        const QString pane = spawnPane();
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        TerminalEmulatorPanelManager &manager = *under.manager;
        // Both requests are started before either is awaited, so the second arrives while the
        // first is still attaching. The title "one" further down shows that the first request made
        // the panel.
        QCoro::Task<> first = manager.attachToExistingPane(pane, QStringLiteral("one"));
        QCoro::Task<> second = manager.attachToExistingPane(pane, QStringLiteral("two"));
        AsyncWait::wait(std::move(second));
        AsyncWait::wait(std::move(first));
        QCOMPARE(manager.panelCount(), 1);
        QCOMPARE(panels.created(), 1);
        QCOMPARE(manager.viewerCounter(), 1);
        auto *panel = qobject_cast<RecordingEmulatorPanel *>(manager.panel(pane));
        QCOMPARE(panel->title(), QStringLiteral("one"));

        AsyncWait::wait(manager.attachToExistingPane(pane, QStringLiteral("three")));
        // Presented once when it was created and once more for the third request, with no new
        // panel and no new viewer session.
        QCOMPARE(panel->presentedCount(), 2);
        QCOMPARE(panels.created(), 1);
        QCOMPARE(manager.viewerCounter(), 1);
        manager.closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(under.viewerSession(1)), kWaitMs);
    }

    // The shell of panel 1 exits: its panel closes and tears down its own
    // viewer session only. Panel 12's session, whose name begins with panel
    // 1's (and the only one left that does), keeps its panel and its shell.
    void aClosedPanelEndsOnlyItsOwnSession()
    {
        // Guards ran, which the runner's handler fills and tornDown reads, so the two may run on
        // different threads.
        QMutex mutex;
        QStringList ran;
        FakeProcessRunner processes([&mutex, &ran](const ProcessRequest &request) {
            // The real command runs first and is recorded afterwards, so an entry in ran means
            // that command has already finished.
            const ProcessResult result = SystemProcessRunner::shared().run(request);
            QMutexLocker lock(&mutex);
            ran << request.arguments.join(u' ');
            return result;
        });
        RecordingEmulatorPanelFactory panels;
        TerminalEmulatorPanelManager::Dependencies deps;
        deps.control = m_control.get();
        deps.panels = &panels;
        deps.processes = &processes;
        TerminalEmulatorPanelManager manager(std::move(deps));
        QStringList panes;
        // Panel i gets counter i+1, so panes[0] belongs to viewer 1 and panes[11] to viewer 12.
        for (int i = 0; i < 12; ++i) {
            const std::optional<QString> pane = AsyncWait::wait(manager.newTerminal());
            QVERIFY(pane);
            panes << *pane;
        }
        const auto viewer = [&manager](int counter) {
            return EmulatorAttachPlan::viewerSessionName(manager.processId(), counter);
        };
        // Viewers 10, 11 and 12 all begin with viewer 1's name. tmux accepts a prefix only if it
        // is unique, so with 10 and 11 gone an inexact kill of viewer 1 would hit viewer 12.
        manager.panel(panes[9])->close();
        manager.panel(panes[10])->close();
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(viewer(10)) && !sessions().contains(viewer(11)), kWaitMs);

        auto *first = qobject_cast<RecordingEmulatorPanel *>(manager.panel(panes[0]));
        // Waits for the shell's first output, so that "exit" is typed into a terminal that is
        // attached and has a prompt.
        QTRY_VERIFY_WITH_TIMEOUT(!first->terminalView()->screenText().trimmed().isEmpty(), kWaitMs);
        typeText(first->terminalView(), QStringLiteral("exit"));
        // When the shell exits, its pane and window go, the viewer session loses its only window
        // and the client ends. The panel has to close from that alone.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.hasPanel(panes[0]), kWaitMs);
        const auto tornDown = [&] {
            QMutexLocker lock(&mutex);
            return std::any_of(ran.cbegin(), ran.cend(), [&](const QString &command) {
                // endsWith tells viewer 1 from viewer 12, whose name only contains it. Waiting for
                // this command to have run gives the checks below their meaning.
                return command.contains(QLatin1String("kill-session -t")) && command.endsWith(viewer(1));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(tornDown(), kWaitMs);
        QVERIFY(sessions().contains(viewer(12)));
        QVERIFY(manager.hasPanel(panes[11]));
        QVERIFY(allPanes().contains(panes[11]));
        QVERIFY(!allPanes().contains(panes[0]));
        manager.closeAll();
        for (const QString &pane : panes)
            QTRY_VERIFY_WITH_TIMEOUT(!allPanes().contains(pane), kWaitMs);
    }

    // A new terminal whose panel cannot be set up leaves no shell behind.
    void aNewTerminalThatFailsKillsItsShell()
    {
        // Only new-session fails. The shell itself is spawned through the real daemon, so there is
        // a real pane to be left behind.
        FakeProcessRunner processes([](const ProcessRequest &request) {
            // Two arguments precede the tmux command name, hence mid(2). value(0) gives an empty
            // string instead of failing on a short list.
            if (request.arguments.mid(2).value(0) == QStringLiteral("new-session"))
                return FakeProcessRunner::exited(1, {}, "no server running on the socket\n");
            return FakeProcessRunner::exited(0);
        });
        RecordingEmulatorPanelFactory panels;
        TerminalEmulatorPanelManager::Dependencies deps;
        deps.control = m_control.get();
        deps.panels = &panels;
        deps.processes = &processes;
        TerminalEmulatorPanelManager manager(std::move(deps));
        QSignalSpy failures(&manager, &TerminalEmulatorPanelManager::attachFailed);
        // An announced message that never arrives fails the test, so this checks the log as well.
        // A pattern is used because the arguments contain the process id.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^newTerminal failed: tmux new-session .* exited 1: "
                                                                              "no server running on the socket$")));
        QCOMPARE(AsyncWait::wait(manager.newTerminal()), std::optional<QString>());
        QCOMPARE(failures.size(), 1);
        // The signal's first argument is the pane id, the only way to learn it here since
        // newTerminal returned nothing.
        const QString spawned = failures.at(0).at(0).toString();
        QVERIFY(spawned.startsWith(u'%'));
        QCOMPARE(panels.created(), 0);
        // Not polled, so the kill must be complete before newTerminal returns. The fake runner
        // executes nothing, so the pane cannot have been ended through it.
        QVERIFY(!allPanes().contains(spawned));
    }

    // Cancelled while its shell is spawning: no panel ever appears and the
    // spawned shell is killed.
    void cancelledWhileSpawning()
    {
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        // The spawned pane's id never reaches the test, so the whole list is compared before and
        // after.
        const QStringList before = allPanes();
        // The task runs up to its first wait. closeAll follows before events are processed, so the
        // cancellation lands ahead of the daemon's answer.
        QCoro::Task<std::optional<QString>> spawning = under.manager->newTerminal();
        under.manager->closeAll();
        QCOMPARE(AsyncWait::wait(std::move(spawning)), std::optional<QString>());
        QCOMPARE(panels.created(), 0);
        QCOMPARE(under.manager->panelCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(allPanes(), before, kWaitMs);
    }

    // The tmux client ending on its own closes the panel, once, and tears down.
    void clientEndingClosesThePanel()
    {
        const QString pane = spawnPane();
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        TerminalEmulatorPanelManager &manager = *under.manager;
        AsyncWait::wait(manager.attachToExistingPane(pane, QStringLiteral("agent")));
        // The panel is destroyed during this test. QPointer turns null then, which the last check
        // relies on; a plain pointer would dangle.
        QPointer<RecordingEmulatorPanel> panel = qobject_cast<RecordingEmulatorPanel *>(manager.panel(pane));
        QVERIFY(panel);
        QSignalSpy closings(panel.data(), &EmulatorPanel::closing);
        const QString viewer = under.viewerSession(1);
        // The client must be attached first, as detaching a session without clients would end
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(tmux({QStringLiteral("list-clients"), QStringLiteral("-t"), viewer}).contains(viewer),
                                 kWaitMs);
        // Detaches the client from outside, without touching the panel or the shell, so the
        // manager learns of it only through the client's exit.
        tmux({QStringLiteral("detach-client"), QStringLiteral("-s"), viewer});
        QTRY_COMPARE_WITH_TIMEOUT(manager.panelCount(), 0, kWaitMs);
        // The client's end and the teardown that follows must not announce the closing twice.
        QCOMPARE(closings.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(viewer), kWaitMs);
        QVERIFY(allPanes().contains(pane));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), kWaitMs);
    }

    // The first attach of a run sweeps unattached viewer sessions of earlier
    // runs, and nothing else.
    void staleSessionSweep()
    {
        const QString pane = spawnPane();
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        const QString stale = QStringLiteral("vorlix-view-1-1");
        // Carries the running process's id with a counter this manager does not reach. It has no
        // client either, so only the own prefix spares it from the sweep.
        const QString own = under.viewerSession(50);
        const QString watched = QStringLiteral("vorlix-view-2-1");
        for (const QString &name : {stale, own, watched, QStringLiteral("work")})
            tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), name});
        // Someone else's client on an old viewer session.
        ForkPtyTerminal client;
        // An attaching tmux client needs a terminal, so it runs on a real pty, with TERM passed
        // explicitly in its environment.
        PseudoTerminal::Launch launch;
        launch.program = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        launch.arguments = {QStringLiteral("-S"), DaemonFixture::tmuxSocket(), QStringLiteral("attach-session"),
                            QStringLiteral("-t"), watched};
        launch.environment = {QStringLiteral("TERM=xterm-256color"), QStringLiteral("LANG=C.UTF-8")};
        QString error;
        QVERIFY2(client.start(launch, &error), qPrintable(error));
        // The sweep judges by attached clients. Starting it before this client shows up would make
        // the watched session a rightful victim.
        QTRY_VERIFY_WITH_TIMEOUT(tmux({QStringLiteral("list-clients"), QStringLiteral("-t"), watched}).contains(watched),
                                 kWaitMs);

        AsyncWait::wait(under.manager->attachToExistingPane(pane, QStringLiteral("agent")));
        QTRY_VERIFY_WITH_TIMEOUT(!sessions().contains(stale), kWaitMs);
        const QStringList left = sessions();
        QVERIFY(left.contains(own));
        QVERIFY(left.contains(watched));
        QVERIFY(left.contains(QStringLiteral("work")));
        QVERIFY(left.contains(under.viewerSession(1)));
        under.manager->closeAll();
        // The tmux server is shared with the other tests, so the sessions made here are removed by
        // hand; the stale one is already gone.
        for (const QString &name : {own, watched, QStringLiteral("work")})
            tmux({QStringLiteral("kill-session"), QStringLiteral("-t"), name});
    }

    // The panel's client moved to another session comes back.
    void pinGuardSnapsBack()
    {
        const QString pane = spawnPane();
        RecordingEmulatorPanelFactory panels;
        // The guard works at intervals, and 200 ms instead of the default 2 s keeps the learning
        // and the snap back quick.
        ManagerUnderTest under(*m_control, panels, std::chrono::milliseconds(200));
        AsyncWait::wait(under.manager->attachToExistingPane(pane, QStringLiteral("agent")));
        const QString viewer = under.viewerSession(1);
        const QString listFormat = QStringLiteral("#{client_tty} #{client_session}");
        // The guard learns the panel's client.
        QTRY_VERIFY_WITH_TIMEOUT(under.manager->clientDevice(pane).has_value(), kWaitMs);
        // Read only after the guard has learned it. A client moved earlier would be unknown to the
        // guard, which then answers steady and brings nothing back.
        const QString device = *under.manager->clientDevice(pane);
        QCOMPARE(tmux({QStringLiteral("list-clients"), QStringLiteral("-t"), viewer, QStringLiteral("-F"),
                       QStringLiteral("#{client_tty}")}),
                 device);
        tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("elsewhere")});
        // Announced before the switch, because the guard may log at any moment after it.
        QTest::ignoreMessage(QtCriticalMsg, QStringLiteral("pin guard: client left %1 — snapping back").arg(viewer).toUtf8().constData());
        tmux({QStringLiteral("switch-client"), QStringLiteral("-c"), device, QStringLiteral("-t"), QStringLiteral("elsewhere")});
        // The same device must be listed with the viewer session again, which shows that the
        // client was moved back rather than replaced.
        QTRY_VERIFY_WITH_TIMEOUT(tmux({QStringLiteral("list-clients"), QStringLiteral("-F"), listFormat})
                                     .contains(device + u' ' + viewer),
                                 kWaitMs);
        under.manager->closeAll();
        tmux({QStringLiteral("kill-session"), QStringLiteral("-t"), QStringLiteral("elsewhere")});
    }

    // The protected attach measures the window first and gives back what it
    // found; a geometry that is not exactly two integers ends it before the
    // window is touched. (tmux answered by a fake here, the daemon is real.)
    void protectedAttachCommands_data()
    {
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<bool>("attaches");
        QTest::newRow("two integers") << QStringLiteral("80 24") << true;
        // Words that are not integers are passed over, so this yields 80 and 24 just as the plain
        // row does.
        QTest::newRow("words skipped") << QStringLiteral("w 80 by 24") << true;
        QTest::newRow("one integer") << QStringLiteral("80") << false;
        QTest::newRow("three integers") << QStringLiteral("80 24 1") << false;
    }
    void protectedAttachCommands()
    {
        QFETCH(QString, geometry);
        QFETCH(bool, attaches);
        const QString pane = spawnPane();
        const QString window = paneFormat(pane, QStringLiteral("#{window_id}"));
        // Answers in tmux's place. The pane_id question has to be tested before the general
        // display-message case, or it would receive the geometry.
        FakeProcessRunner processes([geometry](const ProcessRequest &request) {
            const QStringList args = request.arguments.mid(2);
            const QString verb = args.value(0);
            if (verb == QStringLiteral("show-options"))
                return FakeProcessRunner::exited(0, "window-size latest\n");
            // Differs from the pane being attached, so the teardown has to end with a select-pane
            // back to %7.
            if (verb == QStringLiteral("display-message") && args.last() == QStringLiteral("#{pane_id}"))
                return FakeProcessRunner::exited(0, "%7\n");
            if (verb == QStringLiteral("display-message"))
                return FakeProcessRunner::exited(0, geometry.toUtf8() + '\n');
            if (verb == QStringLiteral("new-session"))
                return FakeProcessRunner::exited(0, "@42\n");
            return FakeProcessRunner::exited(0);
        });
        auto commands = [&processes] {
            QStringList lines;
            for (const ProcessRequest &request : processes.requests()) {
                // The stale sweep's listing is left out, so the comparisons cover only the
                // commands of the attach and its teardown.
                if (request.arguments.value(2) != QStringLiteral("list-sessions"))
                    lines << request.arguments.mid(2).join(u' ');
            }
            return lines;
        };
        RecordingEmulatorPanelFactory panels;
        TerminalEmulatorPanelManager::Dependencies deps;
        deps.control = m_control.get();
        deps.panels = &panels;
        deps.processes = &processes;
        // Keeps the launch data without starting a tmux client, so the arguments can be read back
        // below.
        deps.makeTerminal = [] { return std::make_unique<InMemoryPseudoTerminal>(); };
        TerminalEmulatorPanelManager manager(std::move(deps));
        const QString viewer = EmulatorAttachPlan::viewerSessionName(manager.processId(), 1);
        // The option is read before anything is resized, since resize-window would overwrite it
        // with manual and the window's own value would be lost.
        const QStringList measuring{
            QStringLiteral("show-options -w -t %1 window-size").arg(window),
            QStringLiteral("display-message -p -t %1 #{pane_id}").arg(window),
            QStringLiteral("display-message -p -t %1 #{window_width} #{window_height}").arg(window)};

        QSignalSpy failures(&manager, &TerminalEmulatorPanelManager::attachFailed);
        // Registered only for the failing rows, because an expected message that does not arrive
        // is itself a failure.
        if (!attaches) {
            QTest::ignoreMessage(QtCriticalMsg, qUtf8Printable(QStringLiteral("attach %1 failed: tmux display-message exited 0: "
                                                                              "unparseable window geometry '%2'")
                                                                   .arg(pane, geometry)));
        }
        AsyncWait::wait(manager.attachToExistingPane(pane, QStringLiteral("agent")));
        if (!attaches) {
            QCOMPARE(failures.size(), 1);
            // Only the three reading commands ran, so the window is as it was. The viewer number
            // had already been taken and is not given back.
            QCOMPARE(commands(), measuring);
            QCOMPARE(manager.viewerCounter(), 1);
            return;
        }
        QCOMPARE(failures.size(), 0);
        // The window is fixed at its measured 80x24 before it is linked into the viewer session.
        // The @42 killed later is the id the fake returned for new-session.
        const QStringList setup{
            QStringLiteral("resize-window -t %1 -x 80 -y 24").arg(window),
            QStringLiteral("new-session -d -P -F #{window_id} -s %1").arg(viewer),
            QStringLiteral("set-option -t =%1: status off").arg(viewer),
            QStringLiteral("set-option -t =%1: mouse off").arg(viewer),
            QStringLiteral("link-window -s %1 -t =%2:99").arg(window, viewer),
            QStringLiteral("kill-window -t @42"),
            QStringLiteral("select-pane -t %1").arg(pane)};
        // The whole list is compared in order, so an added, missing or moved command fails here.
        QCOMPARE(commands(), measuring + setup);
        auto *terminal = qobject_cast<InMemoryPseudoTerminal *>(manager.panel(pane)->terminalView()->terminal());
        QVERIFY(terminal);
        QCOMPARE(terminal->launch().arguments.mid(2),
                 QStringList({"attach-session", "-t", u'=' + viewer, "-f", "ignore-size"}));
        QVERIFY(terminal->launch().environment.contains(QStringLiteral("TERM=xterm-256color")));

        const qsizetype before = commands().size();
        manager.closeAll();
        // Terminated within closeAll itself, exactly once. The pointer is used after that call, so
        // the panel must not delete its terminal right away.
        QCOMPARE(terminal->terminateCount(), 1);
        // Waits for the four teardown commands listed below; a step added to the teardown changes
        // this number too.
        QTRY_COMPARE_WITH_TIMEOUT(commands().size(), before + 4, kWaitMs);
        const QStringList teardown{
            QStringLiteral("kill-session -t =%1").arg(viewer),
            QStringLiteral("resize-window -t %1 -x 80 -y 24").arg(window),
            QStringLiteral("set-option -w -t %1 window-size latest").arg(window),
            QStringLiteral("select-pane -t %7")};
        QCOMPARE(commands().mid(before), teardown);
    }

    void failedAttachIsReported()
    {
        RecordingEmulatorPanelFactory panels;
        ManagerUnderTest under(*m_control, panels);
        QSignalSpy failures(under.manager.get(), &TerminalEmulatorPanelManager::attachFailed);
        // No pane %999 exists, so the attach ends at the first lookup. That comes before a viewer
        // number is taken, so the counter stays 0, unlike after a bad geometry, where it is 1.
        QTest::ignoreMessage(QtCriticalMsg, "attach %999 failed: attach-info failed");
        AsyncWait::wait(under.manager->attachToExistingPane(QStringLiteral("%999"), QStringLiteral("gone")));
        QCOMPARE(failures.size(), 1);
        // The signal's second argument is the bare error text, without the "attach %999 failed: "
        // that the log line puts in front.
        QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("attach-info failed"));
        QCOMPARE(panels.created(), 0);
        QCOMPARE(under.manager->viewerCounter(), 0);
    }
};

VORLIX_TEST_MAIN_GUI(EmulatorPanelManagerTest)
#include "EmulatorPanelManagerTest.moc"
