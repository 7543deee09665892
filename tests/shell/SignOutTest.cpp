/*
 * Checks signing out at two levels, each test on an AppContext of its own created with
 * Startup::Manual. The first writes a token file, marks the session signed in and calls signOut()
 * directly, then looks at the file, the session and the router. The second loads the rail in a
 * window and answers the button's question with mouse clicks, first Cancel and then Sign Out. Both
 * move the router to the inbox beforehand, so that ending on the account board is a change made by
 * the sign-out.
 */
#include "support/QmlRenderer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <App/AppContext.h>
#include <Account/AccountSession.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <Shell/AccountSignOut.h>
#include <Shell/MainWindowRouter.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Signing out from the rail forgets the account token and the session and
// shows the Account Board.
class SignOutTest : public QObject {
    Q_OBJECT
private slots:
    void signOutClearsTokenAndSessionAndShowsTheBoard()
    {
        // The folder has to be there first: opening a QFile for writing creates a missing file,
        // but not a missing parent folder.
        QVERIFY(QDir().mkpath(RelayAuthTokenStore::folderPath()));
        QFile token(RelayAuthTokenStore::filePath());
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("header.payload.signature");
        token.close();
        AppContext context(AppContext::Options{StatusPoller::Startup::Manual});
        AccountSession &session = context.accountSession;
        session.markSignedIn(7, QStringLiteral("Ada"), QStringLiteral("ada@example.com"));
        QVERIFY(session.isSignedIn());
        context.router.present(QStringLiteral("inbox"));

        context.accountSignOut.signOut();

        // Nothing is awaited here, so the file, the session and the route must all have changed by
        // the time signOut() returns.
        QVERIFY(!QFile::exists(RelayAuthTokenStore::filePath()));
        QVERIFY(!session.isSignedIn());
        QCOMPARE(session.identityState(), AccountSession::IdentityState::SignedOut);
        QCOMPARE(context.router.selectedSurface(), QStringLiteral("account-board"));
    }

    // The rail's button asks first: Cancel leaves everything as it was, Sign
    // Out ends on the Account Board with the button gone.
    void railAsksBeforeSigningOut()
    {
        AppContext context(AppContext::Options{StatusPoller::Startup::Manual});
        AccountSession &session = context.accountSession;
        session.markSignedIn(7, QStringLiteral("Ada"), QStringLiteral("ada@example.com"));
        context.router.present(QStringLiteral("inbox"));
        QQmlEngine engine;
        context.provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.Shell\n"
                          "Window { width: 420; height: 760; visible: true\n"
                          "  SurfaceLauncherRail { height: 760; selectedSurfaceID: \"inbox\" } }\n",
                          QUrl());
        // Declared after the context and the engine, so the window is destroyed before either of
        // them. A null result means the QML could not be loaded or created, and errorString()
        // tells why.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *button = window->findChild<QQuickItem *>(QStringLiteral("railSignOutButton"));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        // For an item 40 wide and 20 high the local point (20, 10) is mapped to the scene, which
        // has the same coordinates as the window that mouseClick() takes. The item's own window is
        // used, because the question may stand in another window than the rail.
        const auto click = [](QQuickItem *item) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
        };
        // The question shows over the focused window, or in a window of its own.
        const auto alertButton = [](const char *name) -> QQuickItem * {
            QQuickItem *found = nullptr;
            // Asks for the list of windows anew on each pass, for up to 5 seconds, since a window
            // that belongs to the question can open some time after the click.
            TestWait::until([&] {
                for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
                    auto *quick = qobject_cast<QQuickWindow *>(candidate);
                    if (!quick || !quick->isVisible())
                        continue;
                    found = QmlRenderer::findItem(quick->contentItem(), QString::fromLatin1(name));
                    // An item may be found before it is laid out; waiting for a width keeps the
                    // click from aiming at the centre of an empty rectangle.
                    if (found && found->isVisible() && found->width() > 0)
                        return true;
                }
                return false;
            }, 5000);
            return found;
        };

        click(button);
        QTRY_VERIFY(button->property("confirming").toBool());
        // The buttons are found by number, 0 for Sign Out and 1 for Cancel. The text is compared
        // before each click, so that a changed order fails here instead of clicking the wrong
        // answer.
        QQuickItem *cancel = alertButton("alertButton1");
        QVERIFY(cancel);
        QCOMPARE(cancel->property("text").toString(), QStringLiteral("Cancel"));
        click(cancel);
        QTRY_VERIFY(!button->property("confirming").toBool());
        QVERIFY(session.isSignedIn());
        QCOMPARE(context.router.selectedSurface(), QStringLiteral("inbox"));

        click(button);
        QQuickItem *signOut = alertButton("alertButton0");
        QVERIFY(signOut);
        QCOMPARE(signOut->property("text").toString(), QStringLiteral("Sign Out"));
        click(signOut);
        QTRY_VERIFY(!session.isSignedIn());
        // Only the session is awaited; the route must already be the board once the session reads
        // signed out.
        QCOMPARE(context.router.selectedSurface(), QStringLiteral("account-board"));
        QTRY_VERIFY(!button->isVisible());
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file and not
// in a header; without it the meta-object would be undefined at link time.
VORLIX_TEST_MAIN_GUI(SignOutTest)
#include "SignOutTest.moc"
