#include "PanelFixture.h"
#include "support/TestMain.h"

#include <Shell/MainWindowController.h>
#include <Shell/MenuBarLabel.h>
#include <Shell/StatusPanelPlacement.h>
#include <Shell/StatusTray.h>
#include <Shell/WindowActivationPolicy.h>
#include <Shell/WindowLaunchSettings.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>


class StatusTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelOpensTopRightWithoutIconGeometry()
    {
        PanelFixture fixture;
        AppContext &app = fixture.app();
        QQmlEngine engine;
        app.provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings},
                        engine);
        tray.togglePanel();
        QQuickWindow *panel = tray.panelWindow();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QVERIFY(panel->flags().testFlag(Qt::FramelessWindowHint));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel->position(), StatusPanelPlacement::topLeft(QRect(), area, panel->size()));
        QVERIFY(panel->findChild<QQuickItem *>(QStringLiteral("quitRow")));
        tray.togglePanel();
        QVERIFY(!panel->isVisible());
    }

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
        root.setData("import QtQuick\nItem {}\n", QUrl());
        MainWindowController &controller = app.mainWindow;
        controller.configure(&root);
        StatusTray tray({app.mainWindow, app.navigator, *fixture.model(), app.poller, app.quitFlow,
                         app.windowLaunchSettings},
                        engine);
        QVERIFY(!tray.start());
        QVERIFY(controller.window());
        QVERIFY(controller.window()->isVisible());
    }

    // The tray icon's status dot.
    void dotColor_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("serving");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QColor>("colour");
        const QColor green(52, 199, 89);
        const QColor softGreen = QColor::fromRgbF(0.3f, 0.8f, 0.3f, 0.8f);
        const QColor orange(255, 149, 0);
        const QColor red(255, 59, 48);
        QTest::newRow("running and serving") << true << true << true << green;
        QTest::newRow("running, idle") << true << false << false << softGreen;
        QTest::newRow("stopped, paired") << false << false << true << orange;
        QTest::newRow("stopped, not paired") << false << false << false << red;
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

    void composedIconCarriesTheDot()
    {
        QPixmap base(22, 22);
        base.fill(Qt::white);
        const QIcon icon = MenuBarLabel::compose(QIcon(base), QColor(255, 59, 48));
        const QImage image = icon.pixmap(22, 22).toImage();
        QCOMPARE(image.pixelColor(19, 19), QColor(255, 59, 48));
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
    }
};

VORLIX_TEST_MAIN_WIDGETS(StatusTrayTest)
#include "StatusTrayTest.moc"
