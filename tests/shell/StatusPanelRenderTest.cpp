/*
 * Loads the status panel, its popup and the main window from QML, drives them with mouse and
 * keyboard, and checks what is visible, focused, scrolled or cut off. The state comes from a
 * PanelFixture whose setters feed the panel's model, from a daemon installed in the temporary home
 * and then polled, or from a plain AppContext. Items are found by objectName, so renaming one in
 * the QML breaks the tests here. Language and theme preference belong to the whole process, so
 * tests that change them put them back through scope guards.
 */
#include "support/QmlRenderer.h"
#include "PanelFixture.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Foundation/DiagnosticsSettingsFile.h>
#include <Foundation/LanguageManager.h>
#include <Platform/XdgPaths.h>
#include <Shell/AutostartLoginItemService.h>
#include <Shell/LaunchAtLoginSettings.h>
#include <Shell/MainWindowRouter.h>
#include <Supervision/StatusPoller.h>
#include <UiKit/KeyboardFocus.h>
#include <UiKit/ThemeManager.h>

#include "support/Contrast.h"

#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QScopeGuard>
#include <QFile>

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


// Renders the status panel popup and the main window offscreen for review,
// and checks the panel holds its rows.
class StatusPanelRenderTest : public QObject {
    Q_OBJECT
    // A window holding the panel with the model it is handed.
    static QByteArray panelWindow(int width, const char *height)
    {
        // The height is pasted in as QML source, so it may be a number or an expression: "1000"
        // gives a fixed window, "panel.implicitHeight" one that follows its content. The model is
        // a required property, so creating the window fails unless it is among the initial
        // properties.
        return "import QtQuick\nimport Vorlix.Shell\n"
               "Window { id: root; width: " + QByteArray::number(width) + "; height: " + height
            + "; visible: true; color: \"white\"\n"
              "  required property StatusPanelModel model\n"
              "  property alias panel: panel\n"
              "  StatusPanel { id: panel; anchors.fill: parent; model: root.model } }\n";
    }

