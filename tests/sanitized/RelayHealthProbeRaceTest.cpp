#include "support/AsyncWait.h"
#include "support/KeepAliveHttpServer.h"
#include "support/TestMain.h"

#include <RelayHealthProbe.h>

using namespace std::chrono_literals;

// Health probes run on the probes' own thread and hand their result back:
// no data race in either hand-off, nor when the probes' thread ends with
// the app (the program is built with ThreadSanitizer, and a report at exit
// fails it too).
class RelayHealthProbeRaceTest : public QObject {
    Q_OBJECT

private slots:
    void probesHandTheirRequestAndReplyAcrossThreads()
    {
        KeepAliveHttpServer relay;
        QVERIFY(relay.start());
        const QUrl health = relay.health();
        for (const auto cache : {RelayHealthProbe::Cache::Default, RelayHealthProbe::Cache::Bypass}) {
            // Many probes: the network thread frees a finished reply's
            // connections now and then, and each probe gives it a chance.
            for (int i = 0; i < 100; ++i) {
                const RelayHealthProbe::Result reply = AsyncWait::wait(RelayHealthProbe::get(health, 5s, cache));
                QCOMPARE(reply.status, std::optional<int>(200));
                QVERIFY(reply.elapsedMs > 0);
            }
        }
    }
};

VORLIX_TEST_MAIN_CORE(RelayHealthProbeRaceTest)
#include "RelayHealthProbeRaceTest.moc"
