#include "support/TestMain.h"

#include <Foundation/QmlStores.h>
#include <UiKit/ActionableFailureResolver.h>
#include <UiKit/SharedWallpaper.h>
#include <UiKit/WindowAttachedAlert.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>


class ViewHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostWindow_data();
    void hostWindow();
    void theHostWindowOutlivesTheGarbageCollector();
    void failureRowNamesItsActionByCode();
    void glassRootLogsEachCompositionOnce();
};

using Candidate = WindowAttachedAlert::Candidate;
Q_DECLARE_METATYPE(Candidate)
Q_DECLARE_METATYPE(std::optional<Candidate>)

static QObject keyWindow, mainWindow, first, second;

static Candidate good(QObject *w) { return {w, true, false, false, true, false}; }

void ViewHelpersTest::hostWindow_data()
{
    QTest::addColumn<std::optional<Candidate>>("key");
    QTest::addColumn<std::optional<Candidate>>("main");
    QTest::addColumn<QList<Candidate>>("windows");
    QTest::addColumn<QObject *>("expected");

    Candidate panelKey = good(&keyWindow);
    panelKey.panel = true;
    Candidate sheetKey = good(&keyWindow);
    sheetKey.hasSheet = true;
    Candidate minimizedMain = good(&mainWindow);
    minimizedMain.minimized = true;
    Candidate hiddenFirst = good(&first);
    hiddenFirst.visible = false;
    Candidate auxiliary = good(&second);
    auxiliary.canBecomeMain = false;

    QTest::newRow("key window") << std::optional(good(&keyWindow)) << std::optional(good(&mainWindow))
                                << QList<Candidate>{good(&first)} << static_cast<QObject *>(&keyWindow);
    QTest::newRow("panel key falls to main") << std::optional(panelKey) << std::optional(good(&mainWindow))
                                             << QList<Candidate>{} << static_cast<QObject *>(&mainWindow);
    QTest::newRow("key with a sheet falls to main") << std::optional(sheetKey) << std::optional(good(&mainWindow))
                                                    << QList<Candidate>{} << static_cast<QObject *>(&mainWindow);
    QTest::newRow("minimised main falls to the list")
        << std::optional(panelKey) << std::optional(minimizedMain) << QList<Candidate>{good(&first)}
        << static_cast<QObject *>(&first);
    QTest::newRow("invisible head of the list is skipped")
        << std::optional<Candidate>() << std::optional<Candidate>() << QList<Candidate>{hiddenFirst, good(&second)}
        << static_cast<QObject *>(&second);
    QTest::newRow("nothing qualifies") << std::optional(sheetKey) << std::optional(minimizedMain)
                                       << QList<Candidate>{hiddenFirst, auxiliary} << static_cast<QObject *>(nullptr);
}

void ViewHelpersTest::hostWindow()
{
    QFETCH(std::optional<Candidate>, key);
    QFETCH(std::optional<Candidate>, main);
    QFETCH(QList<Candidate>, windows);
    QFETCH(QObject *, expected);
    QCOMPARE(WindowAttachedAlert::hostWindow(key, main, windows), expected);
}

// The app's own windows, handed to QML to hold an alert, stay the app's: a
// collection in between never deletes one (the main window was deleted under
// the app when an alert had asked for it).
void ViewHelpersTest::theHostWindowOutlivesTheGarbageCollector()
{
    auto window = std::make_unique<QQuickWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->resize(200, 100);
    window->show();
    QPointer<QQuickWindow> watched(window.get());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                      "QtObject { function ask() { return WindowAttachedAlert.hostWindow() !== null } }",
                      QUrl(QStringLiteral("qrc:/asker.qml")));
    std::unique_ptr<QObject> asker(component.create());
    QVERIFY2(asker, qPrintable(component.errorString()));
    QVariant asked;
    QVERIFY(QMetaObject::invokeMethod(asker.get(), "ask", Q_RETURN_ARG(QVariant, asked)));
    QVERIFY(asked.toBool());
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(watched);
}

void ViewHelpersTest::failureRowNamesItsActionByCode()
{
    QString remedied;
    ActionableFailureResolver resolver([](const QString &raw, bool) {
        ActionableFailureResolver::Resolved r;
        r.message = QStringLiteral("Sign in again to reach the relay.");
        if (raw.contains(QLatin1String("401"))) {
            r.actionTitle = QStringLiteral("Sign In");
            r.action = ActionableFailureResolver::Action::Remedy;
            r.code = QStringLiteral("signed-out");
        }
        return r;
    }, [&](const QString &code) { remedied = code; });

    QQmlEngine engine;
    QmlStores::provide(engine, resolver);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vorlix.UiKit\nActionableFailureRow { width: 400; raw: \"HTTP 401\" }",
                      QUrl(QStringLiteral("qrc:/row.qml")));
    std::unique_ptr<QObject> row(component.create());
    QVERIFY2(row, qPrintable(component.errorString()));
    auto *button = row->findChild<QQuickItem *>(QStringLiteral("failure-action-signed-out"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->property("text").toString(), QStringLiteral("Sign In"));
    QMetaObject::invokeMethod(button, "clicked");
    QCOMPARE(remedied, QStringLiteral("signed-out"));

    // A failure the resolver does not recognise, with no retry: symbol and message only.
    row->setProperty("raw", QStringLiteral("something else"));
    QVERIFY(!row->findChild<QQuickItem *>(QStringLiteral("failure-action-retry"))->isVisible());
}

namespace {
QStringList g_composeLines;
QtMessageHandler g_previousHandler = nullptr;
void captureCompose(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "com.quindarvel.vorlix.wallpaper-compose") {
        g_composeLines << message;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

void ViewHelpersTest::glassRootLogsEachCompositionOnce()
{
    g_previousHandler = qInstallMessageHandler(captureCompose);
    SharedWallpaper::instance()->set(QUrl::fromLocalFile(QStringLiteral("/nonexistent/photo.png")), 0.5);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                      "GlassWindowRoot { width: 100; height: 100; surface: \"setup-page-scaffold\" }",
                      QUrl(QStringLiteral("qrc:/root.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCoreApplication::processEvents();
    root->setProperty("width", 200);  // a redraw with the same combination logs nothing
    QCoreApplication::processEvents();
    SharedWallpaper::instance()->clear();
    QCoreApplication::processEvents();
    SharedWallpaper::instance()->set(QUrl::fromLocalFile(QStringLiteral("/nonexistent/photo.png")), 0.5);
    QCoreApplication::processEvents();
    qInstallMessageHandler(g_previousHandler);
    SharedWallpaper::instance()->clear();

    const QStringList mine = g_composeLines.filter(QStringLiteral("surface=setup-page-scaffold"));
    QCOMPARE(mine, QStringList({QStringLiteral("surface=setup-page-scaffold TINT=1 PHOTO=1"),
                                QStringLiteral("surface=setup-page-scaffold TINT=0 PHOTO=0")}));
    QCOMPARE(g_composeLines.filter(QStringLiteral("surface=backdrop-underlay TINT=1 PHOTO=1")).size(), 1);
}

VORLIX_TEST_MAIN_GUI(ViewHelpersTest)
#include "ViewHelpersTest.moc"