    // The daemon's tool in the home folder, and its service installed.
    static QString daemonTool() { return qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin/vorlix"); }
    // Runs the tool with "daemon" and the verb and blocks until it ends, for at most 60 seconds.
    // The path is built from VORLIX_HOME on each call, so installDaemon() has to come first.
    static ProcessResult tool(const QString &verb)
    {
        ProcessRequest request;
        request.program = daemonTool();
        request.arguments = {QStringLiteral("daemon"), verb};
        request.timeout = std::chrono::seconds(60);
        return SystemProcessRunner::shared().run(request);
    }
    static bool installDaemon()
    {
        TempHome *temp = TempHome::current();
        const QString home = temp->path(QStringLiteral("vorlix-home"));
        // Has to be set before daemonTool() is called on the next line, which builds its path from
        // this variable.
        temp->setEnv("VORLIX_HOME", home);
        const QString bin = daemonTool();
        // More than one test installs the daemon, and QFile::copy() fails when the target exists.
        QFile::remove(bin);
        // The steps depend on each other and stop at the first failure: the folder, the copy, the
        // right to execute it, and only then the service that the copied tool installs.
        return QDir().mkpath(home + QStringLiteral("/bin")) && QFile::copy(QStringLiteral(VORLIX_DAEMON_BIN), bin)
            && QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && tool(QStringLiteral("install-service")).succeeded();
    }
    static bool pollOnce(StatusPoller &poller)
    {
        // The result tells only that the poll answered within 30 seconds, not what it found;
        // callers check isRunning() themselves.
        bool done = false;
        poller.poll([&] { done = true; });
        return TestWait::until([&] { return done; }, 30000);
    }

    // Every section that needs the user's attention, and an update under way.
    static void showEveryRecoverySection(PanelFixture &fixture)
    {
        // The scrolling tests rely on these sections together being taller than smallScreenHeight.
        // Taking one out can leave them with nothing to scroll.
        fixture.setProvisionFailure(QStringLiteral("replacementRolledBack"));
        fixture.setDaemon({{QStringLiteral("paired"), true}});
        fixture.setRollbackPin(QStringLiteral("9f2c4e7a1b3d5f60718293a4b5c6d7e8"));
        fixture.setIdentityMigration(true, false);
        fixture.setPermissionLost({QStringLiteral("accessibility")});
        fixture.setFdaNeeded(true);
        fixture.setUpdate({{QStringLiteral("kind"), QStringLiteral("updateAvailable")},
                           {QStringLiteral("version"), QStringLiteral("1.4.0")},
                           {QStringLiteral("build"), 44}});
        fixture.setInstall({{QStringLiteral("kind"), QStringLiteral("installing")},
                            {QStringLiteral("progress"), QStringLiteral("Downloading…")},
                            {QStringLiteral("fraction"), 0.5}});
    }

    // The free height of a 768-pixel screen, less the popup's margin.
    static constexpr int smallScreenHeight = 768 - 16;

    // Whether the item lies wholly within what the panel's scroller shows.
    static bool shownByScroller(QQuickItem *scroller, QQuickItem *item)
    {
        // Both rectangles are taken to the scene, because the item lies in content that moves and
        // its own coordinates do not show the scroll offset. With a view from 0 to 752, a row from
        // 740 to 770 is only partly in sight and so counts as not shown.
        const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && rect.height() > 0 && view.contains(rect);
    }

private Q_SLOTS:
    // The popup the tray opens: frameless, holding the panel with the model
    // it is handed.
    void statusPanelPopup()
    {
        PanelFixture fixture;
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        // With this path "import Vorlix.Shell" is looked for in the resources under
        // qrc:/Vorlix/Shell, where the modules linked into the test are.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
        // The model goes in as an initial property, so it is set before the object's creation is
        // completed, and the first look at the bindings does not find it missing.
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *popup = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(popup);
        QVERIFY(popup->flags().testFlag(Qt::FramelessWindowHint));
        // Only the presence of these items is checked, as findChild() returns hidden ones too. The
        // name doubles as the failure message, to tell which one is missing.
        for (const char *name : {"statusPanelHeader", "statusSection", "primaryControls", "windowLaunchRow",
                                 "relay-section-readonly", "languageRow", "quitRow"})
            QVERIFY2(popup->findChild<QQuickItem *>(QString::fromLatin1(name)), name);
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QVERIFY(popup->height() > 150);
    }

    // The panel over the reference daemon, running and then stopped.
    void statusPanelWithTheDaemon()
    {
        // Done before the fixture is built, so that VORLIX_HOME already names this home when the
        // app's objects are created.
        QVERIFY(installDaemon());

        PanelFixture fixture;
        StatusPoller &poller = *fixture.poller();
        QVERIFY(pollOnce(poller));
        QVERIFY(poller.isRunning());
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The window takes its height from the panel, so the saved pictures show all of it in both
        // states without scrolling.
        component.setData(panelWindow(300, "panel.implicitHeight"), QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        auto *panel = window->findChild<QQuickItem *>(QStringLiteral("statusPanel"));
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Looks the item up on every call, so rows that are created or destroyed as the state
        // changes are judged as they are now. A row that does not exist counts as not visible, so
        // a negated check passes for a hidden row and for a missing one.
        const auto visible = [&](const char *name) {
            auto *item = window->findChild<QQuickItem *>(QString::fromLatin1(name));
            return item && item->isVisible();
        };
        const auto text = [&](const char *name) {
            auto *item = window->findChild<QQuickItem *>(QString::fromLatin1(name));
            return item ? item->property("text").toString() : QString();
        };
        // Only the first row is awaited; the others depend on the same state and must be right by
        // then.
        QTRY_VERIFY(visible("stopDaemonRow"));
        QVERIFY(visible("restartDaemonRow"));
        QVERIFY(visible("liveTerminalRow"));
        QVERIFY(!visible("startDaemonRow"));
        QVERIFY(visible("statusPid"));
        // The expected number comes from the poller, as the process ID differs on every run.
        QCOMPARE(text("statusPid"), QStringLiteral("PID %1").arg(*poller.pid()));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("status-panel-running.png"));

        // Stopped with the tool and not through the panel, so the poll that follows is what brings
        // the change into the model.
        QVERIFY(tool(QStringLiteral("stop")).succeeded());
        QVERIFY(pollOnce(poller));
        QVERIFY(!poller.isRunning());
        QTRY_VERIFY(!visible("stopDaemonRow"));
        QVERIFY(!visible("restartDaemonRow"));
        QVERIFY(!visible("liveTerminalRow"));
        QVERIFY(!visible("statusPid"));
        // Stopped, paired or not (the reference daemon is not): the panel says
        // so and offers Start, with the pairing row.
        QVERIFY(visible("startDaemonRow"));
        QVERIFY(visible("pairingRow"));
        QCOMPARE(text("statusLabel"), QStringLiteral("Daemon stopped"));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("status-panel-stopped.png"));
    }

