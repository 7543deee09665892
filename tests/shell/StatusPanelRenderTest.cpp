#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Shell/MainWindowRouter.h>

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
