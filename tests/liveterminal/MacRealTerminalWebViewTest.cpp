// One terminal view put together, without a web engine: a WebSocket client
// stands in for the page on the page's own stream, and another Mac's pane is
// attached through the relay peer. Calls the page's stream lost on their way
// make the view attach afresh.
#include "support/TestMain.h"

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <LiveTerminal/MacRealTerminalWebView.h>
#include <Platform/InMemoryUrlOpener.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <QRegularExpression>
#include <QWebSocket>

namespace {

QString accountJwt()
{
    const QByteArray claims =
        QByteArray("{\"sub\":\"view\",\"exp\":") + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) + '}';
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

// The page's end of its stream: signs in with the token the page is given at
// document creation, records what arrives and answers nothing.
struct StandInPage {
    explicit StandInPage(const TerminalPageHost &host)
    {
        static const QRegularExpression stream(
            QStringLiteral("__vorlixPageStream = \\{\"port\": (\\d+), \"token\": \"(\\w+)\"\\}"));
        const QRegularExpressionMatch match = stream.match(host.documentStartScript().sourceCode());
        if (!match.hasMatch())
            return;
        token = match.captured(2);
        QObject::connect(&socket, &QWebSocket::connected, [this] { socket.sendTextMessage(token); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this] { ++received; });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this] { ++received; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(match.captured(1))));
    }

    QWebSocket socket;
    QString token;
    int received = 0;
};

} // namespace

class MacRealTerminalWebViewTest : public QObject {
    Q_OBJECT

private slots:
    void callsLostWithThePagesStreamAttachAfresh()
    {
        RelayPeer peer;
        QVERIFY(peer.start());
        RelayPeerTerminal relay(peer);
        RelaySettings relaySettings(nullptr);
        relaySettings.setEndpoint(RelayEndpoint::custom(peer.baseUrl().toString()));
        TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
        env.relaySettings = &relaySettings;
        env.tokenStore = std::make_shared<InMemoryRelayUserTokenStore>(accountJwt());
        env.deviceIDStore = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("DEVICE"));
        MacRealTerminalWebViewCoordinator::Config config;
        config.paneId = QStringLiteral("%4");
        config.daemonId = 7;
        InMemoryUrlOpener opener;
        MacRealTerminalWebView view(config, std::move(env), opener, {});
        MacRealTerminalWebViewCoordinator *c = view.coordinator();

        StandInPage page(*view.host());
        QVERIFY(!page.token.isEmpty());
        QTRY_COMPARE(page.socket.state(), QAbstractSocket::ConnectedState);
        view.host()->bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\",\"context\":\"test\"}"));
        QTRY_VERIFY(view.host()->usesStream());

        // The attach's frames go out to the page, which never says it has them.
        QTRY_COMPARE(c->state().kind(), MacRealTermState::Kind::Ready);
        QTRY_VERIFY(page.received > 0);
        QTRY_VERIFY(view.host()->queue().batchesInFlight() > 0);
        QCOMPARE(c->attachGeneration(), 1);
        QCOMPARE(relay.attachCount(), 1);

        // The stream closes under them: what they held is missing from the screen, so the view attaches afresh.
        page.socket.close();
        QTRY_COMPARE(c->attachGeneration(), 2);
        QVERIFY(relay.waitForAttaches(2, 10000));
        QVERIFY(!view.host()->usesStream());
        view.teardown();
    }

    // A pane switch tears the shown view down and builds the next pane's. The
    // relay sees every session the app leaves end with a detach frame and the
    // "detach" close, whether the switch came once the pane showed or while
    // the relay's answer to the attach was still on its way.
    void switchingPanesDetachesEverySessionLeft()
    {
        RelayPeer peer;
        QVERIFY(peer.start());
        RelayPeerTerminal relay(peer);
        RelaySettings relaySettings(nullptr);
        relaySettings.setEndpoint(RelayEndpoint::custom(peer.baseUrl().toString()));
        const auto tokens = std::make_shared<InMemoryRelayUserTokenStore>(accountJwt());
        const auto devices = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("DEVICE"));
        InMemoryUrlOpener opener;

        for (int i = 0; i < 10; ++i) {
            const bool beforeTheAnswer = i % 2 == 1;
            TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
            env.relaySettings = &relaySettings;
            env.tokenStore = tokens;
            env.deviceIDStore = devices;
            MacRealTerminalWebViewCoordinator::Config config;
            config.paneId = i % 2 ? QStringLiteral("%5") : QStringLiteral("%4");
            config.daemonId = 7;
            auto view = std::make_unique<MacRealTerminalWebView>(config, std::move(env), opener,
                                                               MacRealTerminalWebView::Options{});
            StandInPage page(*view->host());
            QTRY_COMPARE(page.socket.state(), QAbstractSocket::ConnectedState);
            // The relay holds the session before the client reads its answer.
            QMetaObject::Connection leaving;
            if (beforeTheAnswer)
                leaving = connect(&relay, &RelayPeerTerminal::attachOpened, this, [&] { view->teardown(); });
            view->host()->bridge()->postMessage(QStringLiteral("{\"e\":\"pageLoaded\",\"context\":\"test\"}"));
            QVERIFY(relay.waitForAttaches(i + 1, 10000));
            disconnect(leaving);
            if (!beforeTheAnswer)
                QTRY_COMPARE(view->coordinator()->state().kind(), MacRealTermState::Kind::Ready);
            view.reset();
        }
        QCOMPARE(relay.attachCount(), 10);
        for (const auto &attach : relay.attaches()) {
            QTRY_VERIFY(attach->closed);
            QCOMPARE(attach->framesOf(7).size(), 1);
            QCOMPARE(attach->closeCode, 1000);
            QCOMPARE(attach->closeReason, QStringLiteral("detach"));
        }
    }
};

VORLIX_TEST_MAIN_GUI(MacRealTerminalWebViewTest)
#include "MacRealTerminalWebViewTest.moc"
