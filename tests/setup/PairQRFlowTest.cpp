// The pairing code's request against the relay peer on loopback: a request
// the relay refuses, and a relay address that is none, fail with words kept
// as a text key and values, so a failure already shown reads the new
// language's words after a switch.

#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Setup/PairQRFlow.h>
#include <relay/RelayPairQRPeer.h>
#include <relay/RelayPeer.h>

#include <QSignalSpy>
#include <QTest>

class PairQRFlowTest : public QObject {
    Q_OBJECT

    RelayPeer m_relay;
    std::unique_ptr<RelayPairQRPeer> m_codes;
    PairQRTokenCache m_cache;

    // Builds a flow in which the other dependencies succeed: a machine id, a ready computer and a
    // task that returns true. That leaves the relay address and the relay's reply as the causes of
    // failure. The address is captured by value because the flow outlives this call's parameter.
    std::unique_ptr<PairQRFlow> flow(const QString &relayBase)
    {
        return std::make_unique<PairQRFlow>(PairQRFlow::Dependencies{
            m_cache,
            [relayBase] { return relayBase; },
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("machine-uuid"); },
            [] { return MacReadiness{true, QStringLiteral("claude")}; },
            [](QString) -> QCoro::Task<bool> { co_return true; },
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_relay.start());
        m_codes = std::make_unique<RelayPairQRPeer>(m_relay);
        // Fixes the starting language, since the first message read in each row is taken as the
        // English one.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void failuresFollowALanguageSwitch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("relayAddress");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantList>("values");
        // The value shown comes from the reply's body, 12 seconds, whereas the row for 500 shows
        // the status code itself.
        QTest::newRow("too many codes") << 429 << QByteArray(R"({"retry_after_seconds":12})") << true
                                        << "qr.error.rateLimited" << QVariantList{QStringLiteral("12")};
        QTest::newRow("the relay fails") << 500 << QByteArray() << true << "qr.error.serverError"
                                         << QVariantList{QStringLiteral("500")};
        QTest::newRow("no relay address") << 0 << QByteArray() << false << "setup.qr.error.invalid_relay" << QVariantList{};
    }
    void failuresFollowALanguageSwitch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, relayAddress);
        QFETCH(QString, key);
        QFETCH(QVariantList, values);
        // Status 0 marks the row whose fault is the address itself, so no refusal is set up at the
        // relay.
        if (status)
            m_codes->failNextInit(status, body);
        auto qr = flow(relayAddress ? m_relay.baseUrl().toString() : QStringLiteral("not a url"));
        AsyncWait::wait(qr->fetchQR());
        QCOMPARE(qr->phase().kind(), PairQRPhase::Kind::failed);
        const QString english = qr->phase().message();
        QCOMPARE(english, LanguageManager::text(key, values));
        // Created after the failure is reached, so it counts just the signals that the language
        // switches cause.
        QSignalSpy shownAgain(qr.get(), &PairQRFlow::phaseChanged);

        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = qr->phase().message();
        const QString expected = LanguageManager::text(key, values);
        // English is restored before the comparisons, because a failing QCOMPARE returns from the
        // function at once and would leave German set for the next row.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        // Guards against a key with no German text, where the message and the expected words could
        // agree simply by both being English.
        QVERIFY2(german != english, qPrintable(german));
        // One signal for the switch to German and one for the switch back.
        QCOMPARE(shownAgain.count(), 2);
    }
};

VORLIX_TEST_MAIN_CORE(PairQRFlowTest)
#include "PairQRFlowTest.moc"
