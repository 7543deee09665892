/*
 * Exercises the UI kit's view helpers in one GUI test program, partly by calling C++ directly and
 * partly by loading small QML snippets from strings. Host-window choice is checked from a table of
 * made-up candidates, the failure row through a store, resolver and remedies wired together, and
 * the painted items by reading pixels from images they draw into. The QML engines get qrc:/ as an
 * import path before a snippet imports the kit. The language and the wallpaper are shared by the
 * whole process, so the tests that change them set English or clear the wallpaper before they
 * finish.
 */
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Foundation/QmlStores.h>
#include <UiKit/RelayErrorRemedies.h>
#include <Foundation/LanguageManager.h>
#include <UiKit/ActionableFailureResolver.h>
#include <UiKit/BlurredPhoto.h>
#include <UiKit/SharedWallpaper.h>
#include <UiKit/SpokeWheel.h>
#include <UiKit/WindowAttachedAlert.h>

#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

// A page's store as far as the failure row sees it: it publishes a failure
// and announces it again when the language changes, as the app's stores do.
class FailurePublisher : public QObject {
    Q_OBJECT
    Q_PROPERTY(RelayFailure failure READ failure NOTIFY failureChanged)
public:
    explicit FailurePublisher(RelayFailure failure) : m_failure(std::move(failure))
    {
        // Signal chained to signal: the stored failure never changes, yet QML bindings on it run
        // again and pick up the new language. Without this the row would keep the wording it had
        // when created.
        connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this, &FailurePublisher::failureChanged);
    }
    const RelayFailure &failure() const { return m_failure; }

Q_SIGNALS:
    void failureChanged();

private:
    RelayFailure m_failure;
};

// Qt Test runs the private slots in the order declared here, and a slot ending in _data fills the
// table for the slot whose name it extends.
class ViewHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostWindow_data();
    void hostWindow();
    void theHostWindowOutlivesTheGarbageCollector();
    void failureRowWordsItsFailureAndOffersItsAction_data();
    void failureRowWordsItsFailureAndOffersItsAction();
    void glassRootLogsEachCompositionOnce();
    void blurredPhotoFollowsItsFileAndRadius();
    void spokeWheelLightsItsStep();
    void backdropVeilAndTintAreOnePicture();
};

using Candidate = WindowAttachedAlert::Candidate;
// Qt Test keeps table columns by meta-type, so the candidate and its optional form must both be
// declared before they can be columns.
Q_DECLARE_METATYPE(Candidate)
Q_DECLARE_METATYPE(std::optional<Candidate>)

static QObject keyWindow, mainWindow, first, second;

// A candidate that qualifies as host: visible and able to become main, with no panel, sheet or
// minimised flag. The object is only an identity to compare by address, so a bare QObject stands
// in for a window.
static Candidate good(QObject *w) { return {w, true, false, false, true, false}; }

void ViewHelpersTest::hostWindow_data()
{
    QTest::addColumn<std::optional<Candidate>>("key");
    QTest::addColumn<std::optional<Candidate>>("main");
    QTest::addColumn<QList<Candidate>>("windows");
    QTest::addColumn<QObject *>("expected");

    // Each variant below spoils one flag of a good candidate, so a failing row points to the rule
    // that broke.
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
    // Both preferred windows drop out for different reasons, the key as a panel and the main as
    // minimised, so the list decides.
    QTest::newRow("minimised main falls to the list")
        << std::optional(panelKey) << std::optional(minimizedMain) << QList<Candidate>{good(&first)}
        << static_cast<QObject *>(&first);
    // Empty optionals stand for having no key window and no main window at all.
    QTest::newRow("invisible head of the list is skipped")
        << std::optional<Candidate>() << std::optional<Candidate>() << QList<Candidate>{hiddenFirst, good(&second)}
        << static_cast<QObject *>(&second);
    // Every candidate fails by its own flag: sheet, minimised, hidden, unable to become main. The
    // answer must then be null, not a last resort; the cast gives the null the column's pointer
    // type.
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
    // The window has no QObject parent, which is the case where QML by default takes ownership of
    // an object returned from a call and may collect it.
    auto window = std::make_unique<QQuickWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->resize(200, 100);
    window->show();
    // Turns null by itself if the window is destroyed, so the last check can tell without touching
    // freed memory.
    QPointer<QQuickWindow> watched(window.get());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The function returns only a bool, so no script variable keeps the window reachable when the
    // collector runs.
    component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                      "QtObject { function ask() { return WindowAttachedAlert.hostWindow() !== null } }",
                      QUrl(QStringLiteral("qrc:/asker.qml")));
    std::unique_ptr<QObject> asker(component.create());
    QVERIFY2(asker, qPrintable(component.errorString()));
    QVariant asked;
    QVERIFY(QMetaObject::invokeMethod(asker.get(), "ask", Q_RETURN_ARG(QVariant, asked)));
    QVERIFY(asked.toBool());
    engine.collectGarbage();
    // The QML engine deletes collected objects through deleteLater, and processEvents alone may
    // leave such deletions pending here. Flushing them makes a wrong deletion happen before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(watched);
}

