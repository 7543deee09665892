/*
 * Checks how the app measures its relays and chooses between them: a single health probe, a race
 * between the built-in relays, the rule for moving to a faster one, and the monitor that publishes
 * the latency. RelaySettings joins these by racing, storing the winner and re-probing later. Tests
 * that go through the network start loopback servers first, and those that race make the servers'
 * addresses the built-in bases. Stored defaults, .env and the default locale are shared between
 * tests, so init() resets them, and a test sets its own values before it asks for a selection.
 */
#include "AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/KeepAliveHttpServer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/RelayHealthProbe.h>
#include <Account/RelayLatencyMonitor.h>
#include <Account/RelayLatencyRacer.h>
#include <Account/RelaySettings.h>

#include <WireCore/ThreadHandOff.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace AccountTestSupport;
using namespace std::chrono_literals;
using Probe = RelayLatencyRacer::Probe;
// The data tables below use both types as columns, and QVariant can hold them once they are
// declared.
Q_DECLARE_METATYPE(RelayHealthProbe::Cache)
Q_DECLARE_METATYPE(QList<Probe>)

namespace {
const QString A = QStringLiteral("https://a.test");
const QString B = QStringLiteral("https://b.test");
Probe ok(const QString &base, double ms) { return Probe{base, ms}; }
// A failed probe is one without a latency. Keeping nullopt apart from 0 matters, because 0 ms is a
// valid and very fast answer.
Probe fail(const QString &base) { return Probe{base, std::nullopt}; }
} // namespace

class RelayLatencyTest : public QObject {
    Q_OBJECT
private:
    // Lists the stored entries that selection and pinning leave behind. A new entry that
    // influences selection belongs here too, or it would carry over from one test to the next.
    static QStringList keys()
    {
        return {QString::fromLatin1(RelaySettings::labelKey), QString::fromLatin1(RelaySettings::customURLKey),
                QString::fromLatin1(RelayLatencyRacer::winnerKey), QString::fromLatin1(RelayLatencyRacer::winnerAtKey)};
    }
    static QString stored(const char *key) { return DesktopIsolation::defaults().value(QString::fromLatin1(key)).toString(); }

    // Two loopback relays standing in for the built-in global and China ones.
    struct TwoRelays {
        RelayPeer global, china;
        bool start()
        {
            if (!global.start() || !china.start())
                return false;
            // The addresses are read after both peers have started. The first argument takes the
            // global role and the second the China role.
            useBuiltInBases(global.baseUrl().toString(), china.baseUrl().toString());
            return true;
        }
        void health(RelayPeer &peer, int status, int delayMs)
        {
            // A test may call this again for the same peer to change its speed between races. The
            // status also sets the body: "ok" is true for 200 and false for any other status.
            peer.on("GET", "/api/health", RelayPeerReply::json(status, {{"ok", status == 200}}).afterMs(delayMs));
        }
    };

    // A relay peer serving from a thread of its own, so it answers on time
    // while the test's (GUI) thread is busy.
    struct RelayOnItsOwnThread {
        QThread thread;
        // Created without a parent, because QObject refuses to move an object that has one to
        // another thread. The destructor therefore has to delete it.
        RelayPeer *peer = new RelayPeer;
        // Counted on the relay's thread and read from the test's thread, hence atomic.
        std::atomic<int> requests{0};

