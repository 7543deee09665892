/*
 * Checks which surfaces a first launch brings up and that this happens once. A table pins the
 * choice made from two flags, while the other two tests drive a whole app context from the rig and
 * watch which surface the router has selected. Both of those start by presenting the inbox, so
 * that a later change of surface, or the lack of one, shows. What has already been shown is kept
 * in the user defaults, so each test checks or removes its key before it begins.
 */
#include "support/SupervisorRig.h"
#include "support/TestMain.h"

#include <Account/AccountSession.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Shell/FirstLaunchRouting.h>
#include <Shell/MainWindowRouter.h>
#include <Shell/StatusPanelModel.h>
#include <Supervision/StatusPoller.h>

#include <QTest>

// QTest keeps data columns by their meta type, which the surfaces table needs for its list column.
Q_DECLARE_METATYPE(QList<FirstLaunchSurface>)

// Where a first launch goes: sign-in and setup, once; later launches are not
// routed, signed in or not.
class FirstLaunchRoutingTest : public QObject {
    Q_OBJECT
private slots:
    void surfaces_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QList<FirstLaunchSurface>>("due");
        QTest::newRow("new, signed out") << false << false
                                         << QList<FirstLaunchSurface>{FirstLaunchSurface::signIn,
                                                                      FirstLaunchSurface::setup};
        QTest::newRow("new, signed in") << false << true << QList<FirstLaunchSurface>{FirstLaunchSurface::setup};
        // Once handled, being signed out no longer matters: the list is empty in both handled
        // rows.
        QTest::newRow("handled, signed out") << true << false << QList<FirstLaunchSurface>{};
        QTest::newRow("handled, signed in") << true << true << QList<FirstLaunchSurface>{};
    }
    void surfaces()
    {
        QFETCH(bool, handled);
        QFETCH(bool, signedIn);
        QFETCH(QList<FirstLaunchSurface>, due);
        QCOMPARE(FirstLaunchRouting::surfaces(handled, signedIn), due);
    }

    // Signed out and never prompted: sign-in now, setup once signed in; the
    // next launch, still signed out, stays where the user is.
    void firstLaunchSignedOut()
    {
        SupervisorRig rig;
        AppContext &app = rig.context;
        StatusPoller &poller = rig.poller;  // no daemon tool: not paired
        app.accountSession.markSignedOut();
        MainWindowRouter &router = app.router;
        router.present(QStringLiteral("inbox"));
        const QString key = QString::fromLatin1(FirstLaunchRouting::promptShownKey);
        // The flag has to be unset here, since with it set the call below would open nothing.
        QVERIFY(!DesktopIsolation::defaults().value(key).toBool());

        QCOMPARE(FirstLaunchRouting::openFirstLaunchSurfaceIfNeeded(poller, app.accountSession, app.navigator,
                                                                    app.firstLaunch),
                 (QList<FirstLaunchSurface>{FirstLaunchSurface::signIn, FirstLaunchSurface::setup}));
        // The flag is stored as soon as the surfaces open, while the sign-in is still pending, so
        // a sign-in left unfinished does not bring the prompt back.
        QVERIFY(DesktopIsolation::defaults().value(key).toBool());
        QTRY_COMPARE(router.selectedSurface(), QStringLiteral("sign-in"));
        QVERIFY(app.firstLaunch.isWaiting());
        // Only the signal is sent; the session itself stays marked signed out. The waiting setup
        // step acts on the signal.
        Q_EMIT app.accountSession.accountChanged();
        QTRY_COMPARE(router.selectedSurface(), QStringLiteral("setup-status"));
        QVERIFY(!app.firstLaunch.isWaiting());

        app.accountSession.markSignedOut();
        router.present(QStringLiteral("inbox"));
        // Signed out as in the first call, so the empty result comes from the stored flag and not
        // from the session.
        QVERIFY(FirstLaunchRouting::openFirstLaunchSurfaceIfNeeded(poller, app.accountSession, app.navigator,
                                                                   app.firstLaunch)
                    .isEmpty());
        QCOMPARE(router.selectedSurface(), QStringLiteral("inbox"));
        QVERIFY(!app.firstLaunch.isWaiting());
    }

    // The status panel's first showing brings up the setup checklist a moment
    // later, unless the user went to a surface of their own in that moment.
    void statusPanelGuidanceYieldsToTheUsersChoice_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing picked") << QString() << QStringLiteral("setup-status");
        QTest::newRow("settings picked") << QStringLiteral("settings") << QStringLiteral("settings");
        // Picking the surface already on screen leaves the selection the same, so comparing
        // surfaces before and after would miss it. It still has to count as the user's choice.
        QTest::newRow("the shown surface picked again") << QStringLiteral("inbox") << QStringLiteral("inbox");
    }
    void statusPanelGuidanceYieldsToTheUsersChoice()
    {
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        SupervisorRig rig;
        AppContext &app = rig.context;
        app.router.present(QStringLiteral("inbox"));
        // The rows share these defaults, and an earlier row's showing has already marked the panel
        // as seen.
        DesktopIsolation::defaults().remove(QString::fromLatin1(StatusPanelModel::permissionOnboardingSeenKey));
        app.statusPanel.shown();
        if (!picked.isEmpty())
            app.router.present(picked);
        if (shown == QLatin1String("setup-status"))
            QTRY_COMPARE(app.router.selectedSurface(), shown);
        // In the rows with a pick this is the only wait. Without it the comparison would pass
        // before the delayed checklist had its chance to appear.
        TestWait::run(1000);
        QCOMPARE(app.router.selectedSurface(), shown);
        // Once only.
        app.router.present(QStringLiteral("inbox"));
        app.statusPanel.shown();
        TestWait::run(1000);
        QCOMPARE(app.router.selectedSurface(), QStringLiteral("inbox"));
    }
};

VORLIX_TEST_MAIN_GUI(FirstLaunchRoutingTest)
#include "FirstLaunchRoutingTest.moc"