void ViewHelpersTest::failureRowWordsItsFailureAndOffersItsAction_data()
{
    QTest::addColumn<RelayFailure>("failure");
    QTest::addColumn<bool>("hasRetry");
    // The button's name and its title's key; none for "".
    QTest::addColumn<QString>("button");
    // The key is stored rather than the title, because the expected text is looked up again in
    // each language.
    QTest::addColumn<QString>("titleKey");

    // The two refusals differ in whether a remedy exists: the 401 leads to the sign-in action, the
    // 502 to none, so only the 502 can show the retry button.
    const RelayFailure expired = RelayFailure::refusal(QStringLiteral("nope"), 401);
    const RelayFailure badGateway = RelayFailure::refusal(QStringLiteral("relay returned 502"), 502);
    QTest::newRow("a refusal with a remedy") << expired << false << QStringLiteral("failure-action-session_expired")
                                             << QStringLiteral("relay_error.action.sign_in");
    QTest::newRow("a remedy wins over a retry") << expired << true << QStringLiteral("failure-action-session_expired")
                                                << QStringLiteral("relay_error.action.sign_in");
    QTest::newRow("no remedy, a retry") << badGateway << true << QStringLiteral("failure-action-retry")
                                        << QStringLiteral("relay_error.action.try_again");
    QTest::newRow("no remedy, no retry") << badGateway << false << QString() << QString();
    QTest::newRow("the app's own notice") << RelayFailure::notice(QStringLiteral("macos.inbox_view.loading")) << false
                                          << QString() << QString();
}

// The row bound to a store's failure as pages bind it: the failure worded now,
// its remedy's or the retry's button running what it names, and both worded
// again when the store announces the failure after a language switch.
void ViewHelpersTest::failureRowWordsItsFailureAndOffersItsAction()
{
    QFETCH(RelayFailure, failure);
    QFETCH(bool, hasRetry);
    QFETCH(QString, button);
    QFETCH(QString, titleKey);

    // Collects the surfaces the remedies ask for. These objects are declared before the engine, so
    // they are destroyed after the row and engine that use them.
    QStringList presented;
    RelayErrorRemedies remedies;
    connect(&remedies, &RelayErrorRemedies::surfaceRequested, &remedies, [&](const QString &id) { presented << id; });
    ActionableFailureResolver resolver(&remedies);
    FailurePublisher store(failure);

    QQmlEngine engine;
    // Has to come before the row is created, since its bindings look for the resolver as soon as
    // they run.
    QmlStores::provide(engine, resolver);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // An undefined retry means that the page offers none; otherwise the function counts its runs
    // in retried, which the test reads back.
    component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                      "ActionableFailureRow { required property QtObject store; required property bool withRetry;"
                      " width: 400; failure: store.failure; property int retried: 0;"
                      " retry: withRetry ? function() { ++retried } : undefined }",
                      QUrl(QStringLiteral("qrc:/row.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Required properties must have values at creation, so a plain create() would fail here.
    std::unique_ptr<QObject> row(component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue<QObject *>(&store)}, {QStringLiteral("withRetry"), hasRetry}}));
    QVERIFY2(row, qPrintable(component.errorString()));
    const auto message = [&] { return row->findChild<QQuickItem *>(QStringLiteral("failureMessage"))->property("text").toString(); };
    // Found by prefix and looked up afresh on each call, as the name's ending depends on the
    // action offered.
    const auto action = [&]() -> QQuickItem * {
        for (auto *item : row->findChildren<QQuickItem *>()) {
            if (item->objectName().startsWith(QLatin1String("failure-action-")))
                return item;
        }
        return nullptr;
    };

    for (const char *language : {"en", "de"}) {
        LanguageManager::shared().setLanguage(QString::fromLatin1(language));
        // The expected text is asked for after the switch, so a row still showing the previous
        // language fails here.
        QCOMPARE(message(), failure.text());
        // The button item must exist even when there is nothing to offer; in that case it is only
        // hidden.
        QVERIFY(action());
        QCOMPARE(action()->isVisible(), !button.isEmpty());
        if (button.isEmpty())
            continue;
        QCOMPARE(action()->objectName(), button);
        QCOMPARE(action()->property("text").toString(), LanguageManager::text(titleKey));
    }
    const QString german = message();
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
    // Guards against both languages giving the same words, which would let the loop above pass
    // without any rewording. Notices and refusals without a code are left out.
    if (failure.isRefused() && failure.code() != QString())
        QVERIFY2(message() != german, qPrintable(german));

    if (!button.isEmpty()) {
        // Emits the button's signal by name, so no window or mouse event is needed.
        QMetaObject::invokeMethod(action(), "clicked");
        // Exactly one of the two counters moves. For the 401 with a retry on offer, one surface is
        // presented and retried stays 0; for the 502 it is the other way round.
        QCOMPARE(presented.size(), failure.code().isEmpty() ? 0 : 1);
        QCOMPARE(row->property("retried").toInt(), failure.code().isEmpty() ? 1 : 0);
    }
}

