// The Live Terminal's viewer model in the app's own composition follows the
// main window: closed to the tray it stops every feed and poll (the daemon
// sees no new control connection), shown again it starts once more.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <QRegularExpression>
#include <QTest>

class ViewerFollowsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // Control connections the daemon accepted from this process so far.
    int connectionsFromUs() const
    {
        const QString line = QStringLiteral("control connection from pid %1").arg(QCoreApplication::applicationPid());
        return int(m_app->daemon().fixture().log().count(line));
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }

    void cleanup() { m_app.reset(); }

    void closedToTheTrayTheViewerStopsAndShownAgainItStarts()
    {
        QVERIFY(!m_app->newShellSession(QStringLiteral("alpha")).isEmpty());
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        QTRY_VERIFY_WITH_TIMEOUT(model.isStarted(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.state().panesAreKnown(), 15000);
        // Polling shows as connections while the window is shown.
        const int shown = connectionsFromUs();
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFromUs() > shown, 10000);

        m_app->closeMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isStarted(), 5000);
        QTest::qWait(500);  // requests already under way end
        const int hidden = connectionsFromUs();
        QTest::qWait(4000);
        QVERIFY2(connectionsFromUs() == hidden,
                 qPrintable(QStringLiteral("%1 new connections while hidden").arg(connectionsFromUs() - hidden)));

        QVERIFY(m_app->showMainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(model.isStarted(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(connectionsFromUs() > hidden, 10000);
    }
};

VORLIX_TEST_MAIN_APP(ViewerFollowsWindowTest)
#include "ViewerFollowsWindowTest.moc"
