#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Platform/XdgPaths.h>
#include <Shell/AutostartLoginItemService.h>
#include <Shell/LaunchAtLoginSettings.h>
#include <Shell/MainWindowRouter.h>

#include <QDir>
#include <QFile>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixShellPlugin)

// Renders the status panel popup and the main window offscreen for review,
// and checks the panel holds its rows.
class StatusPanelRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusPanelPopup()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *popup = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(popup);
        QVERIFY(popup->flags().testFlag(Qt::FramelessWindowHint));
        for (const char *name : {"statusPanelHeader", "daemonStatusPlaceholder", "windowLaunchRow", "languageRow",
                                 "quitRow"})
            QVERIFY2(popup->findChild<QQuickItem *>(QString::fromLatin1(name)), name);
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QVERIFY(popup->height() > 150);
        const QImage image = QmlRenderer::grab(popup);
        QVERIFY(!image.isNull());
        QmlRenderer::saveToTestOutput(image, QStringLiteral("status-panel.png"));
    }

    // A switch whose change could not be written stays at the real state and
    // says why; the next change that works clears the reason.
    void launchAtLoginSwitchShowsRealState()
    {
        const QString autostart = XdgPaths::configHome() + QStringLiteral("/autostart");
        QDir().mkpath(XdgPaths::configHome());
        QFile blocker(autostart);  // a file where the folder must go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QQmlEngine engine;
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
        QVERIFY(!toggle->property("checked").toBool());
        const auto clickToggle = [&] {
            const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        };
        clickToggle();
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!LaunchAtLoginSettings::shared().lastErrorText().isEmpty());
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("launch-at-login-failed.png"));

        QVERIFY(QFile::remove(autostart));
        clickToggle();
        QTRY_VERIFY(toggle->property("checked").toBool());
        QVERIFY(!error->isVisible());
        QVERIFY(QFile::exists(AutostartLoginItemService::entryPath()));
        clickToggle();
        QTRY_VERIFY(!toggle->property("checked").toBool());
        QVERIFY(!QFile::exists(AutostartLoginItemService::entryPath()));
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
        MainWindowRouter::shared().present(QStringLiteral("account-board"));
        MainWindowRouter::shared().present(surface);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QString error;
        const QImage image = QmlRenderer::renderUrl(engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")),
                                                    QSize(1040, 660), &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QmlRenderer::saveToTestOutput(image, QStringLiteral("main-window-%1.png").arg(surface));
    }
};

VORLIX_TEST_MAIN_GUI(StatusPanelRenderTest)
#include "StatusPanelRenderTest.moc"