namespace {
// File-level state, because a Qt message handler is a plain function and cannot capture a test's
// locals.
QStringList g_composeLines;
QtMessageHandler g_previousHandler = nullptr;
void captureCompose(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category may be null, and wrapping it in QByteArray compares the text rather than the
    // pointers. Matching lines are kept and not passed on; all others go to the previous handler.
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
    // Installed before the root exists, so that its first composition is caught.
    g_previousHandler = qInstallMessageHandler(captureCompose);
    // The photo need not exist: the line expected below still says PHOTO=1, so the flag does not
    // depend on the file loading.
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
    // Returns to the first combination, which has been logged already and must not be logged
    // again.
    SharedWallpaper::instance()->set(QUrl::fromLocalFile(QStringLiteral("/nonexistent/photo.png")), 0.5);
    QCoreApplication::processEvents();
    // Put back before the last clear, so whatever that logs is not captured; the clear itself
    // leaves no wallpaper for later tests.
    qInstallMessageHandler(g_previousHandler);
    SharedWallpaper::instance()->clear();

    const QStringList mine = g_composeLines.filter(QStringLiteral("surface=setup-page-scaffold"));
    // Set, clear and set again give two lines, not three: a surface logs a combination once, not
    // at each change to it.
    QCOMPARE(mine, QStringList({QStringLiteral("surface=setup-page-scaffold TINT=1 PHOTO=1"),
                                QStringLiteral("surface=setup-page-scaffold TINT=0 PHOTO=0")}));
    QCOMPARE(g_composeLines.filter(QStringLiteral("surface=backdrop-underlay TINT=1 PHOTO=1")).size(), 1);
}

// What a backdrop made from `source` with `radius` in QML draws at 40x40.
static QImage drawnBackdrop(QQmlEngine &engine, const QUrl &source, int radius, int changedRadius = -1)
{
    QQmlComponent component(&engine);
    // A changedRadius of -1 keeps the radius from the QML, while 0 or more replaces it after
    // creation. A null image means that creation failed or the photo was not ready in time.
    component.setData(QStringLiteral("import QtQuick\nimport Vorlix.UiKit\nBlurredPhoto { width: 40; height: 40; "
                                     "source: \"%1\"; blurRadius: %2 }")
                          .arg(source.toString())
                          .arg(radius)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/photo.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *photo = qobject_cast<BlurredPhoto *>(object.get());
    // Also covers a component that failed to load, since casting a null object gives null.
    if (!photo)
        return {};
    // Set before the wait, so the picture taken afterwards is the one for the new radius.
    if (changedRadius >= 0)
        photo->setBlurRadius(changedRadius);
    // The blur is made off the GUI thread.
    if (!TestWait::until([photo] { return photo->isReady(); }))
        return {};
    QImage drawn(40, 40, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    photo->paint(&painter);
    return drawn;
}

// Backdrops share what one photo and radius gave, never a stale one: a file
// rewritten in place is read again, and another radius blurs again.
void ViewHelpersTest::blurredPhotoFollowsItsFileAndRadius()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    const auto writePhoto = [&](QColor left, QColor right, int size) {
        QImage image(size, size, QImage::Format_ARGB32);
        // Fills the whole square with the left colour, then covers the right part. At size 41 that
        // part starts at 20 and is 21 wide, so odd sizes leave no gap. The temporary painter ends
        // with its statement, before the image is saved.
        image.fill(left);
        QPainter(&image).fillRect(size / 2, 0, size - size / 2, size, right);
        return image.save(path);
    };
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QUrl source = QUrl::fromLocalFile(path);

    QVERIFY(writePhoto(Qt::red, Qt::blue, 40));
    const QImage sharp = drawnBackdrop(engine, source, 0);
    const QImage blurred = drawnBackdrop(engine, source, 16);
    QVERIFY(!sharp.isNull() && !blurred.isNull());
    // Photo and item are both 40 wide, so blue starts at column 20 and column 19 is the last red
    // one. Radius 0 must leave it pure red.
    QCOMPARE(QColor(sharp.pixel(19, 20)), QColor(Qt::red));
    QVERIFY(blurred.pixel(19, 20) != sharp.pixel(19, 20));  // blue bleeds over the edge
    QCOMPARE(drawnBackdrop(engine, source, 16), blurred);
    // A radius changed after creation.
    QCOMPARE(drawnBackdrop(engine, source, 16, 0), sharp);

    // The same file, rewritten: read again.
    QVERIFY(writePhoto(Qt::green, Qt::green, 41));
    // An even green stays the same under any blur, so an exact match works at radius 16. A stale
    // picture would show the red and blue halves instead.
    QCOMPARE(QColor(drawnBackdrop(engine, source, 16).pixel(20, 20)), QColor(Qt::green));
}

// The spinner's picture: the lit spoke is the darkest of black spokes on
// white, and it moves with the step.
void ViewHelpersTest::spokeWheelLightsItsStep()
{
    SpokeWheel wheel;
    wheel.setSize(QSizeF(40, 40));
    wheel.setColor(Qt::black);
    // One wheel is reused for all steps. On white, a spoke's grey value shows its strength: 0 is
    // full black, 255 is nothing drawn.
    const auto drawn = [&](int lit) {
        wheel.setLit(lit);
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        wheel.paint(&painter);
        return image;
    };
    // The middle of each spoke, from the top clockwise.
    const QPoint top(20, 5), right(35, 20), bottom(20, 35), left(5, 20);
    const QImage first = drawn(0);
    QCOMPARE(qGray(first.pixel(top)), 0);
    // Step 0 lights the top and the trail runs back anticlockwise, so the greys must rise from
    // left to bottom to right, the right spoke being next to light and the faintest of these.
    QVERIFY(qGray(first.pixel(left)) < qGray(first.pixel(bottom)));  // the trail fades behind it
    QVERIFY(qGray(first.pixel(bottom)) < qGray(first.pixel(right)));
    const QImage third = drawn(2);
    // Two steps make a quarter turn, so a full turn is eight, and step 10 equals step 2.
    QCOMPARE(qGray(third.pixel(right)), 0);
    QVERIFY(qGray(third.pixel(top)) > 0);
    // Steps count around: the tenth is the third.
    QCOMPARE(drawn(10), third);
}

// The scrim's gradient and a canvas tint are painted into the backdrop's own
// picture, over the photo, and with no photo too.
void ViewHelpersTest::backdropVeilAndTintAreOnePicture()
{
    // No source is set, so only the veil and tint are painted.
    BlurredPhoto photo;
    photo.setSize(QSizeF(40, 40));
    photo.setVeilTop(QColor(0, 0, 0, 255));
    photo.setVeilBottom(QColor(0, 0, 0, 0));
    const auto drawn = [&] {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        photo.paint(&painter);
        return image;
    };
    const QImage veiled = drawn();
    // With an even fade, row 1 is about 96% black and comes out near grey 10, while row 38 is
    // about 4% black and stays near 245. The limits leave room for rounding.
    QVERIFY(qGray(veiled.pixel(20, 1)) < 20);      // dark at the top
    QVERIFY(qGray(veiled.pixel(20, 38)) > 230);    // clear at the bottom
    photo.setTint(QColor(255, 0, 0, 128));
    const QImage tinted = drawn();
    // Half-strength red over grey 245 leaves green near 122 and red near 250.
    QVERIFY(qRed(tinted.pixel(20, 38)) > 230 && qGreen(tinted.pixel(20, 38)) < 140);  // red over white
    // This fixes the order of painting: red over the dark veil gives about 133, whereas a veil
    // painted over the tint would leave red near 10 and fail.
    QVERIFY(qRed(tinted.pixel(20, 1)) > 100 && qGreen(tinted.pixel(20, 1)) < 20);     // red over the dark veil
}

// The moc include below is needed because classes with Q_OBJECT are defined in this source file
// and not in a header.
VORLIX_TEST_MAIN_GUI(ViewHelpersTest)
#include "ViewHelpersTest.moc"
