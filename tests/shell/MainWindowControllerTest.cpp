/*
 * Checks when the main window comes into being, what it holds, where it opens and how the rest of
 * the shell follows it. The controller needs both a root component and a show request, in either
 * order, before it has a window. After that the same window is kept: a new root swaps its content,
 * and closing hides it. The activation policy passed to the controller goes to regular when the
 * window is shown and to accessory when it closes. Further cases cover the title that follows the
 * router's page, the tracker that watches for the main window, and the placement sums for window
 * and status panel.
 */
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Shell/MainWindowController.h>
#include <Shell/MainWindowForegroundTracker.h>
#include <Shell/StatusPanelPlacement.h>
#include <Shell/WindowActivationPolicy.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Builds QML for a root item that sets no size of its own. The object name is how a test tells
// which component's item the window holds; it is inserted as it stands, so it must need no
// escaping.
QByteArray rectangle(const char *name)
{
    return QByteArray("import QtQuick\nRectangle { objectName: \"") + name + "\"; color: \"teal\" }\n";
}
} // namespace

class MainWindowControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showBeforeConfigureWaitsForTheRoot()
    {
        // Records the policy changes the controller causes. It is still empty after both show
        // calls, because nothing is applied before there is a window to show.
        QList<bool> applied;
        WindowActivationPolicy policy([&](bool regular) { applied << regular; });
        MainWindowController controller(policy);
        int first = 0, second = 0;
        // Without a root, show returns false but keeps the request. Only the latest callback is
        // kept: the second call replaces the first, so configure later runs second once and first
        // not at all.
        QVERIFY(!controller.show([&] { ++first; }));
        QVERIFY(!controller.show([&] { ++second; }));
        QVERIFY(controller.window() == nullptr);
        QVERIFY(applied.isEmpty());

        QQmlEngine engine;
        QQmlComponent root(&engine);
        root.setData(rectangle("first"), QUrl());
        // Set while there is no window yet, so the controller has to hold the title until it
        // creates one.
        controller.setPageTitle(QStringLiteral("Live Terminal"));
        controller.configure(&root);
        QVERIFY(controller.window() != nullptr);
        QVERIFY(controller.window()->isVisible());
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QCOMPARE(controller.window()->title(), QString::fromUtf8("Vorlix \u2014 Live Terminal"));
        QCOMPARE(controller.window()->objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(controller.contentItem()->objectName(), QStringLiteral("first"));
        QCOMPARE(policy.currentPolicy(), QStringLiteral("regular"));
        // The waiting request is used up by configure, so a later configure has nothing left to
        // open.
        QVERIFY(!controller.hasPendingShow());
    }

    void configureSwapsContentAndCloseKeepsTheWindow()
    {
        WindowActivationPolicy policy([](bool) {});
        MainWindowController controller(policy);
        QQmlEngine engine;
        QQmlComponent first(&engine), second(&engine);
        first.setData(rectangle("first"), QUrl());
        second.setData(rectangle("second"), QUrl());
        controller.configure(&first);
        QVERIFY(controller.window() == nullptr);  // configured, never shown
        int presented = 0;
        QVERIFY(controller.show([&] { ++presented; }));
        QQuickWindow *window = controller.window();
        // Its preferred size where the screen has room (the test screen is 800 wide).
        const QRect area = window->screen()->availableGeometry();
        // A window's size leaves out its frame, so the frame margins come off the free area first.
        // boundedTo then takes the smaller value on each axis.
        const QSize room = area.size().shrunkBy(window->frameMargins());
        QCOMPARE(window->size(), MainWindowController::preferredSize.boundedTo(room));
        // Showing a window that is already open still returns true and runs the callback, which
        // brings presented to 2.
        QVERIFY(controller.show([&] { ++presented; }));
        QCOMPARE(controller.window(), window);
        QCOMPARE(presented, 2);

        // A QPointer clears itself when its item is destroyed. No event loop runs between
        // configure and the check, so the old content must be gone when configure returns; a
        // deleteLater would still leave it alive there.
        QPointer<QQuickItem> old = controller.contentItem();
        controller.configure(&second);
        QCOMPARE(controller.window(), window);
        QVERIFY(window->isVisible());
        QVERIFY(old.isNull());
        QCOMPARE(controller.contentItem()->objectName(), QStringLiteral("second"));
        // The rectangle sets no size, so equal sizes mean that the controller gave the new content
        // the window's size.
        QCOMPARE(controller.contentItem()->size(), QSizeF(window->contentItem()->size()));

        // Closing hides the window without destroying it, so the pointer stays valid for the
        // checks and the second show below.
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(policy.currentPolicy(), QStringLiteral("accessory"));
        QCOMPARE(policy.openCount(), 0);
        controller.configure(&first);
        QVERIFY(!window->isVisible());  // configuring does not reopen
        QVERIFY(controller.show());
        QCOMPARE(controller.window(), window);
        QCOMPARE(controller.contentItem()->objectName(), QStringLiteral("first"));
        QCOMPARE(policy.currentPolicy(), QStringLiteral("regular"));
    }

    // On a screen smaller than the window wants (800 wide here), the window
    // and its smallest size fit the screen's free part, and it opens inside it.
    void theWindowFitsASmallScreen()
    {
        WindowActivationPolicy policy([](bool) {});
        MainWindowController controller(policy);
        QQmlEngine engine;
        QQmlComponent root(&engine);
        root.setData(rectangle("root"), QUrl());
        controller.configure(&root);
        QVERIFY(controller.show());
        QQuickWindow *window = controller.window();
        // The frame is only dependable once the platform has put the window on screen, so wait
        // before reading its geometry.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect area = window->screen()->availableGeometry();
        // A precondition of this test: on a screen wide enough for the preferred size, the checks
        // below could pass without any shrinking.
        QVERIFY2(area.width() < MainWindowController::preferredSize.width(), "the test screen is smaller than the window");
        QVERIFY2(area.contains(window->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                     .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                     .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())));
        QVERIFY(window->minimumSize().width() <= area.width() && window->minimumSize().height() <= area.height());
        // Shown again after the user moved it off the top-left: back inside.
        window->setFramePosition(area.topLeft() - QPoint(200, 100));
        // Closed first, so that show has to present the window anew and correct a frame that
        // starts 200 left of and 100 above the free area.
        window->close();
        QVERIFY(controller.show());
        QVERIFY(area.contains(window->frameGeometry().topLeft()));
    }

    // Centred in the free part, or at its top-left edge when larger than it.
    void placedTopLeft_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        // Half of the spare room goes on each side: (1440 - 1044) / 2 = 198 and (900 - 690) / 2 =
        // 105.
        QTest::newRow("centred on a large screen") << QSize(1044, 690) << QRect(0, 0, 1440, 900) << QPoint(198, 105);
        // The area's own origin counts too: y is 32 + (2128 - 690) / 2 = 751.
        QTest::newRow("4K, panel on top") << QSize(1044, 690) << QRect(0, 32, 3840, 2128) << QPoint(1398, 751);
        QTest::newRow("larger than an 800 × 600 screen") << QSize(1044, 690) << QRect(0, 0, 800, 600) << QPoint(0, 0);
        // Each axis is settled by itself: 800 is wider than 750, so x stays at the left edge,
        // 1970, while y is centred at (1080 - 600) / 2 = 240.
        QTest::newRow("second screen, panel on the left") << QSize(800, 600) << QRect(1970, 0, 750, 1080) << QPoint(1970, 240);
    }
    void placedTopLeft()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        QCOMPARE(MainWindowController::placedTopLeft(frame, area), topLeft);
    }

    // The app's window names the page it shows, in the user's language.
    void titleFollowsTheShownPage_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("title");
        QTest::newRow("Live Terminal") << "terminal-viewer" << QString::fromUtf8("Vorlix \u2014 Live Terminal");
        QTest::newRow("Inbox") << "inbox" << QString::fromUtf8("Vorlix \u2014 Inbox");
        QTest::newRow("setup") << "setup-status" << QString::fromUtf8("Vorlix \u2014 Get this computer ready");
        QTest::newRow("pushed sign-in page") << "sign-in" << QString::fromUtf8("Vorlix \u2014 Sign In");
    }
    void titleFollowsTheShownPage()
    {
        QFETCH(QString, surface);
        QFETCH(QString, title);
        SupervisorRig rig;
        AppContext &app = rig.context;
        QQmlEngine engine;
        QQmlComponent root(&engine);
        root.setData(rectangle("page"), QUrl());
        app.mainWindow.configure(&root);
        QVERIFY(app.mainWindow.show());
        // Going by way of another page makes each row a real change, even if its surface was the
        // one shown at the start.
        app.router.present(QStringLiteral("devices"));
        app.router.present(surface);
        QCOMPARE(app.mainWindow.window()->title(), title);
        // Locals are destroyed in reverse order, so root and engine go before rig, which holds the
        // controller. The window is given up while the engine behind its content still exists.
        app.mainWindow.discard();
    }

    void trackerFollowsOnlyTheMainWindow()
    {
        // Before the main window has been seen the two answers differ: it is not known to be in
        // front, but not known to be hidden either.
        MainWindowForegroundTracker tracker(nullptr);
        QCOMPARE(tracker.isKeyAndVisible(), false);
        QCOMPARE(tracker.isNotConfirmedHidden(), true);

        QWindow other;
        other.setTitle(QStringLiteral("Settings"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        // Nothing is expected to change here, so there is no state to poll for; events just get a
        // short time to arrive before the checks.
        TestWait::run(20);
        other.hide();
        QCOMPARE(tracker.isKeyAndVisible(), false);
        QCOMPARE(tracker.isNotConfirmedHidden(), true);

        QWindow main;
        // This name marks the window as the main one for the tracker. It is set before show, so
        // the first events already come from a named window.
        main.setObjectName(QString::fromLatin1(MainWindowController::windowObjectName));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.requestActivate();
        // Activating and minimizing depend on the window system, so their effects are polled for,
        // unlike the close below, which must count at once.
        QTRY_VERIFY_WITH_TIMEOUT(tracker.isKeyAndVisible(), 5000);
        QVERIFY(tracker.isNotConfirmedHidden());

        main.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!tracker.isKeyAndVisible(), 5000);
        main.showNormal();
        main.requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(tracker.isKeyAndVisible(), 5000);

        main.close();
        QCOMPARE(tracker.isKeyAndVisible(), false);
        QCOMPARE(tracker.isNotConfirmedHidden(), false);
    }

    void panelPlacement_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("topLeft");
        const int m = StatusPanelPlacement::margin;
        QTest::newRow("unknown icon: top-right") << QRect() << QPoint(1920 - m - 300, m);
        // Centred under the icon: it spans x 1000 to 1023, whose whole-number centre is 1011, less
        // half of the panel's width of 300.
        QTest::newRow("top bar") << QRect(1000, 0, 24, 24) << QPoint(1011 - 150, 24 + m);
        // Centring would start the panel at 1909 - 150 = 1759 and end it at 2059, past the
        // screen's 1920, so it is held one margin from the right edge.
        QTest::newRow("top bar, right edge") << QRect(1900, 0, 20, 24) << QPoint(1920 - m - 300, 24 + m);
        // The panel opens above an icon at the bottom. Centring would give 111 - 150 = -39, so x
        // is held at the left margin.
        QTest::newRow("bottom panel") << QRect(100, 1056, 24, 24) << QPoint(m, 1056 - m - 400);
        // An icon rectangle outside the screen gets the same place as an unknown icon.
        QTest::newRow("icon off screen") << QRect(5000, 5000, 24, 24) << QPoint(1920 - m - 300, m);
    }
    void panelPlacement()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, topLeft);
        QCOMPARE(StatusPanelPlacement::topLeft(icon, QRect(0, 0, 1920, 1080), QSize(300, 400)), topLeft);
    }
};

VORLIX_TEST_MAIN_GUI(MainWindowControllerTest)
#include "MainWindowControllerTest.moc"
