/*
 * Pins down which label key, detail key and tone a set of daemon flags leads to, and when the
 * preflight counts as blocked. The two static functions of StatusDecision run over tables whose
 * inputs are written as short letter strings and turned into flags by flags(). One test takes the
 * longer way, from the fixture's daemon state through the panel model's property, to see that QML
 * reads the same decision and is told when it changes. The last table covers how the header shows
 * a build time.
 */
#include "PanelFixture.h"
#include "support/TestMain.h"

#include <Shell/StatusDecision.h>
#include <Shell/StatusPanelModel.h>

#include <QSignalSpy>
#include <QTest>

// Lets both types travel in a QVariant, which addColumn() and QFETCH need. The macro has to stand
// at global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(StatusDecision::Flags)
Q_DECLARE_METATYPE(Tone::Value)

namespace {
// A letter that is left out leaves its flag false, and the order does not matter: "fra" gives
// fresh, running and agentRunning and nothing else. Case does matter, as p and P are two different
// flags.
StatusDecision::Flags flags(const char *set)
{
    // One letter per flag: f fresh, r running, s serving, a agent running,
    // p preflight checked, P paired, t tmux, b agent binary, x the check could
    // not find out whether an agent runs.
    const QByteArray on(set);
    StatusDecision::Flags f;
    f.fresh = on.contains('f');
    f.running = on.contains('r');
    f.activelyServing = on.contains('s');
    f.agentRunning = on.contains('a');
    f.preflightChecked = on.contains('p');
    f.paired = on.contains('P');
    f.hasTmux = on.contains('t');
    f.hasAgentBinary = on.contains('b');
    // The problem is a text and not a bool, so it is filled only for x and stays empty in the
    // other sets.
    if (on.contains('x'))
        f.preflightProblem = QStringLiteral("tmux did not answer within 10 seconds.");
    return f;
}
} // namespace