    // Return on Stop Daemon: the row gives way to Start Daemon, which takes
    // the keyboard (not the panel); Return on that: the rows of a running
    // daemon come back and the first of them takes it.
    void aReplacedRowHandsTheKeyboardOn()
    {
        QVERIFY(installDaemon());
        PanelFixture fixture;
        StatusPoller &poller = *fixture.poller();
        QVERIFY(pollOnce(poller));
        QVERIFY(poller.isRunning());
        // A failing check returns from the test at once, and the daemon is a process that would go
        // on running. The guard stops it on every way out, also after the last step, which starts
        // it again.
        const auto stopAtEnd = qScopeGuard([] { tool(QStringLiteral("stop")); });
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // A fixed height, so the window keeps its size while rows give way to each other.
        component.setData(panelWindow(300, "1000"), QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        // Being exposed is not enough for a keyboard test: keyboard focus goes to the active
        // window.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const auto find = [&](const char *name) { return window->findChild<QQuickItem *>(QString::fromLatin1(name)); };
        QTRY_VERIFY(find("stopDaemonRow")->isVisible());
        // The number of stops before the row is left open, so this presses Tab until the row has
        // the focus. The limit of 20 ends the loop when the row cannot be reached, and the
        // comparison below then fails.
        for (int press = 0; press < 20 && window->activeFocusItem() != find("stopDaemonRow"); ++press)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), find("stopDaemonRow"));

