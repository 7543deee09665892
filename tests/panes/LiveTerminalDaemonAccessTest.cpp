// The Live Terminal in the app's own composition reaching this computer's
// daemon: a daemon that refuses the app's control token shows as signed out
// instead of connecting for good, and connections that another process holds
// idle do not keep the app out.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/RawControlClient.h"
#include "support/TestWait.h"

#include <Panes/PaneListStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QTest>

#include <memory>
#include <vector>

namespace {

// An unsigned account token for user 7 (the relay signs real ones).
QString accountToken()
{
    const auto part = [](const QByteArray &json) {
        return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256","typ":"JWT"})") + '.' + part(R"({"user_id":7})") + '.'
                               + part("signature"));
}

} // namespace

class LiveTerminalDaemonAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    bool startApp(const QStringList &daemonEnvironment)
    {
        AppFixture::Options options;
        options.daemonEnvironment = daemonEnvironment;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        if (!m_app->start(&why)) {
            qWarning().noquote() << why;
            return false;
        }
        return true;
    }

    TerminalViewerModel &model() { return m_app->context().liveTerminalModel; }

    void showLiveTerminal()
    {
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        QTRY_VERIFY_WITH_TIMEOUT(model().isStarted(), 10000);
    }

private Q_SLOTS:
    void cleanup()
    {
        m_app.reset();
        RelayAuthTokenStore::clear();
    }

    void aRefusedControlTokenShowsSignedOut_data()
    {
        QTest::addColumn<bool>("signedIn");  // signed in, the account check asks first
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }
    void aRefusedControlTokenShowsSignedOut()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            RelayAuthTokenStore::save(accountToken());
        // The daemon wants a token; this app has none (as an isolated instance drops it).
        QVERIFY(startApp({QStringLiteral("CONTROL_TOKEN=daemon-only")}));
        QCOMPARE(m_app->context().accountSession.isSignedIn(), signedIn);
        QVERIFY(!m_app->newShellSession(QStringLiteral("alpha")).isEmpty());
        showLiveTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(model().state(), ViewerState::signedOut(), 15000);
        // It stays so: the feed has ended instead of asking again.
        TestWait::run(2500);
        QCOMPARE(model().state(), ViewerState::signedOut());
        QVERIFY(model().paneList()->orderedPaneIds().isEmpty());
    }

    void idleConnectionsOfAnotherClientDoNotKeepTheAppOut()
    {
        QVERIFY(startApp({QStringLiteral("VORLIX_DAEMON_MAX_CONNECTIONS=4"),
                          QStringLiteral("VORLIX_DAEMON_IDLE_CONNECTION_MS=1500")}));
        const QString pane = m_app->newShellSession(QStringLiteral("alpha"));
        QVERIFY(!pane.isEmpty());
        // Another client of the user takes every place and then sits idle.
        std::vector<std::unique_ptr<RawControlClient>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawControlClient>());
            QVERIFY(held.back()->connect(DaemonFixture::socketPath()));
            const auto pong = held.back()->request(QStringLiteral("ping"));
            QVERIFY(pong && pong->value("ok", false));
        }
        showLiveTerminal();
        QTRY_VERIFY_WITH_TIMEOUT(model().paneList()->orderedPaneIds().contains(pane), 30000);
        QVERIFY(model().state().panesAreKnown());
    }
};

VORLIX_TEST_MAIN_APP(LiveTerminalDaemonAccessTest)
#include "LiveTerminalDaemonAccessTest.moc"
