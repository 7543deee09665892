#include "support/TestMain.h"

#include <Shell/MainWindowController.h>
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
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixShellPlugin)

class StatusTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelOpensTopRightWithoutIconGeometry()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        WindowActivationPolicy policy([](bool) {});
        MainWindowController controller(policy);
        StatusTray tray(controller, engine);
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
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent root(&engine);
        root.setData("import QtQuick\nItem {}\n", QUrl());
        WindowActivationPolicy policy([](bool) {});
        MainWindowController controller(policy);
        controller.configure(&root);
        StatusTray tray(controller, engine);
        tray.start();
        QVERIFY(controller.window());
        QVERIFY(controller.window()->isVisible());
    }
};

VORLIX_TEST_MAIN_WIDGETS(StatusTrayTest)
#include "StatusTrayTest.moc"
