// What the daemon's connections may hold, bounded over all of them: the
// number of connections and the bytes of unfinished requests; and how long a
// connection may sit idle.
#include "support/DaemonFixture.h"
#include "support/RawControlClient.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <memory>
#include <vector>

using nlohmann::json;

namespace {

constexpr int kMaxConnections = 4;
constexpr qint64 kMaxBufferedBytes = 1024 * 1024;
constexpr int kIdleLimitMs = 1500;

std::string errorOf(const std::optional<json> &line)
{
    return line && !line->value("ok", true) ? line->value("error", std::string()) : std::string();
}

} // namespace

class DaemonLimitsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;

    static std::unique_ptr<RawControlClient> connected()
    {
        auto client = std::make_unique<RawControlClient>();
        return client->connect(DaemonFixture::socketPath()) ? std::move(client) : nullptr;
    }

    static bool pings(RawControlClient &client, int timeoutMs = 15000)
    {
        const auto reply = client.request(QStringLiteral("ping"), json::object(), timeoutMs);
        return reply && reply->value("ok", false);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start({QStringLiteral("VORLIX_DAEMON_MAX_CONNECTIONS=%1").arg(kMaxConnections),
                                  QStringLiteral("VORLIX_DAEMON_MAX_BUFFERED_BYTES=%1").arg(kMaxBufferedBytes)}),
                 qPrintable(m_daemon->log()));
    }
    void cleanupTestCase() { m_daemon.reset(); }

    void connectionsBeyondTheLimitAreRefused()
    {
        std::vector<std::unique_ptr<RawControlClient>> held;
        for (int i = 0; i < kMaxConnections; ++i) {
            held.push_back(connected());
            QVERIFY(held.back() && pings(*held.back()));
        }
        auto excess = connected();
        QVERIFY(excess);
        const auto refusal = excess->waitFor(QString());
        QCOMPARE(errorOf(refusal), std::string("too many connections: the daemon serves at most 4 at a time; try again later"));
        QTRY_VERIFY(!excess->isConnected());

        // A place that frees up is taken again (once the daemon has seen the
        // close); those held were served throughout.
        held.front()->close();
        bool served = false;
        for (QDeadlineTimer deadline(10000); !served && !deadline.hasExpired();) {
            auto next = connected();
            served = next && pings(*next, 2000);
            if (!served)
                TestWait::run(100);
        }
        QVERIFY(served);
        QVERIFY(pings(*held.back()));
    }

    void unfinishedRequestsAreBoundedInTotal()
    {
        // Each holds under the bound; together they would hold more.
        const QByteArray padding(qsizetype(kMaxBufferedBytes * 6 / 10), ' ');
        auto first = connected();
        QVERIFY(first);
        first->sendRaw(R"({"id":"first","zav":"ping",)" + padding);
        QVERIFY(first->finishSending());
        auto witness = connected();
        QVERIFY(witness && pings(*witness));

        auto second = connected();
        QVERIFY(second);
        second->sendRaw(R"({"id":"second","zav":"ping",)" + padding);
        second->finishSending(3000);
        const auto refusal = second->waitFor(QString());
        QCOMPARE(errorOf(refusal), std::string("the daemon holds too much unfinished request data (more than 1048576 "
                                               "bytes over all connections); this connection is closed"));
        QTRY_VERIFY(!second->isConnected());

        // The first loses nothing: its request completes and is answered.
        first->sendRaw(R"("args":{}})" "\n");
        const auto reply = first->waitFor(QStringLiteral("first"));
        QVERIFY(reply && reply->value("ok", false));
        QVERIFY(pings(*witness));
    }

    void idleConnectionsAreEnded()
    {
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start({QStringLiteral("VORLIX_DAEMON_MAX_CONNECTIONS=%1").arg(kMaxConnections),
                                  QStringLiteral("VORLIX_DAEMON_IDLE_CONNECTION_MS=%1").arg(kIdleLimitMs)}),
                 qPrintable(m_daemon->log()));
        // Every place is held: one by a watch, the others by connections that
        // asked once and then sat idle.
        auto watching = connected();
        QVERIFY(watching);
        watching->send({{"id", "w"}, {"zav", "watch"}});
        QVERIFY(watching->waitFor(QStringLiteral("w")));
        std::vector<std::unique_ptr<RawControlClient>> idle;
        for (int i = 1; i < kMaxConnections; ++i) {
            idle.push_back(connected());
            QVERIFY(idle.back() && pings(*idle.back()));
        }
        auto refused = connected();
        QVERIFY(refused);
        QCOMPARE(errorOf(refused->waitFor(QString())).rfind("too many connections", 0), 0u);

        // Past the idle limit the idle ones are told and closed; the watch stays.
        for (const auto &client : idle) {
            const auto notice = client->waitFor(QString(), kIdleLimitMs + 10000);
            QCOMPARE(errorOf(notice), std::string("idle connection closed after 1500 ms without a request; connect again "
                                                  "to send one"));
            QTRY_VERIFY(!client->isConnected());
        }
        auto next = connected();
        QVERIFY(next && pings(*next));
        QVERIFY(watching->isConnected());
        QVERIFY(pings(*watching));
    }
};

VORLIX_TEST_MAIN_CORE(DaemonLimitsTest)
#include "DaemonLimitsTest.moc"