        bool start(int healthDelayMs)
        {
            peer->on("GET", "/api/health", RelayPeerReply::json(200, {{"ok", true}}).afterMs(healthDelayMs));
            // The direct connection runs the lambda on the thread that emits the signal, so
            // requests are counted even while the test's thread is blocked.
            QObject::connect(peer, &RelayPeer::requestReceived, peer, [this] { ++requests; }, Qt::DirectConnection);
            peer->moveToThread(&thread);
            thread.start();
            // The peer set up here is used on its thread, and what it did there
            // is read here after the blocking call.
            bool started = false;
            // Starting on the peer's own thread matters because Qt sockets and timers must be used
            // from the thread they belong to.
            ThreadHandOff::runAndWait(peer, [&] { started = peer->start(); });
            return started;
        }
        QString base() const { return peer->baseUrl().toString(); }
        ~RelayOnItsOwnThread()
        {
            // The peer is deleted on its own thread while that thread's event loop still runs, and
            // the loop is stopped afterwards. The final wait() is needed because destroying a
            // QThread that is still running aborts the program.
            ThreadHandOff::runAndWait(peer, [this] { delete peer; });
            thread.quit();
            thread.wait();
        }
    };

private Q_SLOTS:
    void init()
    {
        clearDefaults(keys());
        removeDotEnv();
        // allProbesFailFallsBack may switch the default locale to China, and that choice would
        // otherwise steer the fallback in later rows.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void promotionTracker_data()
    {
        QTest::addColumn<QList<QList<Probe>>>("races");  // current is always A
        QTest::addColumn<QList<bool>>("promoted");
        // 86 ms is 14% below 100 ms, just short of the 15% margin, so even two such races in a row
        // change nothing.
        QTest::newRow("under the margin") << QList<QList<Probe>>{{ok(A, 100), ok(B, 86)}, {ok(A, 100), ok(B, 86)}}
                                          << QList<bool>{false, false};
        // 85 ms is exactly 15% below 100 ms, so the limit itself counts. The second race lists the
        // probes the other way round, so their order must not matter.
        QTest::newRow("15% faster twice") << QList<QList<Probe>>{{ok(A, 100), ok(B, 85)}, {ok(B, 85), ok(A, 100)}}
                                          << QList<bool>{false, true};
        // With no latency for the current relay there is nothing to compare, and a slow 300 ms
        // answer qualifies. Two races in a row are still required.
        QTest::newRow("current fails twice") << QList<QList<Probe>>{{fail(A), ok(B, 300)}, {fail(A), ok(B, 300)}}
                                             << QList<bool>{false, true};
        // B wins, loses, then wins again. The loss sets the count back to 0, so the third race
        // brings it to 1 and not to the required 2.
        QTest::newRow("count restarts") << QList<QList<Probe>>{{ok(A, 100), ok(B, 10)}, {ok(A, 10), ok(B, 100)},
                                                               {ok(A, 100), ok(B, 10)}}
                                        << QList<bool>{false, false, false};
        QTest::newRow("all fail") << QList<QList<Probe>>{{fail(A), fail(B)}, {fail(A), fail(B)}}
                                  << QList<bool>{false, false};
        // With 0 ms on both sides a bare margin test would pass, since 0 is not above 0 * 0.85.
        // The row demands that a tie at zero is no win.
        QTest::newRow("current 0 ms") << QList<QList<Probe>>{{ok(B, 0), ok(A, 0)}, {ok(B, 0), ok(A, 0)}}
                                      << QList<bool>{false, false};
    }
    void promotionTracker()
    {
        QFETCH(QList<QList<Probe>>, races);
        QFETCH(QList<bool>, promoted);
        // One tracker serves all races of a row, because the count of wins in a row lives in it
        // between calls.
        RelayLatencyRacer::PromotionTracker tracker;
        for (int i = 0; i < races.size(); ++i) {
            const auto result = tracker.evaluate(A, races[i], 0.15, 2);
            QCOMPARE(result.has_value(), promoted[i]);
            if (result)
                QCOMPARE(*result, B);
        }
        // A promotion must leave the tracker as if new. Otherwise the old wins would count towards
        // the next change and one race could be enough for it.
        if (promoted.last())
            QCOMPARE(tracker, RelayLatencyRacer::PromotionTracker{});
    }

    void monitorPublishesOnlyRealChanges()
    {
        RelayLatencyMonitor monitor;
        QSignalSpy latency(&monitor, &RelayLatencyMonitor::latencyMsChanged);
        QSignalSpy error(&monitor, &RelayLatencyMonitor::hasErrorChanged);
        monitor.apply(100, false);
        QCOMPARE(latency.count(), 1);
        // The distance is taken from the published 100, not from the last sample: 120 and 124 are
        // 20 and 24 away and stay silent, while 125 is 25 away and is published. A slow drift in
        // small steps is therefore still noticed.
        monitor.apply(120, false);  // 20 ms from the shown value
        monitor.apply(124, false);
        QCOMPARE(latency.count(), 1);
        QCOMPARE(monitor.latencyMs(), 100);
        monitor.apply(125, false);
        QCOMPARE(monitor.latencyMs(), 125);
        monitor.apply(std::nullopt, true);
        monitor.apply(std::nullopt, true);
        // The three latency changes are 100, 125 and the move to no value. The repeated failure
        // adds nothing to either signal.
        QCOMPARE(latency.count(), 3);
        QCOMPARE(error.count(), 1);
        monitor.reset();
        monitor.reset();
        // The first reset clears the error, which is the second change after it was raised. The
        // second reset finds nothing to clear and stays silent.
        QCOMPARE(error.count(), 2);
        QVERIFY(!monitor.latencyMs());
    }

    void fasterRelayWinsAndIsPromotedOnTheSecondRace()
    {
        TwoRelays relays;
        QVERIFY(relays.start());
        // The gap of 20 ms against 700 ms is wide, so ordinary delays on the test machine are
        // unlikely to change the winner.
        relays.health(relays.global, 200, 20);
        relays.health(relays.china, 200, 700);
        RelaySettings settings(nullptr);
        QSignalSpy bus(&settings, &RelaySettings::relayPromoted);

        const RelayEndpoint chosen = AsyncWait::wait(settings.selectFastestBeforeConnect());
        QCOMPARE(chosen, RelayEndpoint::global());
        QCOMPARE(settings.selectionReason(), QStringLiteral("race"));
        QCOMPARE(stored(RelayLatencyRacer::winnerKey), relays.global.baseUrl().toString());
        QVERIFY(DesktopIsolation::defaults().value(QString::fromLatin1(RelayLatencyRacer::winnerAtKey)).toDouble() > 0);

        // China turns clearly faster: the first re-probe only notes it.
        relays.health(relays.global, 200, 700);
        relays.health(relays.china, 200, 20);
        QCOMPARE(AsyncWait::wait(settings.reprobeAndMaybePromote()), RelayEndpoint::global());
        // The win is remembered between calls although the endpoint stays the same, and no signal
        // tells listeners to reconnect yet.
        QCOMPARE(settings.promotionTracker().consecutiveWins, 1);
        QCOMPARE(bus.count(), 0);
        // The second qualifying race promotes it.
        QCOMPARE(AsyncWait::wait(settings.reprobeAndMaybePromote()), RelayEndpoint::china());
        QCOMPARE(settings.selectionReason(), QStringLiteral("promoted"));
        // A promotion updates the stored label as well as the stored race winner, so both name the
        // same relay afterwards.
        QCOMPARE(stored(RelaySettings::labelKey), QStringLiteral("china"));
        QCOMPARE(stored(RelayLatencyRacer::winnerKey), relays.china.baseUrl().toString());
        QCOMPARE(bus.count(), 1);
        QCOMPARE(bus.at(0).at(0).toString(), relays.china.baseUrl().toString());
        QCOMPARE(settings.promotionTracker(), RelayLatencyRacer::PromotionTracker{});
    }

    void fasterRelayWinsWhileTheGuiThreadIsBusy()
    {
        // One relay answers 0.4 s after the other, while the GUI thread is
        // busy (as it is during start-up) from just after both requests left.
        RelayOnItsOwnThread fast, slow;
        QVERIFY(fast.start(50));
        QVERIFY(slow.start(450));
        // The slow peer takes the global place and the fast one the China place, so a result that
        // simply favoured the first base would fail.
        useBuiltInBases(slow.base(), fast.base());
        auto racing = RelayLatencyRacer::race(RelayLatencyRacer::builtInBases());
        // Both requests must have reached their peers before the thread is blocked, otherwise a
        // request could still be waiting to be sent during the sleep.
        QVERIFY(TestWait::until([&] { return fast.requests == 1 && slow.requests == 1; }, 5000));
        // The sleep outlasts both delays of 50 and 450 ms, so both replies arrive while this
        // thread cannot handle them. If latency were taken here, both would read about a second
        // and the order would be lost.
        QThread::msleep(1000);
        const RelayLatencyRacer::RaceResult result = AsyncWait::wait(std::move(racing));

        QCOMPARE(result.winner, std::optional<QString>(fast.base()));
        QCOMPARE(result.probes.size(), 2);
        // A missing or failed probe gives -1, which the lower bounds below reject, so it cannot
        // pass for a very fast answer.
        const auto latencyOf = [&](const QString &base) {
            for (const Probe &probe : result.probes) {
                if (probe.base == base)
                    return probe.latencyMs.value_or(-1);
            }
            return -1.0;
        };
        const double f = latencyOf(fast.base());
        const double s = latencyOf(slow.base());
        const QByteArray measured = QStringLiteral("fast %1 ms, slow %2 ms").arg(f).arg(s).toUtf8();
        // A peer holds its reply back for 50 or 450 ms, so a smaller figure would mean that the
        // measurement did not cover the whole request.
        QVERIFY2(f >= 50 && s >= 450, measured.constData());
        // Timed where the reply arrived: the fast one is not counted to the
        // end of the second the GUI thread was busy.
        QVERIFY2(f < 1000, measured.constData());
    }

    void probesOfOneRelayShareAConnection_data()
    {
        QTest::addColumn<RelayHealthProbe::Cache>("cache");
        QTest::newRow("health check") << RelayHealthProbe::Cache::Default;
        QTest::newRow("race") << RelayHealthProbe::Cache::Bypass;
    }

    void probesOfOneRelayShareAConnection()
    {
        // Probes repeat every few seconds for as long as the app runs: each
        // reuses the connection the one before left open.
        QFETCH(RelayHealthProbe::Cache, cache);
        KeepAliveHttpServer relay;
        QVERIFY(relay.start());
        for (int i = 1; i <= 3; ++i) {
            // Each reply is awaited before the next probe starts. Probes running side by side
            // could not share one HTTP/1.1 connection this way, and the count at the end would
            // mean nothing.
            const RelayHealthProbe::Result reply = AsyncWait::wait(RelayHealthProbe::get(relay.health(), 5s, cache));
            QCOMPARE(reply.status, std::optional<int>(200));
            // The server has to see a new request for each probe. An answer taken from a cache
            // would leave this count behind, and that holds for both cache modes.
            QCOMPARE(relay.requests, i);
        }
        QCOMPARE(relay.connections, 1);
    }

    void errorReplyIsAFailedProbe()
    {
        TwoRelays relays;
        QVERIFY(relays.start());
        // The 503 is sent without delay and the 200 after 50 ms, so a race that took the first
        // reply of any status would pick the wrong relay.
        relays.health(relays.global, 503, 0);
        relays.health(relays.china, 200, 50);
        const auto result = AsyncWait::wait(RelayLatencyRacer::race(RelayLatencyRacer::builtInBases()));
        QCOMPARE(result.winner, relays.china.baseUrl().toString());
        // Each relay's probe, in whichever order they finished.
        QCOMPARE(result.probes.size(), 2);
        // A failed probe has no latency and can be compared as a whole value. The time of the
        // successful one is not known in advance, so it is looked up by its base and checked for
        // having a latency.
        QVERIFY(result.probes.contains(fail(relays.global.baseUrl().toString())));
        QVERIFY(std::any_of(result.probes.cbegin(), result.probes.cend(), [&](const Probe &probe) {
            return probe.base == relays.china.baseUrl().toString() && probe.latencyMs;
        }));
    }

    void allProbesFailFallsBack_data()
    {
        QTest::addColumn<QString>("cached");  // "china", "" or "foreign"
        QTest::addColumn<bool>("chinaLocale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cached china") << "china" << false << "china";
        QTest::newRow("no cache, CN") << "" << true << "china";
        QTest::newRow("no cache, US") << "" << false << "global";
        // A stored winner that is not one of the built-in relays is ignored, and the locale
        // decides as if nothing were stored.
        QTest::newRow("foreign cache, US") << "foreign" << false << "global";
    }
    void allProbesFailFallsBack()
    {
        QFETCH(QString, cached);
        QFETCH(bool, chinaLocale);
        QFETCH(QString, expected);
        TwoRelays relays;
        QVERIFY(relays.start());
        // Both relays do answer, but with error statuses. That counts as failure on both sides, so
        // the race ends without a winner.
        relays.health(relays.global, 500, 0);
        relays.health(relays.china, 404, 0);
        // The peers' addresses are known after they start, so the table holds a word that is
        // turned into an address here.
        const QString cachedValue = cached == QLatin1String("china") ? relays.china.baseUrl().toString()
                                    : cached == QLatin1String("foreign") ? QStringLiteral("https://x.example")
                                                                         : QString();
        if (!cachedValue.isEmpty())
            DesktopIsolation::defaults().setValue(QString::fromLatin1(RelayLatencyRacer::winnerKey), cachedValue);
        if (chinaLocale)
            QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        RelaySettings settings(nullptr);
        AsyncWait::wait(settings.selectFastestBeforeConnect());
        QCOMPARE(settings.endpointLabel(), expected);
        QCOMPARE(settings.selectionReason(), QStringLiteral("fallback"));
        // A fallback is a guess and not a measurement, so it must not be stored as a race winner.
        // With nothing stored before, the entry stays empty.
        QCOMPARE(stored(RelayLatencyRacer::winnerKey), cachedValue);  // not rewritten
    }

    void customPinIsNeverProbed()
    {
        TwoRelays relays;
        QVERIFY(relays.start());
        relays.health(relays.global, 200, 0);
        relays.health(relays.china, 200, 0);
        RelaySettings settings(nullptr);
        QVERIFY(settings.applyCustomEndpoint(QStringLiteral("https://pinned.example")));
        QCOMPARE(AsyncWait::wait(settings.selectFastestBeforeConnect()).baseURLString(),
                 QStringLiteral("https://pinned.example"));
        QCOMPARE(settings.selectionReason(), QStringLiteral("custom-pin"));
        AsyncWait::wait(settings.reprobeAndMaybePromote());
        // Neither selecting nor re-probing may contact the built-in relays while a pin is set. The
        // requests are counted on both peers, since the returned endpoint alone would not show a
        // needless probe.
        QCOMPARE(relays.global.count("GET", "/api/health") + relays.china.count("GET", "/api/health"), 0);

        // A custom text naming a built-in relay is raced like that relay.
        QVERIFY(settings.applyCustomEndpoint(relays.china.baseUrl().toString() + "/"));
        // The trailing slash does not stop the text from matching the built-in address, so it is
        // not treated as a pin: a race takes place and isCustom() is false.
        AsyncWait::wait(settings.selectFastestBeforeConnect());
        QCOMPARE(settings.selectionReason(), QStringLiteral("race"));
        QVERIFY(!settings.isCustom());
    }

    void clearingThePinReselectsAndReprobes()
    {
        TwoRelays relays;
        QVERIFY(relays.start());
        // The delays of 300 and 0 ms make China the expected winner, so the endpoint checked below
        // shows that a race took place after the pin was dropped.
        relays.health(relays.global, 200, 300);
        relays.health(relays.china, 200, 0);
        RelaySettings settings(nullptr);
        QVERIFY(settings.applyCustomEndpoint(QStringLiteral("https://pinned.example")));
        AsyncWait::wait(settings.clearCustomAndReselect());
        // The entry is removed altogether, not set to an empty text, so contains() must be false.
        QVERIFY(!DesktopIsolation::defaults().contains(QString::fromLatin1(RelaySettings::customURLKey)));
        QCOMPARE(settings.endpoint(), RelayEndpoint::china());
        QCOMPARE(settings.selectionReason(), QStringLiteral("race"));
        // Selecting once is not enough: re-probing has to be on as well, or a relay that becomes
        // faster later would not be noticed.
        QVERIFY(settings.isReprobing());
    }
};

VORLIX_TEST_MAIN_CORE(RelayLatencyTest)
#include "RelayLatencyTest.moc"
