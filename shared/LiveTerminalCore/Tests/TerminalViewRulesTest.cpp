// The small rules around the terminal view: the auto-fit hysteresis and the
// gates, the view's state values, the displacement cooldown, the local
// failure reasons and the fallback failure message.
#include "support/TestMain.h"

#include <LiveTerminalCore/LocalAttachUnavailableReason.h>
#include <LiveTerminalCore/MacAutoFitGate.h>
#include <LiveTerminalCore/MacAutoFitHysteresis.h>
#include <LiveTerminalCore/MacDisplacementCooldown.h>
#include <LiveTerminalCore/MacRealTermState.h>
#include <LiveTerminalCore/MacTerminalExpandGeometry.h>
#include <LiveTerminalCore/NEW530FallbackMessaging.h>
#include <LiveTerminalCore/RealTerminalGate.h>

// The optional is a type of its own to Qt's meta-type system, so it needs this declaration to be a
// column in fallbackMessage_data.
Q_DECLARE_METATYPE(std::optional<LocalAttachUnavailableReason>)

namespace {

// A fixed instant in UTC serves as second zero, so the results depend on neither the clock nor the
// local time zone.
const QDateTime kEpoch = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Turns a position on a test's timeline into a time, in whole milliseconds: at(0.5) is 500 ms
// after kEpoch.
QDateTime at(double seconds)
{
    return kEpoch.addMSecs(qint64(seconds * 1000));
}

} // namespace

class TerminalViewRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hysteresisTimeline_data()
    {
        // Steps of "time canEngage canHold -> engaged".
        QTest::addColumn<QString>("steps");
        // The window opens at the first step, and its end is inclusive: exactly 1.0 s is enough.
        QTest::newRow("engages after holding 1 s") << QStringLiteral("0 1 1 0; 0.5 1 1 0; 1.0 1 1 1");
        // The engagement at 10 is released at 11, yet the 5 s count from 10. At 12 the new
        // candidate has held its 1 s but is refused, at 14.9 only 4.9 s have passed, and 15
        // engages. Counting from the release would delay it to 16.
        QTest::newRow("re-engages 5 s after the previous engagement, not sooner")
            << QStringLiteral("9 1 1 0; 10 1 1 1; 11 0 0 0; 11 1 1 0; 12 1 1 0; 14.9 1 1 0; 15 1 1 1");
        // canEngage drops at 0.6, so a new window opens at 0.9. At 1.5 it has lasted 0.6 s,
        // although 1.5 s have passed since the first step; at 1.9 the second is full.
        QTest::newRow("a break restarts the 1 s window") << QStringLiteral("0 1 1 0; 0.6 0 1 0; 0.9 1 1 0; 1.5 1 1 0; 1.9 1 1 1");
        // Once engaged at 1, losing canEngage at 2 changes nothing; losing canHold at 3 releases
        // at once.
        QTest::newRow("holding needs only canHold") << QStringLiteral("0 1 1 0; 1 1 1 1; 2 0 1 1; 3 0 0 0");
    }

    // One object takes all steps of a row, because each answer depends on the calls before it.
    // Steps must therefore be written in time order.
    void hysteresisTimeline()
    {
        QFETCH(QString, steps);
        MacAutoFitHysteresis h;
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            // Steps are separated by a semicolon and a space; untrimmed, that space would produce
            // an empty first field and shift the others by one.
            const QStringList f = step.trimmed().split(QLatin1Char(' '));
            QCOMPARE(h.evaluate(f[1] == QLatin1String("1"), f[2] == QLatin1String("1"), at(f[0].toDouble())),
                     f[3] == QLatin1String("1"));
        }
    }

    void hysteresisWithUnusableTimes()
    {
        // An elapsed time that is not a number never engages and never blocks.
        MacAutoFitHysteresis h;
        // Both flags are true and no earlier engagement is set, so the refusal can only come from
        // the invalid start of the window.
        h.candidateSince = QDateTime();
        QVERIFY(!h.evaluate(true, true, at(5)));
        MacAutoFitHysteresis spaced;
        // The window is valid here and has lasted 2 s, so the invalid lastEngageAt is the one
        // thing that could still hold the engagement back.
        spaced.candidateSince = at(0);
        spaced.lastEngageAt = QDateTime();
        QVERIFY(spaced.evaluate(true, true, at(2)));
    }

    void gates()
    {
        // Holding needs both flags and a pane id that is present and not empty; each line below
        // breaks one of these conditions.
        QVERIFY(MacAutoFitGate::shouldHoldAutoFit(true, true, QStringLiteral("%1")));
        QVERIFY(!MacAutoFitGate::shouldHoldAutoFit(true, true, QString()));
        QVERIFY(!MacAutoFitGate::shouldHoldAutoFit(true, true, std::nullopt));
        QVERIFY(!MacAutoFitGate::shouldHoldAutoFit(true, false, QStringLiteral("%1")));
        QVERIFY(!MacAutoFitGate::shouldHoldAutoFit(false, true, QStringLiteral("%1")));
        QVERIFY(RealTerminalGate::shouldUseRealTerminal(true, QStringLiteral("%1")));
        QVERIFY(!RealTerminalGate::shouldUseRealTerminal(true, QString()));
        QVERIFY(!RealTerminalGate::shouldUseRealTerminal(false, QStringLiteral("%1")));
    }

    void stateValues()
    {
        QVERIFY(MacRealTermState::ready(80, 24, QStringLiteral("owned")) != MacRealTermState::ready(80, 24, QStringLiteral("takeover")));
        QCOMPARE(MacRealTermState::ended(QStringLiteral("paused")), MacRealTermState::ended(QStringLiteral("paused")));
        // The same text in two different states must not compare equal.
        QVERIFY(MacRealTermState::ended(QStringLiteral("x")) != MacRealTermState::failed(QStringLiteral("x")));
        QCOMPARE(MacRealTermState(), MacRealTermState::connecting());
        auto geometry = MacTerminalExpandGeometry::Geometry::standard();
        QCOMPARE(geometry.mode, QStringLiteral("takeover"));
        QCOMPARE(geometry.cols, 80);
        QCOMPARE(geometry.rows, 24);
        auto unforced = geometry;
        unforced.force = false;
        // Only force was changed, to false, so this inequality also proves that the standard
        // geometry has force set.
        QVERIFY(geometry != unforced);
    }

    void cooldown()
    {
        MacDisplacementCooldown c;
        // A cooldown whose end was never set is not active.
        QVERIFY(!c.isActive(at(0)));
        c.activeUntil = at(5);
        QVERIFY(c.isActive(at(4.9)));
        // The end itself is exclusive: with activeUntil at 5, 4.9 is still inside and 5 is not.
        QVERIFY(!c.isActive(at(5)));
    }

    void unavailableReasons()
    {
        // The kind is chosen from the failure text. This one names a disconnected channel; the
        // text further down does not and becomes a stream error. The whole text is kept as the
        // detail in both cases.
        const auto channel = LocalAttachUnavailableReason::fromStreamFailure(
            QStringLiteral("terminal channel is disconnected: no such terminal session"));
        QCOMPARE(channel.kind(), LocalAttachUnavailableReason::Kind::ChannelDisconnected);
        QCOMPARE(channel.diagDescription(),
                 QStringLiteral("channel-disconnected(terminal channel is disconnected: no such terminal session)"));
        const auto stream = LocalAttachUnavailableReason::fromStreamFailure(QStringLiteral("socket not reachable"));
        QCOMPARE(stream.diagDescription(), QStringLiteral("stream-error(socket not reachable)"));
        QCOMPARE(LocalAttachUnavailableReason::streamClosedWithoutTerminalEnd().diagDescription(),
                 QStringLiteral("stream-closed-no-exit-frame"));
        // Both sides are stream errors, so the detail must take part in the comparison.
        QVERIFY(stream != LocalAttachUnavailableReason::streamError(QStringLiteral("other")));
    }

    // Each row holds only the opening of the message, which depends on the reason; the ending
    // common to the rows is added in fallbackMessage. "D" marks the place where the reason's
    // detail must appear.
    void fallbackMessage_data()
    {
        QTest::addColumn<std::optional<LocalAttachUnavailableReason>>("reason");
        QTest::addColumn<QString>("head");
        QTest::newRow("stream error")
            << std::optional(LocalAttachUnavailableReason::streamError(QStringLiteral("D")))
            << QStringLiteral("This computer's terminal couldn't attach — the local daemon connection failed (D)");
        QTest::newRow("channel")
            << std::optional(LocalAttachUnavailableReason::channelDisconnected(QStringLiteral("D")))
            << QStringLiteral("This computer's terminal disconnected while sending input (D)");
        QTest::newRow("closed")
            << std::optional(LocalAttachUnavailableReason::streamClosedWithoutTerminalEnd())
            << QStringLiteral("This computer's terminal couldn't attach — the local daemon closed the connection "
                              "unexpectedly, without ending the session normally");
        // With no known reason the message names possible causes instead of a detail.
        QTest::newRow("none") << std::optional<LocalAttachUnavailableReason>()
                              << QStringLiteral("This computer's terminal couldn't attach through the local daemon (it may "
                                                "still be starting up after a fresh install or restart, or need an update)");
    }

    void fallbackMessage()
    {
        QFETCH(std::optional<LocalAttachUnavailableReason>, reason);
        QFETCH(QString, head);
        // The first argument describes the relay's failure and appears in the common ending, while
        // the local reason shapes the opening. The ending starts with a comma, so the openings
        // carry no closing punctuation.
        QCOMPARE(NEW530FallbackMessaging::ownMachineFallbackFailureMessage(QStringLiteral("HTTP 502"), reason),
                 head + QStringLiteral(", and the relay fallback also failed (HTTP 502). Viewing this computer's own "
                                       "terminals doesn't require pairing — give the daemon a few seconds and try "
                                       "again; restart Vorlix if it persists. Pairing is only needed to access this "
                                       "computer from your phone."));
    }
};

VORLIX_TEST_MAIN_CORE(TerminalViewRulesTest)
#include "TerminalViewRulesTest.moc"