        QTest::keyClick(window, Qt::Key_Return);
        // Return runs a real stop of the daemon, which may take longer than the 5 seconds
        // QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(find("startDaemonRow")->isVisible(), 30000);
        QTRY_COMPARE(window->activeFocusItem(), find("startDaemonRow"));
        // In Qt Quick Controls visualFocus is true only for focus that came by keyboard, so having
        // the focus is not enough: the hand-over must also keep the mark that shows it.
        QVERIFY(find("startDaemonRow")->property("visualFocus").toBool());

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find("restartDaemonRow")->isVisible(), 30000);
        // Both Stop and Restart are back now, and the expected one is Restart, not the row on
        // which the first Return was pressed.
        QTRY_COMPARE(window->activeFocusItem(), find("restartDaemonRow"));
    }

    // The sections that need the user's attention, for review.
    void statusPanelRecoverySections()
    {
        PanelFixture fixture;
        showEveryRecoverySection(fixture);
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QString error;
        const QImage image =
            QmlRenderer::renderSource(engine, "import QtQuick\nimport Vorlix.Shell\nStatusPanel {}\n",
                                      QSize(300, 1180), &error,
                                      {{QStringLiteral("model"), QVariant::fromValue(fixture.model())}});
        // The test fails only when nothing could be rendered; the picture is saved to be looked at
        // and is not compared with another one.
        QVERIFY2(!image.isNull(), qPrintable(error));
        QmlRenderer::saveToTestOutput(image, QStringLiteral("status-panel-recovery.png"));
    }

    // With every recovery section the panel is taller than a small screen:
    // the tray's popup stays within the screen and the panel scrolls.
    void popupStaysWithinTheScreen()
    {
        PanelFixture fixture;
        showEveryRecoverySection(fixture);
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
        // The limit is handed in as 752, the 768 pixels of the screen less 16, so the result does
        // not depend on the screen the test runs on.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(fixture.model())},
             {QStringLiteral("maximumHeight"), smallScreenHeight}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *popup = qobject_cast<QQuickWindow *>(object.get());
        auto *panel = popup->findChild<QQuickItem *>(QStringLiteral("statusPanel"));
        QVERIFY(panel);
        // The implicit height is what the content asks for, whatever the popup allows. It has to
        // exceed the limit, or the popup's height below would say nothing about the limit being
        // kept.
        QVERIFY(panel->implicitHeight() > smallScreenHeight);
        QCOMPARE(popup->height(), smallScreenHeight);
        auto *scroller = popup->findChild<QQuickItem *>(QStringLiteral("statusPanelScroller"));
        QVERIFY(scroller);
        // A Flickable that is not interactive does not follow the user, and the rows below the
        // edge would then be out of reach.
        QVERIFY(scroller->property("interactive").toBool());
    }

    // Scrolled to its end, the panel with every recovery section shows the
    // relay, language and quit rows; rendered light and dark for review.
    void recoveryPanelScrollsToQuit_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void recoveryPanelScrollsToQuit()
    {
        QFETCH(bool, dark);
        PanelFixture fixture;
        showEveryRecoverySection(fixture);
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The look is set by an attached property on the item around the panel and not by the
        // ThemeManager preference, so nothing has to be put back afterwards.
        component.setData("import QtQuick\nimport Vorlix.UiKit\nimport Vorlix.Shell\n"
                          "Window { id: root; width: 300; height: " + QByteArray::number(smallScreenHeight)
                              + "; visible: true; color: \"transparent\"\n"
                                "  required property StatusPanelModel model\n  required property bool dark\n"
                                "  Item { anchors.fill: parent\n"
                                "    VovevTheme.scheme: root.dark ? VovevTheme.Dark : VovevTheme.Light\n"
                                "    StatusPanel { anchors.fill: parent; model: root.model } } }\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(fixture.model())}, {QStringLiteral("dark"), dark}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *scroller = window->findChild<QQuickItem *>(QStringLiteral("statusPanelScroller"));
        QVERIFY(scroller);
        auto *quit = window->findChild<QQuickItem *>(QStringLiteral("quitRow"));
        QVERIFY(quit);
        // Quit must be out of sight at first; otherwise finding it in sight after the scroll would
        // prove nothing.
        QVERIFY(!shownByScroller(scroller, quit));
        // The furthest offset is the content's height less the height of the view: content of 1100
        // in a view of 752 would give 348. At that offset the last row ends at the lower edge of
        // the view.
        const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
        QVERIFY(end > 0);
        scroller->setProperty("contentY", end);
        // All three rows have to fit into the view at this one offset, as nothing is scrolled
        // between the checks.
        for (const char *row : {"relay-section-readonly", "languageRow", "quitRow"})
            QVERIFY2(shownByScroller(scroller, window->findChild<QQuickItem *>(QString::fromLatin1(row))), row);
        // The data tag, light or dark, goes into the file name so the second picture does not
        // replace the first.
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window),
                                      QStringLiteral("status-panel-recovery-scrolled-%1.png")
                                          .arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // Without a tray the rail opens the status panel over the main window,
    // no taller than the window, named in the language shown.
    void mainWindowOpensTheStatusPanel()
    {
        PanelFixture fixture;
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.Shell\n"
                          "Window { id: root; width: 1040; height: 660; visible: true\n"
                          "  required property StatusPanelModel model\n"
                          "  MainWindowView { anchors.fill: parent; statusPanel: root.model } }\n",
                          QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *button = window->findChild<QQuickItem *>(QStringLiteral("railStatusPanelButton"));
        QVERIFY(button);
        QVERIFY(!button->isVisible());  // a tray offers the panel
        // The button is checked right after this call, so its visibility has to follow the model's
        // property within the call.
        fixture.model()->setOfferedInMainWindow(true);
        QVERIFY(button->isVisible());
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QQuickItem *quit = nullptr;
        // The lookup stands inside the condition because QTRY_VERIFY evaluates it again until it
        // holds, and the panel's items may not exist before the panel is opened.
        QTRY_VERIFY((quit = window->findChild<QQuickItem *>(QStringLiteral("quitRow"))) && quit->isVisible());
        auto *panel = window->findChild<QQuickItem *>(QStringLiteral("statusPanel"));
        QVERIFY(panel);
        // The lower bound matters as well: a panel that is not laid out yet has height 0 and would
        // pass the upper bound.
        QTRY_VERIFY(panel->height() > 0 && panel->height() <= window->height());
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("main-window-status-panel.png"));

        // A screen reader names the panel as its button, also after a switch of language.
        auto *popup = window->findChild<QObject *>(QStringLiteral("mainWindowStatusPanel"));
        // A Qt Quick Controls popup is not an item itself. The parent of its content item is the
        // item that stands for it in the scene, and that is where the accessible name is read.
        auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
        QVERIFY(content && content->parentItem());
        // Switches accessibility on as a screen reader would, before the interface is asked for;
        // it is switched off again at the end of the test.
        QAccessible::setActive(true);
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(content->parentItem());
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Status Panel"));
        const QString language = LanguageManager::shared().language();
        // The manager is shared by the whole process, so the guard restores the language also when
        // a check below returns early.
        const auto restoreLanguage = qScopeGuard([&] { LanguageManager::shared().setLanguage(language); });
        LanguageManager::shared().attach(&engine);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // The expected name is looked up and not written out, so a reworded translation does not
        // break the test. The check after it is still needed: a lookup that fell back to English
        // would satisfy this one.
        QTRY_COMPARE(named->text(QAccessible::Name), LanguageManager::text(QStringLiteral("tray.status_panel")));
        QVERIFY(named->text(QAccessible::Name) != QStringLiteral("Status Panel"));
        QAccessible::setActive(false);
    }

    // Opened again after the user scrolled it to its end, the panel over the
    // main window opens at its top (the daemon's state and what is wrong in
    // sight) with the keyboard on its first control.
    void thePanelReopensAtItsTop()
    {
        PanelFixture fixture;
        // Makes the panel taller than the window of 600 pixels, so that there is something to
        // scroll before it is closed and opened again.
        showEveryRecoverySection(fixture);
        fixture.model()->setOfferedInMainWindow(true);
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.Shell\n"
                          "Window { id: root; width: 1040; height: 600; visible: true\n"
                          "  required property StatusPanelModel model\n"
                          "  MainWindowView { anchors.fill: parent; statusPanel: root.model } }\n",
                          QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *button = window->findChild<QQuickItem *>(QStringLiteral("railStatusPanelButton"));
        QVERIFY(button && button->isVisible());
        // Used for both openings, and it works out the centre anew each time, so the second click
        // hits the button wherever it is then.
        const auto open = [&] {
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        };
        const auto find = [&](const char *name) { return window->findChild<QQuickItem *>(QString::fromLatin1(name)); };
        open();
        QQuickItem *scroller = nullptr;
        QTRY_VERIFY((scroller = find("statusPanelScroller")) && scroller->isVisible());
        // Waits until the panel can be scrolled; before its content is laid out, moving the focus
        // down would not shift it.
        QTRY_VERIFY(scroller->property("interactive").toBool());
        // The user goes down to Quit with Tab, and closes the panel there.
        for (int press = 0; press < 60 && window->activeFocusItem() != find("quitRow"); ++press)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), find("quitRow"));
        // The test never sets contentY itself, so an offset above 0 shows that moving the focus
        // scrolled the panel along.
        QTRY_VERIFY(scroller->property("contentY").toReal() > 0);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!scroller->isVisible());

        open();
        QTRY_VERIFY(scroller->isVisible());
        // The scroller found at the first opening is used again, and its old offset must be gone,
        // not just out of sight while the panel was closed.
        QTRY_COMPARE(scroller->property("contentY").toReal(), 0.0);
        QVERIFY(shownByScroller(scroller, find("statusSection")));
        // The keyboard on a control of the panel, with no control above it.
        QQuickItem *focused = nullptr;
        // Waits until the focus is on an item that takes part in the Tab order and lies within the
        // scroller, since right after opening it may still be elsewhere in the window.
        QTRY_VERIFY((focused = window->activeFocusItem()) && focused->activeFocusOnTab()
                    && KeyboardFocus::holds(scroller, focused));
        // The upper edge of the focused control is the limit: every visible, enabled Tab stop in
        // the panel must lie level with it or below. Half a pixel is allowed for rounding, so with
        // a top of 100 a control at 99.6 passes and one at 99 fails.
        const qreal top = focused->mapToScene(QPointF()).y();
        for (QQuickItem *control : scroller->findChildren<QQuickItem *>()) {
            if (control->isVisible() && control->activeFocusOnTab() && control->isEnabled())
                QVERIFY2(control->mapToScene(QPointF()).y() >= top - 0.5, qPrintable(control->objectName()));
        }
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("status-panel-reopened.png"));
    }

    // A privacy switch whose change could not be saved keeps showing the real
    // state and says why; a change that is saved goes into the file.
    void privacySwitchShowsRealState_data()
    {
        // The row is the objectName in the panel, the key the entry in the settings file that the
        // row's switch must write.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::newRow("crash reports") << "crashReportingRow" << "shareCrashReports";
        QTest::newRow("activity") << "activityRecordingRow" << "recordActivity";
    }
    void privacySwitchShowsRealState()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        const QString file = DiagnosticsSettingsFile::path();
        // A file left from an earlier run or data row would keep mkpath() from making a folder of
        // the same name.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));  // a folder where the file must go
        PanelFixture fixture;
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(panelWindow(300, "1000"), QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *rowItem = window->findChild<QQuickItem *>(row);
        QVERIFY(rowItem);
        // Searched for below the row and not in the window, because both privacy rows use the
        // names "switch" and "saveError" for their parts.
        auto *toggle = rowItem->findChild<QQuickItem *>(QStringLiteral("switch"));
        auto *error = rowItem->findChild<QQuickItem *>(QStringLiteral("saveError"));
        QVERIFY(toggle && error);
        // There is only a folder where the settings would be, so no value can be read, and the
        // switch must start on.
        QVERIFY(toggle->property("checked").toBool());
        const auto clickToggle = [&] {
            const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        };
        clickToggle();
        // The switch is on before the click as well as after the failed one, so it is the error
        // that shows the click was handled; only then does the next check mean something.
        QTRY_VERIFY(error->isVisible());
        QVERIFY(toggle->property("checked").toBool());
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("status-panel-%1-failed.png").arg(key));

        QVERIFY(QDir(file).removeRecursively());
        clickToggle();
        QTRY_VERIFY(!toggle->property("checked").toBool());
        QVERIFY(!error->isVisible());
        // Compared as an optional: a key that is missing would give an empty optional, which is
        // not equal to false. So this shows that the value was written and not just assumed.
        QCOMPARE(DiagnosticsSettingsFile::boolValue(key), std::optional<bool>(false));
        clickToggle();
        QTRY_VERIFY(toggle->property("checked").toBool());
        // Switching on again must write true; leaving the key out would not pass, although the
        // switch starts on without it.
        QCOMPARE(DiagnosticsSettingsFile::boolValue(key), std::optional<bool>(true));
    }

    // A switch whose change could not be written stays at the real state and
    // says why; the next change that works clears the reason.
    void launchAtLoginSwitchShowsRealState()
    {
        const QString autostart = XdgPaths::configHome() + QStringLiteral("/autostart");
        // The configuration folder may not exist yet, and opening the blocking file would not
        // create it.
        QDir().mkpath(XdgPaths::configHome());
        QFile blocker(autostart);  // a file where the folder must go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        AppContext app(AppContext::Options{StatusPoller::Startup::Manual});
        QQmlEngine engine;
        app.provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.Shell\n"
                          "Window { width: 520; height: 260; visible: true; color: \"white\"\n"
                          "  LaunchAtLoginSection { x: 16; y: 16; width: 488 } }\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *toggle = window->findChild<QQuickItem *>(QStringLiteral("launchAtLoginToggle"));
        auto *error = window->findChild<QQuickItem *>(QStringLiteral("launchAtLoginError"));
        QVERIFY(toggle && error);
        // With no autostart entry this switch starts off, the other way round from the privacy
        // switches.
        QVERIFY(!toggle->property("checked").toBool());
        const auto clickToggle = [&] {
            const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        };
        clickToggle();
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!toggle->property("checked").toBool());
        // The reason must also be in the settings object, so the text on screen is not the only
        // place that knows of the failure.
        QVERIFY(!app.launchAtLogin.lastErrorText().isEmpty());
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("launch-at-login-failed.png"));

        // Only the obstacle is taken away; the test does not create the folder, so the next click
        // must manage without finding one.
        QVERIFY(QFile::remove(autostart));
        clickToggle();
        QTRY_VERIFY(toggle->property("checked").toBool());
        // Not awaited, so the old error must be gone as soon as the switch shows on.
        QVERIFY(!error->isVisible());
        QVERIFY(QFile::exists(AutostartLoginItemService::entryPath()));
        clickToggle();
        QTRY_VERIFY(!toggle->property("checked").toBool());
        // On and off are told by whether the entry file exists, so switching off must remove it
        // and not leave it behind.
        QVERIFY(!QFile::exists(AutostartLoginItemService::entryPath()));
    }

    // By keyboard alone: each row Tab reaches draws the kit's focus ring;
    // Return acts on the focused row as Space does; the relay row's menu
    // opens from the keyboard with its custom relay entry, and the row says
    // so to a screen reader; the switches are
    // the kit's, "on" plainly on against the panel in both looks; a long
    // subtitle wraps instead of being cut.
    void panelByKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void panelByKeyboard()
    {
        QFETCH(bool, dark);
        PanelFixture fixture;
        const QString appearance = ThemeManager::shared()->preferenceName();
        // The preference is saved before it is changed and put back on every way out, as it
        // belongs to the process and the next data row and tests would otherwise start from it.
        const auto restore = qScopeGuard([&] { ThemeManager::shared()->setPreferenceName(appearance); });
        ThemeManager::shared()->setPreferenceName(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(panelWindow(300, "1000"), QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // Goes on from where the focus is and presses Tab until the focused item or one of its
        // parents has the name, at most 40 times, then gives null. The named item is returned,
        // which need not be the one with the focus: for "crashReportingRow" the focus is on the
        // switch inside it.
        const auto tabTo = [&](const QString &name) {
            for (int press = 0; press < 40; ++press) {
                QQuickItem *focused = window->activeFocusItem();
                for (QQuickItem *each = focused; each; each = each->parentItem()) {
                    if (each->objectName() == name)
                        return each;
                }
                QTest::keyClick(window, Qt::Key_Tab);
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        // A control may hold several items of this name, so one that is visible is enough, and
        // none at all counts as no ring.
        const auto ringShown = [](QQuickItem *control, const char *ring) {
            const auto rings = control->findChildren<QQuickItem *>(QString::fromLatin1(ring));
            return std::any_of(rings.begin(), rings.end(), [](QQuickItem *each) { return each->isVisible(); });
        };

        QQuickItem *help = tabTo(QStringLiteral("helpRow"));
        QVERIFY(help);
        QVERIFY(ringShown(help, "focusRing"));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window),
                                      QStringLiteral("status-panel-keyboard-%1.png").arg(dark ? "dark" : "light"));
        // The keys are judged by how many pages they add to this count, so pages opened before do
        // not matter. Return and Space must each add exactly one.
        const qsizetype opened = fixture.openedPages().size();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(fixture.openedPages().size(), opened + 1);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(fixture.openedPages().size(), opened + 2);

        QVERIFY(tabTo(QStringLiteral("crashReportingRow")));
        // tabTo() gave the row, but the keys go to the item with the focus, which must be the
        // switch itself.
        QQuickItem *toggle = window->activeFocusItem();
        QVERIFY(toggle && toggle->objectName() == QLatin1String("switch"));
        QVERIFY(ringShown(toggle, "switchFocusRing"));
        auto *track = toggle->findChild<QQuickItem *>(QStringLiteral("switchTrack"));
        QVERIFY2(track, "the row's switch is the kit's");
        QVERIFY(toggle->property("checked").toBool());
        // The track against the panel right beside it, as drawn.
        const QColor on = track->property("color").value<QColor>();
        const QImage drawn = QmlRenderer::grab(window);
        // The point lies 5 pixels left of the track at half its height. Scene coordinates are
        // logical while the picture is in device pixels, so at a ratio of 2 the point (200, 50) is
        // read at pixel (400, 100).
        const QPointF beside = track->mapToScene(QPointF(-5, track->height() / 2)) * window->effectiveDevicePixelRatio();
        const QColor under = drawn.pixelColor(beside.toPoint());
        // Two equal colours give a ratio of 1; a contrast of 3 to 1 is the usual lower bound for
        // parts of an interface that are not text.
        QVERIFY2(Contrast::ratio(on, under) >= 3.0, qPrintable(QStringLiteral("%1 on %2").arg(on.name(), under.name())));

        QQuickItem *relay = tabTo(QStringLiteral("relay-section-readonly"));
        QVERIFY(relay);
        QVERIFY(ringShown(relay, "focusRing"));
        // A screen reader hears how the keys open its menu, not the pointer's way.
        QAccessible::setActive(true);
        const QString said = QAccessible::queryAccessibleInterface(relay)->text(QAccessible::Description);
        QAccessible::setActive(false);
        // The words looked for are English, so this has to come before the switch to German below.
        // Capital letters make no difference for the pointer word, which must not appear in either
        // form.
        QVERIFY2(said.contains(QLatin1String("Return")) && !said.contains(QLatin1String("click"), Qt::CaseInsensitive),
                 qPrintable(said));
        // Nothing has moved the focus since tabTo() reached the relay row, so Return goes there.
        QTest::keyClick(window, Qt::Key_Return);
        auto *custom = window->findChild<QObject *>(QStringLiteral("customRelayMenuItem"));
        QVERIFY(custom);
        // The entry can be found while its menu is still closed, so finding it is not enough and
        // its visibility is awaited.
        QTRY_VERIFY(custom->property("visible").toBool());

        // A privacy subtitle too long for one line (German) shows whole, wrapped.
        const QString language = LanguageManager::shared().language();
        const auto restoreLanguage = qScopeGuard([&] { LanguageManager::shared().setLanguage(language); });
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        auto *crash = window->findChild<QQuickItem *>(QStringLiteral("crashReportingRow"));
        auto *subtitle = crash ? crash->findChild<QQuickItem *>(QStringLiteral("menuRowSubtitle")) : nullptr;
        QVERIFY(subtitle);
        // Waiting for the German text first makes sure that the line count below is taken from it
        // and not from the English one.
        QTRY_VERIFY(subtitle->property("text").toString().startsWith(QLatin1String("Sendet")));
        QTRY_VERIFY(subtitle->property("lineCount").toInt() >= 2);
        // Two lines alone would not do, as a wrapped text can still be cut after its last line.
        QVERIFY(!subtitle->property("truncated").toBool());
    }

    // The panel's longest texts show whole in every language: the daemon's
    // status and what it means, and a failed update check's reason.
    void longTextsShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariantMap>("daemon");
        const QVariantMap noAgent{{QStringLiteral("running"), true}, {QStringLiteral("paired"), true},
                                  {QStringLiteral("hasAgentBinary"), false}};
        // Five languages with two daemon states give ten rows; the empty map is the stopped
        // daemon.
        for (const char *language : {"en", "de", "ja", "ko", "zh-Hans"}) {
            QTest::addRow("%s, no agent", language) << QString::fromLatin1(language) << noAgent;
            QTest::addRow("%s, stopped", language) << QString::fromLatin1(language) << QVariantMap();
        }
    }
    void longTextsShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(QVariantMap, daemon);
        PanelFixture fixture;
        const QString before = LanguageManager::shared().language();
        const auto restore = qScopeGuard([&] { LanguageManager::shared().setLanguage(before); });
        // Set before the engine exists, so the panel is created in this language and no switch has
        // to be awaited.
        LanguageManager::shared().setLanguage(language);
        fixture.setDaemon(daemon);
        // The message is a text key and not a sentence; the panel has to show its translation,
        // which is looked up below for the comparison.
        fixture.setUpdate({{QStringLiteral("kind"), QStringLiteral("failed")},
                           {QStringLiteral("message"), QStringLiteral("relay_failure.no_reply.host_not_found")}});
        QQmlEngine engine;
        fixture.app().provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(panelWindow(300, "1000"), QUrl());
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fixture.model())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *failedRow = window->findChild<QQuickItem *>(QStringLiteral("updateFailedRow"));
        QVERIFY(failedRow);
        QTRY_VERIFY(failedRow->isVisible());
        const QString reason = LanguageManager::text(QStringLiteral("relay_failure.no_reply.host_not_found"));
        QQuickItem *title = nullptr;
        // Looked up again on each try until the row's title is the translated reason, so the text
        // measured below is the long one.
        QTRY_VERIFY((title = QmlRenderer::findItem(failedRow, QStringLiteral("menuRowTitle")))
                    && title->property("text").toString() == reason);
        const QList<QQuickItem *> texts{window->findChild<QQuickItem *>(QStringLiteral("statusLabel")),
                                        window->findChild<QQuickItem *>(QStringLiteral("statusDetail")), title};
        // The title was checked above, so only the first two lookups can still be null here.
        QVERIFY(texts.at(0) && texts.at(1));
        QVERIFY(!texts.at(1)->property("text").toString().isEmpty());
        // Gives the layout a moment to settle, because the sizes below are read once and not
        // awaited.
        TestWait::run(100);
        // Two ways of losing text are checked: "truncated" tells of text that was cut, and the
        // content's width of text that runs out of its item without being cut, such as a long word
        // with no place to break. One pixel is allowed for rounding, so 260.6 in 260 passes and
        // 262 does not.
        for (QQuickItem *text : texts) {
            const QString shown = text->property("text").toString();
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(shown));
            QVERIFY2(text->property("contentWidth").toDouble() <= text->width() + 1,
                     qPrintable(QStringLiteral("%1: %2 wide in %3").arg(shown).arg(text->property("contentWidth").toDouble()).arg(text->width())));
        }
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window),
                                      QStringLiteral("status-panel-long-texts-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    void mainWindowPages_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::newRow("live terminal") << "terminal-viewer";
        QTest::newRow("inbox") << "inbox";
        QTest::newRow("sign-in") << "sign-in";
    }
    void mainWindowPages()
    {
        QFETCH(QString, surface);
        AppContext app(AppContext::Options{StatusPoller::Startup::Manual});
        // None of the three surfaces is the board, so presenting it first makes each page come up
        // through a switch from another one.
        app.router.present(QStringLiteral("account-board"));
        app.router.present(surface);
        QQmlEngine engine;
        app.provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QString error;
        const QImage image = QmlRenderer::renderUrl(engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")),
                                                    QSize(1040, 660), &error);
        // Checks that the page loads and renders at all with no status panel model handed to the
        // view; the saved picture is there to be looked at.
        QVERIFY2(!image.isNull(), qPrintable(error));
        QmlRenderer::saveToTestOutput(image, QStringLiteral("main-window-%1.png").arg(surface));
    }
};

VORLIX_TEST_MAIN_GUI(StatusPanelRenderTest)
#include "StatusPanelRenderTest.moc"
