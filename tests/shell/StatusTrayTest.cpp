/*
 * Drives the status tray through its public surface: toggling the panel, starting without a system
 * tray, triggering menu actions and reading their texts, then sampling pixels of the drawn icon.
 * The tray tests build a fixture, take its app context, and hand that context's services and a QML
 * engine to a new tray, so what happens in the tray can be observed on those same services. The
 * icon tests need none of this and call the static label functions directly. The language manager
 * is shared by the whole process, so a test that switches it has to switch it back.
 */
#include "PanelFixture.h"
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Shell/MainWindowController.h>
#include <Shell/MenuBarLabel.h>
#include <Shell/StatusPanelPlacement.h>
#include <Shell/StatusTray.h>
#include <Shell/WindowActivationPolicy.h>
#include <Shell/VorlixTerminalCommands.h>
#include <Shell/WindowLaunchSettings.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QTest>
#include <QTimer>


class StatusTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelOpensTopRightWithoutIconGeometry()
    {
        // Locals are destroyed in reverse order, so the tray goes first, then the engine, then the
        // fixture whose objects were handed to both. Keep this order of declaration.
        PanelFixture fixture;
        AppContext &app = fixture.app();
        QQmlEngine engine;
        app.provideTo(engine);
        // Lets the engine find QML modules under the resource root; it is set before the first
        // toggle, which needs the panel window to exist.
        engine.addImportPath(QStringLiteral("qrc:/"));
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings, app.terminalCommands},
                        engine);
        tray.togglePanel();
        QQuickWindow *panel = tray.panelWindow();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QVERIFY(panel->flags().testFlag(Qt::FramelessWindowHint));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The empty rectangle stands for an icon without known geometry. The expected point comes
        // from the same placement function, so this checks that the tray uses it with the primary
        // screen's available area, not the arithmetic inside it.
        QCOMPARE(panel->position(), StatusPanelPlacement::topLeft(QRect(), area, panel->size()));
        QVERIFY(panel->findChild<QQuickItem *>(QStringLiteral("quitRow")));
        tray.togglePanel();
        QVERIFY(!panel->isVisible());
    }

    // Runs only where the platform has no tray; elsewhere start() would not take the fallback
    // path, so the test is skipped.
    void withoutTrayTheMainWindowOpensAtLaunch()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("a system tray is available here");
        PanelFixture fixture;
        AppContext &app = fixture.app();
        QQmlEngine engine;
        app.provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent root(&engine);
        // A bare Item is enough content for a window. The controller is configured before start(),
        // because start() itself opens the main window here.
        root.setData("import QtQuick\nItem {}\n", QUrl());
        MainWindowController &controller = app.mainWindow;
        controller.configure(&root);
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings, app.terminalCommands},
                        engine);
        QVERIFY(!tray.start());
        QVERIFY(controller.window());
        QVERIFY(controller.window()->isVisible());
        QVERIFY(fixture.model()->offeredInMainWindow());

        // Closing the window leaves the app running; a later start (the raise
        // hand-off) brings the same window back.
        QEventLoop loop;
        // The code 42 tells this timer's exit from an application quit, which ends loops with 0.
        // Half a second leaves time for the close, and for anything it sets off, to be handled
        // first.
        QTimer::singleShot(500, &loop, [&loop] { loop.exit(42); });
        QTimer::singleShot(0, controller.window(), [&controller] { controller.window()->close(); });
        QCOMPARE(loop.exec(), 42);
        QVERIFY(!controller.window()->isVisible());
        // The pointer is taken while the window is hidden; comparing it after the reopening shows
        // that the window was kept and not built anew.
        QQuickWindow *window = controller.window();
        app.navigator.showMainWindow();
        QCOMPARE(controller.window(), window);
        QVERIFY(window->isVisible());
    }

    // The tray menu's Quit is the panel's quit flow: with a daemon whose work
    // cannot be checked here, it asks first instead of ending the app.
    void trayQuitRunsTheQuitFlow()
    {
        PanelFixture fixture;
        AppContext &app = fixture.app();
        // Reports a running daemon, the state in which quitting has to ask before it ends
        // anything.
        fixture.setDaemon({{QStringLiteral("running"), true}, {QStringLiteral("pid"), 4242}});
        QQmlEngine engine;
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings, app.terminalCommands},
                        engine);
        QAction *quit = tray.menu()->findChild<QAction *>(QStringLiteral("quit"));
        QVERIFY(quit);
        QCOMPARE(quit->text(), QStringLiteral("Quit"));
        int terminated = 0;
        QObject::connect(&app.quitFlow, &StatusPanelQuitFlow::terminateRequested, &app.quitFlow, [&] { ++terminated; });
        QEventLoop loop;
        // The zero timer fires only once the loop runs, so the connection made below is in place
        // before the action triggers.
        QTimer::singleShot(0, quit, &QAction::trigger);
        QObject::connect(&app.quitFlow, &StatusPanelQuitFlow::awaitingConfirmationChanged, &loop,
                         [&loop] { loop.exit(1); });
        // A fallback of 30 seconds: if the flow never asks, the loop returns 0 and the comparison
        // with 1 fails instead of the test hanging.
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(0); });
        QCOMPARE(loop.exec(), 1);
        // The change signal alone does not tell which way the state went, so the state is read as
        // well.
        QVERIFY(app.quitFlow.awaitingConfirmation());
        QCOMPARE(terminated, 0);
        app.quitFlow.cancel();
    }

    // The tray menu's New Terminal, with its shortcut, asks for a new terminal.
    void trayNewTerminal()
    {
        PanelFixture fixture;
        AppContext &app = fixture.app();
        QQmlEngine engine;
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings, app.terminalCommands},
                        engine);
        QAction *item = tray.menu()->findChild<QAction *>(QStringLiteral("new-terminal"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("New Terminal"));
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
        // The spy has to exist before the trigger. No event loop runs in between, so the request
        // must be emitted within the trigger call itself.
        QSignalSpy requests(&app.terminalCommands, &VorlixTerminalCommands::newTerminalRequested);
        item->trigger();
        QCOMPARE(requests.size(), 1);
    }

    // The menu speaks the app's language, the surfaces' names included, and
    // follows a switch made while the app runs.
    void trayMenuFollowsTheLanguage()
    {
        PanelFixture fixture;
        AppContext &app = fixture.app();
        QQmlEngine engine;
        LanguageManager &language = LanguageManager::shared();
        // Set up before the first switch, because a failing check returns from the function early;
        // the guard still restores English, which other tests here compare against literally.
        const auto english = qScopeGuard([&language] { language.setLanguage(QStringLiteral("en")); });
        language.setLanguage(QStringLiteral("de"));
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings, app.terminalCommands},
                        engine);
        // Looks the action up by object name on every call, so no pointer is held across a
        // language switch. A missing action yields an empty string instead of a crash.
        const auto text = [&tray](const char *name) {
            QAction *action = tray.menu()->findChild<QAction *>(QLatin1String(name));
            return action ? action->text() : QString();
        };
        // German is already active when the tray is built, so the first pass covers the initial
        // texts and the second, Japanese, a live switch.
        for (const QString code : {QStringLiteral("de"), QStringLiteral("ja")}) {
            language.setLanguage(code);
            QCOMPARE(text("quit"), LanguageManager::text(QStringLiteral("tray.quit")));
            QCOMPARE(text("terminal-viewer"), LanguageManager::text(QStringLiteral("Live Terminal")));
            QCOMPARE(text("settings"), LanguageManager::text(QStringLiteral("Settings")));
            // Both sides of the equality checks above use the same lookup, so they could agree on
            // an untranslated text; these two checks rule out the English wording.
            QVERIFY(text("terminal-viewer") != QLatin1String("Live Terminal"));
            QVERIFY(text("quit") != QLatin1String("Quit"));
        }
    }

    // The tray icon's status dot.
    void dotColor_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("serving");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QColor>("colour");
        const QColor green(52, 199, 89);
        // Built from fractions because QColor compares 16-bit channels exactly: 0.3 is stored near
        // 19660, while an 8-bit 77 becomes 77 * 257 = 19789 and would not match.
        const QColor softGreen = QColor::fromRgbF(0.3f, 0.8f, 0.3f, 0.8f);
        const QColor orange(255, 149, 0);
        const QColor red(255, 59, 48);
        QTest::newRow("running and serving") << true << true << true << green;
        QTest::newRow("running, idle") << true << false << false << softGreen;
        QTest::newRow("stopped, paired") << false << false << true << orange;
        QTest::newRow("stopped, not paired") << false << false << false << red;
        // Serving counts only while running: this row expects the same orange as "stopped,
        // paired", and the next the same red as "stopped, not paired".
        QTest::newRow("serving but not running") << false << true << true << orange;
        QTest::newRow("serving, not running, not paired") << false << true << false << red;
    }
    void dotColor()
    {
        QFETCH(bool, running);
        QFETCH(bool, serving);
        QFETCH(bool, paired);
        QFETCH(QColor, colour);
        QCOMPARE(MenuBarLabel::dotColor(running, serving, paired), colour);
    }

    // On a plain white 22 px base, the dot must cover (19, 19) near the lower right corner and
    // leave (3, 3) near the upper left untouched.
    void composedIconCarriesTheDot()
    {
        QPixmap base(22, 22);
        base.fill(Qt::white);
        const QIcon icon = MenuBarLabel::compose(QIcon(base), QColor(255, 59, 48));
        const QImage image = icon.pixmap(22, 22).toImage();
        QCOMPARE(image.pixelColor(19, 19), QColor(255, 59, 48));
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
    }

    // The tray asks for its icon at a size of its own: the app's icon shows
    // at each of them (its opaque body, the prompt's white stroke), with the dot.
    void trayLabelShowsTheAppIconAtEachSize_data()
    {
        QTest::addColumn<int>("side");
        // newRow copies the name, so the temporary string behind qPrintable may go away after the
        // call.
        for (const int side : {16, 22, 24, 32, 48, 64})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(side))) << side;
    }
    void trayLabelShowsTheAppIconAtEachSize()
    {
        QFETCH(int, side);
        // Not running and not paired gives the red dot, which the last check relies on.
        const QImage image = MenuBarLabel::label(false, false, false).pixmap(side, side).toImage();
        // An icon may return a pixmap smaller than requested; the exact size is checked first
        // because the sample points below are fractions of the side.
        QCOMPARE(image.size(), QSize(side, side));
        // The body, left of the prompt.
        const QColor body = image.pixelColor(side * 3 / 16, side / 2);
        QCOMPARE(body.alpha(), 255);
        QVERIFY2(body.blue() > body.red(), qPrintable(body.name()));
        // The prompt's white stroke, at the tip of its chevron: lighter than the body.
        const QColor stroke = image.pixelColor(side * 28 / 64, side / 2);
        // The margin of 30 allows for a stroke blended with the body at small sizes. The sample
        // point scales with the side: x is 7 at 16 px and 28 at 64 px.
        QVERIFY2(stroke.red() > body.red() + 30 && stroke.green() > body.green() + 30,
                 qPrintable(stroke.name() + QLatin1Char(' ') + body.name()));
        // The dot.
        const QColor dot = image.pixelColor(side - 1 - side / 8, side - 1 - side / 8);
        // The point lies an eighth in from the lower right corner: 13 at 16 px, 55 at 64 px. The
        // green limit of 100 accepts the red dot (59) and rejects the orange one (149).
        QVERIFY2(dot.red() == 255 && dot.green() < 100, qPrintable(dot.name(QColor::HexArgb)));
    }
};

// The tray's QMenu is a widget and needs a QApplication to exist before it is created. The moc
// include comes after the class because Q_OBJECT is used in a source file.
VORLIX_TEST_MAIN_WIDGETS(StatusTrayTest)
#include "StatusTrayTest.moc"