// The status label, detail and dot colour of the status panel, and the
// helpers of its header.
class StatusDecisionTest : public QObject {
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<StatusDecision::Flags>("input");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<Tone::Value>("tone");
        // Every letter but f and x is set, and the answer is still the checking text: without
        // fresh, the other flags do not count.
        QTest::newRow("stale wins over everything") << flags("rsapPtb") << "checking…" << "checking…" << Tone::Reconnecting;
        QTest::newRow("serving") << flags("frspPtb") << "status.active" << "status.detail.active" << Tone::Running;
        // Neither p, P, t nor b is set, so a running agent is enough for the active label.
        QTest::newRow("agent running, preflight pending") << flags("fra") << "status.active" << "status.detail.active"
                                                           << Tone::Running;
        // The agent binary is missing here too, but without p that must not be reported yet; the
        // same set with p added is the "no agent binary" row below.
        QTest::newRow("running, preflight pending") << flags("frPt") << "status.connected" << "status.detail.connected"
                                                    << Tone::Running;
        QTest::newRow("stopped, paired") << flags("fPtb") << "status.stopped" << "status.detail.stopped"
                                         << Tone::Reconnecting;
        // Serving counts only while the daemon runs, so a leftover s must not turn a stopped
        // daemon active.
        QTest::newRow("stopped, serving flag left over") << flags("fsP") << "status.stopped" << "status.detail.stopped"
                                                         << Tone::Reconnecting;
        // The label is the same as for a paired daemon; the missing P shows only in the detail and
        // in the tone, Error instead of Reconnecting.
        QTest::newRow("stopped, not paired: stopped, Start offered") << flags("ftb") << "status.stopped"
                                                                     << "status.detail.stopped_not_paired" << Tone::Error;
        // Differs from the last row only by x: with tmux and the binary present, an unanswered
        // check must not be shown as "nothing running".
        QTest::newRow("running, the check could not find out") << flags("frpPtbx") << "status.check_failed"
                                                               << "status.detail.check_failed" << Tone::Warn;
        QTest::newRow("no tmux") << flags("frpPb") << "status.label.paired_no_tmux" << "status.detail.no_tmux"
                                 << Tone::Warn;
        QTest::newRow("no agent binary") << flags("frpPt") << "status.label.paired_no_agent" << "status.detail.no_agent"
                                         << Tone::Warn;
        QTest::newRow("ready, nothing running: no detail") << flags("frpPtb") << "status.label.paired_start_agent" << ""
                                                           << Tone::Warn;
    }
    void decide()
    {
        QFETCH(StatusDecision::Flags, input);
        QFETCH(QString, label);
        QFETCH(QString, detail);
        QFETCH(Tone::Value, tone);
        const StatusDecision decision = StatusDecision::decide(input);
        QCOMPARE(decision.labelKey, label);
        QCOMPARE(decision.detailKey, detail);
        QCOMPARE(decision.tone, tone);
        // The reason goes into the detail line.
        QCOMPARE(decision.detailArgument, input.preflightProblem);
        // Guards the encoding of this source: the ellipsis must be read as the one character
        // U+2026. Bytes decoded in another encoding would end in a different character, while both
        // sides of the label comparison could still agree.
        QCOMPARE(QString(QStringLiteral("checking…")).back(), QChar(0x2026));
    }

    void preflightBlocked_data()
    {
        QTest::addColumn<StatusDecision::Flags>("input");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("running, checked, idle") << flags("frp") << true;
        // Unlike decide(), this function does not look at fresh: the same set without f is blocked
        // as well.
        QTest::newRow("freshness not looked at") << flags("rp") << true;
        // Each row from here on changes one condition of the first row (no p, an agent running,
        // serving, not running), and any one of them lifts the block.
        QTest::newRow("preflight pending") << flags("fr") << false;
        QTest::newRow("agent running") << flags("frpa") << false;
        QTest::newRow("serving") << flags("frps") << false;
        QTest::newRow("stopped") << flags("fp") << false;
    }
    void preflightBlocked()
    {
        QFETCH(StatusDecision::Flags, input);
        QFETCH(bool, blocked);
        QCOMPARE(StatusDecision::isPreflightBlocked(input), blocked);
    }

    // The panel model's decision over the app's status poller, as QML reads it.
    void statusFromThePollersState()
    {
        PanelFixture fixture;
        fixture.setDaemon({{QStringLiteral("running"), true},
                           {QStringLiteral("paired"), true},
                           {QStringLiteral("hasAgentBinary"), false}});
        // Read by name through the meta-object, as QML does, so a renamed property or a type that
        // does not fit the QVariant fails here.
        const StatusDecision status = fixture.model()->property("status").value<StatusDecision>();
        QCOMPARE(status.labelKey, QStringLiteral("status.label.paired_no_agent"));
        QCOMPARE(status.tone, Tone::Warn);
        QVERIFY(fixture.model()->preflightBlocked());
        // Created after the first setDaemon(), so it counts only the signals of the second one.
        // Nothing is awaited, so changed must be emitted before setDaemon() returns.
        QSignalSpy changed(fixture.model(), &StatusPanelModel::changed);
        fixture.setDaemon({{QStringLiteral("fresh"), false}, {QStringLiteral("running"), true}});
        QVERIFY(changed.count() > 0);
        QCOMPARE(fixture.model()->status().labelKey, QStringLiteral("checking…"));
    }

    void formattedBuildTime_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        // Of these inputs only four digits get a colon, after the second one: 0930 becomes 09:30.
        // The other rows come back as they went in, and "09a0" shows that a length of four alone
        // is not enough.
        QTest::newRow("four digits") << "0930" << "09:30";
        QTest::newRow("already with a colon") << "09:30" << "09:30";
        QTest::newRow("three characters") << "930" << "930";
        QTest::newRow("a letter among four") << "09a0" << "09a0";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("ISO time") << "2026-12-14T10:00:00Z" << "2026-12-14T10:00:00Z";
    }
    void formattedBuildTime()
    {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QCOMPARE(StatusPanelModel::formattedBuildTime(input), shown);
    }
};

VORLIX_TEST_MAIN_GUI(StatusDecisionTest)
#include "StatusDecisionTest.moc"
