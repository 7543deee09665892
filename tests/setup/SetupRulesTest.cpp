// The setup area's rules without their pages: the checklist contract and the
// facts it is fed, the "Get this computer ready" readiness rules with the
// pairing tile and the toolchain row, the tmux source picker, the pairing
// records, dates and addresses, the tmux configuration text, the
// distribution's install command and the recovery card's times.

#include "support/TestMain.h"

#include <Setup/DistributionPackageCommand.h>
#include <Setup/MacRecoveryCandidateModel.h>
#include <Setup/PairQRErrorBody.h>
#include <Setup/PairQRExchange.h>
#include <Setup/PairQRFlow.h>
#include <Setup/PairQRTokenCache.h>
#include <Setup/QRCodeImage.h>
#include <Setup/QrStatusResp.h>
#include <Setup/Resp.h>
#include <Setup/SetupChecklistContract.h>
#include <Setup/SetupChecklistDesktopFacts.h>
#include <Setup/SetupReadiness.h>
#include <Setup/SetupRowValues.h>
#include <Setup/TmuxConfigText.h>
#include <Setup/TmuxSourcePicker.h>

#include <QTimeZone>

using K = AccountRegistrationState::Kind;
using O = SetupChecklistObservation;
using S = SetupChecklistState;

// QTest::addColumn and QFETCH carry column values through Qt's metatype system, so a type used as
// a column has to be known there. The declarations stand at global scope, ahead of the first
// addColumn that names these types.
Q_DECLARE_METATYPE(std::optional<SetupChecklistObservation>)
Q_DECLARE_METATYPE(SetupChecklistState)
Q_DECLARE_METATYPE(QList<TmuxSourceCandidate>)

namespace {

// Runs each contract row's predicate key through the facts and then through the contract's rule,
// and joins the raw state names with spaces. The expected strings in desktopFacts_data are
// therefore positional: account signed in, device authorized, mac registered, terminal ready.
// Reordering the contract's rows changes the meaning of those strings.
QString states(const SetupChecklistDesktopFacts &facts)
{
    QStringList out;
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows())
        out << SetupChecklistStates::rawValue(SetupChecklistContract::state(facts.observation(row.predicateKey)));
    return out.join(u' ');
}

// Baseline in which the daemon, tmux, sign-in, toolchain, agent tool and project folder are all in
// order. Pairing, registration, serving and the phone's relay and daemon fields keep their
// defaults, and the tests rely on that: five flags are expected until isPaired is set. Changing a
// value here shifts the expected counts below.
SetupReadiness::Facts readyFacts(const QDateTime &now)
{
    SetupReadiness::Facts facts;
    facts.isRunning = true;
    facts.hasTmux = true;
    facts.signedIn = true;
    facts.kestrineAllInstalled = true;
    facts.hasAgentBinary = true;
    facts.hasAgentRoot = true;
    facts.now = now;
    return facts;
}

} // namespace

// Most slots come in pairs: QTest calls the slot ending in _data first, then runs its partner once
// for each row added there. The fixed UTC time in the member now replaces the clock, so limits
// such as 90 against 91 seconds can be tested exactly.
class SetupRulesTest : public QObject {
    Q_OBJECT

    const QDateTime now{QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()};

private slots:
    // Covers the rule from an observation to a row state. A missing observation and an explicit
    // unknown give the same state, and a revoked one asks for action just as observedFalse does;
    // among these inputs only sourceError becomes an error.
    void contractRowsAndRule_data()
    {
        QTest::addColumn<std::optional<SetupChecklistObservation>>("observation");
        QTest::addColumn<SetupChecklistState>("state");
        // The streamed values must have exactly the column's type, so the empty case spells out
        // std::optional<O>() where a bare std::nullopt would not match. In the other rows
        // std::optional(...) deduces the same type from its argument.
        QTest::newRow("none recorded") << std::optional<O>() << S::unknown;
        QTest::newRow("unknown") << std::optional(O::unknown) << S::unknown;
        QTest::newRow("blocked") << std::optional(O::blocked) << S::blocked;
        QTest::newRow("false") << std::optional(O::observedFalse) << S::actionRequired;
        QTest::newRow("true") << std::optional(O::observedTrue) << S::complete;
        QTest::newRow("revoked is no error") << std::optional(O::revoked) << S::actionRequired;
        QTest::newRow("source error") << std::optional(O::sourceError) << S::error;
    }
    void contractRowsAndRule()
    {
        QFETCH(std::optional<SetupChecklistObservation>, observation);
        QFETCH(SetupChecklistState, state);
        QCOMPARE(SetupChecklistContract::state(observation), state);

        QStringList ids;
        for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows()) {
            ids << row.id;
            // The detail keys are looked up by state, so seven entries mean seven states with a
            // text of their own. The rule's table above reaches five of them, which is why the
            // size is checked separately.
            QCOMPARE(row.stateDetailKeys.size(), 7);
        }
        // The order counts as well as the ids, since the space-separated state strings in
        // desktopFacts_data are read by position.
        QCOMPARE(ids, (QStringList{"desktop.account_signed_in", "desktop.device_authorized", "desktop.mac_registered",
                                   "desktop.terminal_ready"}));
        // A detail key is "setup.", the row id, a dot and the state's raw name. Row 1 is
        // desktop.device_authorized, so its unknown state gives
        // setup.desktop.device_authorized.unknown.
        QCOMPARE(SetupChecklistContract::rows().at(1).stateDetailKeys.value(S::unknown),
                 QStringLiteral("setup.desktop.device_authorized.unknown"));
        // Raw names are matched with their case: the state is written "unknown", so "Unknown"
        // yields no value instead of being accepted as a near match.
        QVERIFY(!SetupChecklistStates::fromRawValue(QStringLiteral("Unknown")));
        QCOMPARE(SetupChecklistObservations::fromRawValue(QStringLiteral("observedTrue")), std::optional(O::observedTrue));
    }

    // The expected columns hang together. readyCount is the number of "complete" words, ready
    // needs only the first and last rows complete, and the footer is "checking" while some row is
    // unknown, otherwise "ready" or "incomplete" according to ready. A new row of data should keep
    // these relations.
    void desktopFacts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<AccountRegistrationState>("registration");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("preflightChecked");
        QTest::addColumn<bool>("hasTmux");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("states");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("readyCount");
        QTest::addColumn<QString>("footer");
        // Builds the registration value for a kind. A kind not named here, such as registering,
        // falls through to idle without notice, so a data row for it needs its own branch first.
        const auto reg = [](K kind) {
            return kind == K::failed ? AccountRegistrationState::failed(QStringLiteral("no"))
                 : kind == K::active ? AccountRegistrationState::active()
                 : kind == K::revoked ? AccountRegistrationState::revoked()
                 : kind == K::replaceNeeded ? AccountRegistrationState::replaceNeeded({})
                                            : AccountRegistrationState::idle();
        };
        // The line under the rows says nothing final while a row is still being checked.
        const QString ready = QStringLiteral("setup.desktop.footer.ready");
        const QString incomplete = QStringLiteral("setup.desktop.footer.incomplete");
        const QString checking = QStringLiteral("setup.desktop.footer.checking");
        // Without a sign-in the two middle rows are blocked, not unknown, even though registration
        // is idle. The terminal row does not depend on the sign-in and is complete on its own,
        // which gives the count of 1.
        QTest::newRow("signed out, tmux found")
            << false << reg(K::idle) << false << true << true << false
            << "actionRequired blocked blocked complete" << false << 1 << incomplete;
        QTest::newRow("signed out, tools being checked")
            << false << reg(K::idle) << false << false << false << false
            << "actionRequired blocked blocked unknown" << false << 0 << checking;
        QTest::newRow("everything")
            << true << reg(K::active) << true << true << true << false << "complete complete complete complete" << true << 4
            << ready;
        // isReady and the footer part ways here: the account and terminal rows are enough for
        // ready, but the two unknown rows keep the footer at checking.
        QTest::newRow("registration idle: ready on the two required rows, the others still checked")
            << true << reg(K::idle) << false << true << true << false << "complete unknown unknown complete" << true << 2
            << checking;
        // Same input as the row before except for timedOut. The two unknown states turn into
        // errors, the complete ones stay, and with nothing left to check the footer moves on to
        // ready.
        QTest::newRow("idle, ten seconds on")
            << true << reg(K::idle) << false << true << true << true << "complete error error complete" << true << 2 << ready;
        // Revocation outweighs pairing: paired is true, yet both middle rows ask for action.
        QTest::newRow("revoked") << true << reg(K::revoked) << true << true << true << false
                                 << "complete actionRequired actionRequired complete" << true << 2 << ready;
        // Pairing touches only the third row. An active registration completes the second one by
        // itself, so the count is 3.
        QTest::newRow("active, not paired") << true << reg(K::active) << false << true << true << false
                                            << "complete complete actionRequired complete" << true << 3 << ready;
        // A failed registration is an error at once, without waiting for the time-out, and paired
        // does not soften it. The same holds for a needed replacement below.
        QTest::newRow("failed") << true << reg(K::failed) << true << true << true << false
                                << "complete error error complete" << true << 2 << ready;
        QTest::newRow("replacement needed") << true << reg(K::replaceNeeded) << true << true << true << false
                                            << "complete error error complete" << true << 2 << ready;
        // hasTmux is false here too, but as long as no preflight has run that means "not known
        // yet", so the terminal row is unknown. The "no tmux" row differs only in preflightChecked
        // and asks for action instead.
        QTest::newRow("before the first preflight") << true << reg(K::active) << true << false << false << false
                                                    << "complete complete complete unknown" << false << 3 << checking;
        QTest::newRow("preflight missed, ten seconds on") << true << reg(K::active) << true << false << false << true
                                                          << "complete complete complete error" << false << 3 << incomplete;
        QTest::newRow("no tmux") << true << reg(K::active) << true << true << false << false
                                 << "complete complete complete actionRequired" << false << 3 << incomplete;
    }
    void desktopFacts()
    {
        QFETCH(bool, signedIn);
        QFETCH(AccountRegistrationState, registration);
        QFETCH(bool, paired);
        QFETCH(bool, preflightChecked);
        QFETCH(bool, hasTmux);
        QFETCH(bool, timedOut);
        // The facts are built first and the time-out is applied to the result. With timedOut false
        // the unknown states must come through untouched; with true they are all reported as
        // errors.
        const SetupChecklistDesktopFacts facts = SetupChecklistDesktopFacts::markingUnknownAsError(
            SetupChecklistDesktopFacts::from({signedIn, registration, paired, preflightChecked, hasTmux}), timedOut);
        // QTEST compares with the column of that name in the current data row, so the expected
        // columns need no QFETCH of their own. The value's type has to match the column's type.
        QTEST(states(facts), "states");
        QTEST(facts.isReady(), "ready");
        QTEST(facts.readyCount(), "readyCount");
        QCOMPARE(SetupChecklistDesktopFacts::total(), 4);
        QTEST(facts.footer().textKey, "footer");
    }

    // The relay's word comes first. If it has neither a connection nor a last-seen time, the
    // daemon's report decides, and without a report active serving stands in for it. Once the
    // relay has said something, the phone counts only if it is connected and was seen at most 90
    // seconds ago.
    void phoneConnection_data()
    {
        QTest::addColumn<bool>("relayConnected");
        QTest::addColumn<int>("lastSeenSecondsAgo");  // -1: none
        QTest::addColumn<int>("daemonReport");         // -1: none, 0, 1
        QTest::addColumn<bool>("serving");
        QTest::addColumn<bool>("connected");
        QTest::newRow("relay silent, daemon says yes") << false << -1 << 1 << false << true;
        QTest::newRow("relay silent, daemon says no while serving") << false << -1 << 0 << true << false;
        QTest::newRow("relay silent, no report, serving") << false << -1 << -1 << true << true;
        QTest::newRow("relay silent, no report, idle") << false << -1 << -1 << false << false;
        // The limit is inclusive: 90 seconds still counts as connected, 91 in the next row does
        // not.
        QTest::newRow("connected, seen 90 s ago") << true << 90 << -1 << false << true;
        QTest::newRow("connected, seen 91 s ago") << true << 91 << -1 << false << false;
        // Half an answer from the relay is not filled in from elsewhere: the daemon says yes and
        // is serving, yet without a last-seen time the phone is not connected. The next row shows
        // the same for a time without a connection.
        QTest::newRow("connected without a last-seen time") << true << -1 << 1 << true << false;
        QTest::newRow("seen, not connected") << false << 5 << 1 << true << false;
    }
    void phoneConnection()
    {
        QFETCH(bool, relayConnected);
        QFETCH(int, lastSeenSecondsAgo);
        QFETCH(int, daemonReport);
        QFETCH(bool, serving);
        SetupReadiness::Facts facts = readyFacts(now);
        facts.relayPhoneConnected = relayConnected;
        // A negative number leaves the optional unset, which is not the same as a phone seen 0
        // seconds ago.
        if (lastSeenSecondsAgo >= 0)
            facts.relayPhoneLastSeenAt = now.addSecs(-lastSeenSecondsAgo);
        // The report has three values: -1 leaves it unset, 0 stores false and 1 stores true. Unset
        // and false lead to different answers while serving.
        if (daemonReport >= 0)
            facts.daemonIosConnected = daemonReport == 1;
        facts.isActivelyServing = serving;
        QTEST(SetupReadiness::isConnected(facts), "connected");
    }

    // One Facts value is changed step by step, so each block builds on the state the one before
    // left behind. Moving or removing an assignment changes the counts expected further down.
    void readyCountAndSettling()
    {
        SetupReadiness::Facts facts = readyFacts(now);
        // Not paired: the sign-in, the daemon with tmux, the toolchain, the
        // agent tool and the project folder; the phone is not part of settling.
        QCOMPARE(SetupReadiness::rowReadyFlags(facts).size(), 5);
        // The same facts give both answers, so only the second argument decides: 14 still settles
        // and 15 no longer does.
        QCOMPARE(SetupReadiness::readyCount(facts), 5);
        QVERIFY(SetupReadiness::settled(facts, 14));
        QVERIFY(!SetupReadiness::settled(facts, 15));
        // Paired: the pairing counts after the sign-in, and settling waits for the phone.
        facts.isPaired = true;
        // The flags are, in order, sign-in, pairing, daemon with tmux, toolchain, agent tool and
        // project folder. The second is false because nothing in these facts shows a connected
        // phone yet.
        QCOMPARE(SetupReadiness::rowReadyFlags(facts), (QList<bool>{true, false, true, true, true, true}));
        QVERIFY(!SetupReadiness::settled(facts, 1));
        // The relay is silent in these facts, so the daemon's report alone makes the phone
        // connected. That completes the sixth flag and lets settled succeed with the same argument
        // that failed just above.
        facts.daemonIosConnected = true;
        QCOMPARE(SetupReadiness::readyCount(facts), 6);
        QVERIFY(SetupReadiness::settled(facts, 1));
        // Revocation costs one flag even though the phone still counts as connected, taking the
        // count from 6 to 5.
        facts.registration = K::revoked;
        QCOMPARE(SetupReadiness::readyCount(facts), 5);
        // Signed out, or without tmux, one thing more is missing.
        facts.registration = K::active;
        facts.signedIn = false;
        QCOMPARE(SetupReadiness::readyCount(facts), 5);
        QVERIFY(!SetupReadiness::settled(facts, 1));
        // The sign-in is restored before tmux is taken away, so each loss is measured from the
        // full six. The daemon and tmux share one flag, so losing tmux costs one, not two.
        facts.signedIn = true;
        facts.hasTmux = false;
        QCOMPARE(SetupReadiness::readyCount(facts), 5);
    }

    // The rows follow the order of precedence: a stopped daemon, then missing tmux, then a phone
    // seen earlier, then the waiting texts. Only the timed-out text offers a refresh.
    void footnote_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("tmux");
        QTest::addColumn<int>("lastSeenSecondsAgo");
        QTest::addColumn<int>("waitingSeconds");  // -1: not waiting
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("daemon down") << false << true << -1 << -1 << true << "checklist.row.daemon.detail.starting" << false;
        QTest::newRow("no tmux") << true << false << -1 << -1 << true << "checklist.row.tmux.detail.needed" << false;
        // The wait of 30 seconds is past the 20-second limit, but the last-seen line wins and no
        // refresh is offered.
        QTest::newRow("phone seen earlier") << true << true << 300 << 30 << true << "macos.setup.phone_last_seen" << false;
        // The waiting limit is inclusive: at 20 seconds the text changes to timed out and offers a
        // refresh, at 19 it does not.
        QTest::newRow("waited 20 s") << true << true << -1 << 20 << true << "checklist.row.connected.detail.timedOut" << true;
        QTest::newRow("waited 19 s") << true << true << -1 << 19 << true << "checklist.row.connected.detail.waiting" << false;
    }
    void footnote()
    {
        QFETCH(bool, running);
        QFETCH(bool, tmux);
        QFETCH(int, lastSeenSecondsAgo);
        QFETCH(int, waitingSeconds);
        SetupReadiness::Facts facts = readyFacts(now);
        facts.isRunning = running;
        facts.hasTmux = tmux;
        if (lastSeenSecondsAgo >= 0)
            facts.relayPhoneLastSeenAt = now.addSecs(-lastSeenSecondsAgo);
        // A wait of -1 becomes no start time at all, while 0 would mean a wait that began at this
        // very moment.
        const std::optional<QDateTime> waitStarted =
            waitingSeconds >= 0 ? std::optional(now.addSecs(-waitingSeconds)) : std::nullopt;
        // Five of five leaves nothing to count, so the line comes from the daemon, tmux or phone
        // conditions and not from a shortfall.
        const SetupReadiness::Footnote line = SetupReadiness::footnote(facts, waitStarted, 5, 5);
        QTEST(line.text.key, "key");
        QTEST(line.offersRefresh, "refresh");
    }

    void footnoteCountsWhatIsLeft()
    {
        SetupReadiness::Facts facts = readyFacts(now);
        // With no word from the relay and no daemon report, active serving is what makes the phone
        // count as connected. Without it the footnote would speak of the phone instead of the
        // totals.
        facts.isActivelyServing = true;
        QCOMPARE(SetupReadiness::footnote(facts, now, 6, 6).text.key, QStringLiteral("setup.footnote.ready"));
        // The text's single value is the difference, 6 - 4 = 2, not the number that is ready.
        const SetupReadiness::Footnote line = SetupReadiness::footnote(facts, now, 4, 6);
        QCOMPARE(line.text.key, QStringLiteral("setup.footnote.remaining"));
        QCOMPARE(line.text.values, (QVariantList{2}));
    }

    // Registration and action travel as int columns and are cast at both ends, so neither enum has
    // to be a metatype. An empty detail or action key is an expectation too: the tile must then
    // show no such text.
    void pairingTile_data()
    {
        QTest::addColumn<int>("registration");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("phoneSeen");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detailKey");
        QTest::addColumn<QString>("actionKey");
        QTest::addColumn<int>("action");
        using A = SetupReadiness::TileAction;
        // The detail key stays empty because the registration's own message is shown word for
        // word; pairingTile checks that text separately.
        QTest::newRow("failed") << int(K::failed) << true << false << false << "failed" << "" << "setup.qr.auto.retry"
                                << int(A::retryRegistration);
        QTest::newRow("replacement") << int(K::replaceNeeded) << true << false << false << "failed"
                                     << "setup.macRecovery.question" << "" << int(A::none);
        QTest::newRow("registering") << int(K::registering) << true << false << false << "active"
                                     << "setup.qr.auto.registering" << "" << int(A::none);
        // Revocation wins over an existing pairing. It leads to the same action as a failure but
        // under a different title.
        QTest::newRow("revoked") << int(K::revoked) << true << true << false << "failed" << "setup.qr.auto.revoked"
                                 << "setup.qr.auto.reenable" << int(A::retryRegistration);
        // Signed out, the user has to open the QR dialog. The next row differs only in the
        // sign-in: registration then runs by itself, so the tile offers no action.
        QTest::newRow("signed out, not paired") << int(K::idle) << false << false << false << "pending"
                                                << "setup.qr.unpaired.detail" << "setup.qr.expandTitle.unpaired"
                                                << int(A::openQRDialog);
        QTest::newRow("signed in, not paired") << int(K::idle) << true << false << false << "pending"
                                               << "setup.qr.auto.signInRegistering" << "" << int(A::none);
        QTest::newRow("signed out, paired, phone away") << int(K::active) << false << true << false << "waiting"
                                                        << "setup.qr.paired.detail.notConnected"
                                                        << "setup.qr.expandTitle.paired" << int(A::openQRDialog);
        QTest::newRow("paired, phone seen earlier") << int(K::active) << true << true << true << "waiting"
                                                    << "setup.qr.paired.detail.lastSeen" << "" << int(A::none);
    }
    void pairingTile()
    {
        QFETCH(int, registration);
        QFETCH(bool, signedIn);
        QFETCH(bool, paired);
        QFETCH(bool, phoneSeen);
        SetupReadiness::Facts facts = readyFacts(now);
        facts.registration = K(registration);
        facts.registrationMessage = QStringLiteral("The relay said no.");
        facts.signedIn = signedIn;
        facts.isPaired = paired;
        // Ten minutes is well past the 90 seconds allowed, and relayPhoneConnected is not set, so
        // the phone is known but not connected.
        if (phoneSeen)
            facts.relayPhoneLastSeenAt = now.addSecs(-600);
        const SetupReadiness::PairingTile tile = SetupReadiness::pairingTile(facts);
        // SetupRowValues serves here only to turn the status into the name that the data rows use.
        SetupRowValues values;
        values.status = tile.status;
        QTEST(values.statusName(), "status");
        QTEST(tile.detail.key, "detailKey");
        QTEST(tile.actionTitleKey, "actionKey");
        QTEST(int(tile.action), "action");
        if (facts.registration == K::failed)
            QCOMPARE(tile.detailVerbatim, QStringLiteral("The relay said no."));
    }

    // A missing package manager fails the row only while confirming; during verification the same
    // facts still show the count as active. Once everything is installed the row is done.
    void toolchainRow_data()
    {
        QTest::addColumn<bool>("confirming");
        QTest::addColumn<bool>("allInstalled");
        QTest::addColumn<bool>("packageManagerMissing");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detailKey");
        QTest::newRow("two of four") << true << false << false << 2 << "active" << "setup.kestrine.row.count";
        QTest::newRow("no package manager, confirming") << true << false << true << 2 << "failed"
                                                        << "setup.kestrine.row.no_package_manager";
        QTest::newRow("no package manager, verifying") << false << false << true << 2 << "active"
                                                       << "setup.kestrine.row.count";
        QTest::newRow("all, confirming") << true << true << false << 4 << "done" << "setup.kestrine.row.installed";
        // The allInstalled flag decides, not the count: 1 is passed, and the package manager is
        // missing, yet the row is done.
        QTest::newRow("after a run") << false << true << true << 1 << "done" << "setup.kestrine.row.installed";
    }
    void toolchainRow()
    {
        QFETCH(bool, confirming);
        QFETCH(bool, allInstalled);
        QFETCH(bool, packageManagerMissing);
        QFETCH(int, count);
        const SetupReadiness::ToolchainRow row =
            SetupReadiness::toolchainRow(confirming, allInstalled, packageManagerMissing, count);
        SetupRowValues values;
        values.status = row.status;
        QTEST(values.statusName(), "status");
        QTEST(row.detail.key, "detailKey");
    }

    // The current source is appended when the candidates lack it. The recommendation is the source
    // with the highest number, the first one on a tie; if all are 0 it is "vorlix" when listed,
    // otherwise the first. With 0, 2, 2 that gives "default", ahead of "named:x".
    void tmuxSources_data()
    {
        QTest::addColumn<QList<TmuxSourceCandidate>>("candidates");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("recommended");
        QTest::newRow("no candidates") << QList<TmuxSourceCandidate>{} << "vorlix" << QStringList{"vorlix"} << "vorlix";
        QTest::newRow("current not offered") << QList<TmuxSourceCandidate>{{"default", 0}} << "named:work"
                                             << QStringList{"default", "named:work"} << "default";
        QTest::newRow("0, 2, 2") << QList<TmuxSourceCandidate>{{"vorlix", 0}, {"default", 2}, {"named:x", 2}} << "vorlix"
                                 << QStringList{"vorlix", "default", "named:x"} << "default";
        QTest::newRow("all empty, vorlix later") << QList<TmuxSourceCandidate>{{"default", 0}, {"vorlix", 0}} << "default"
                                                 << QStringList{"default", "vorlix"} << "vorlix";
        QTest::newRow("all empty, no vorlix") << QList<TmuxSourceCandidate>{{"named:a", 0}, {"named:b", 0}} << "named:a"
                                              << QStringList{"named:a", "named:b"} << "named:a";
    }
    void tmuxSources()
    {
        QFETCH(QList<TmuxSourceCandidate>, candidates);
        QFETCH(QString, current);
        // The recommendation below is taken from these options and not from the raw candidates.
        // That is why an empty candidate list still recommends the current source, "vorlix".
        const QList<TmuxSourceCandidate> options = TmuxSourcePicker::pickerOptions(candidates, current);
        QStringList rows;
        for (const TmuxSourceCandidate &option : options)
            rows << option.source;
        QTEST(rows, "rows");
        QTEST(TmuxSourcePicker::recommendedSource(options).value_or(QString()), "recommended");
        // Only the "named:" prefix is removed for display; a source without it is shown unchanged.
        QCOMPARE(TmuxSourcePicker::label(QStringLiteral("named:work")), QStringLiteral("work"));
        QCOMPARE(TmuxSourcePicker::label(QStringLiteral("other")), QStringLiteral("other"));
    }

    void pairingRecords()
    {
        using namespace PairQRLogic;
        // All three fields are required and must be strings. A missing payload, a numeric date or
        // a null token each make the whole record fail, so no half-filled record is returned.
        QVERIFY(Resp::decode(R"({"token":"t","expires_at":"2025-06-01 12:00:00","qr_payload":"p"})"));
        QVERIFY(!Resp::decode(R"({"token":"t","expires_at":"2025-06-01 12:00:00"})"));
        QVERIFY(!Resp::decode(R"({"token":"t","expires_at":1748779200,"qr_payload":"p"})"));
        QVERIFY(!Resp::decode(R"({"token":null,"expires_at":"x","qr_payload":"p"})"));

        // Here only claimed is required, and it must be a real boolean. A missing daemon_token and
        // a null one both leave the field unset, and unknown keys such as "extra" are ignored.
        const auto onlyClaimed = QrStatusResp::decode(R"({"claimed":true})");
        QVERIFY(onlyClaimed && onlyClaimed->claimed && !onlyClaimed->daemon_token);
        QVERIFY(!QrStatusResp::decode(R"({"daemon_token":"d"})"));
        const auto nullToken = QrStatusResp::decode(R"({"claimed":true,"daemon_token":null,"extra":1})");
        QVERIFY(nullToken && !nullToken->daemon_token);
        QVERIFY(!QrStatusResp::decode(R"({"claimed":"yes"})"));

        // Anything but a whole number falls back to 30 seconds: an empty body, other JSON, null,
        // broken text, a number in quotes or a fraction.
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(""), 30);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"error":"slow down"})"), 30);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"retry_after_seconds":null})"), 30);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds("not json"), 30);
        // A negative wait is a valid number, so it is raised to 0 and does not fall back to 30.
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"retry_after_seconds":-5})"), 0);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"retry_after_seconds":12})"), 12);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"retry_after_seconds":"12"})"), 30);
        QCOMPARE(PairQRErrorBody::retryAfterSeconds(R"({"retry_after_seconds":12.5})"), 30);
    }

    void pairingDatesAndAddresses()
    {
        // The relay's text names no time zone and is read as UTC, so 13:30:05 stays 13:30:05
        // whatever zone the machine uses.
        const QDateTime parsed = PairQRFlow::parseRelayDate(QStringLiteral("2025-06-01 13:30:05"), now);
        QCOMPARE(parsed.toUTC(), QDateTime(QDate(2025, 6, 1), QTime(13, 30, 5), QTimeZone::utc()));
        // Text that cannot be read gives the passed time plus 1800 seconds, here 12:30, so the
        // caller still gets an expiry.
        QCOMPARE(PairQRFlow::parseRelayDate(QStringLiteral("soon"), now), now.addSecs(1800));

        // The token is one query value: "&", "=", "+", "#" and spaces escaped.
        const QUrl status = PairQRExchange::statusUrl(QStringLiteral("https://relay.example/"), QStringLiteral("a&project=*+b #c"));
        QCOMPARE(status.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://relay.example/api/daemons/pair-qr-status?token=a%26project%3D%2A%2Bb%20%23c"));
        QCOMPARE(PairQRExchange::initUrl(QStringLiteral("http://127.0.0.1:8080")).toString(),
                 QStringLiteral("http://127.0.0.1:8080/api/daemons/pair-qr-init"));
        // Text that is not an address and a scheme other than http or https both give an empty
        // URL, which is the sign of refusal.
        QVERIFY(PairQRExchange::initUrl(QStringLiteral("not a url")).isEmpty());
        QVERIFY(PairQRExchange::initUrl(QStringLiteral("file:///etc")).isEmpty());

        // An unset optional leaves its key out of the body altogether, while a plain false is
        // written. The check further down also relies on compact JSON, with no space after the
        // colon.
        const QByteArray body = PairQRExchange::InitBody{false, QStringLiteral("UUID"), std::nullopt}.toJson();
        QVERIFY(!body.contains("agent_cli_found"));
        QVERIFY(body.contains(R"("tmux_installed":false)"));
    }

    void tokenCacheReuse()
    {
        PairQRTokenCache cache;
        // Marking an empty cache does nothing; in particular it must not create a snapshot.
        cache.markConsumed();
        QVERIFY(!cache.current);
        // The token runs out 45.7 seconds after now. It can be reused at now, but no longer at the
        // exact moment of expiry.
        cache.current = QRTokenSnapshot{QStringLiteral("t"), QStringLiteral("p"), now.addMSecs(45700), false};
        QVERIFY(cache.current->reusableAt(now));
        QVERIFY(!cache.current->reusableAt(now.addMSecs(45700)));
        // Consuming sets a flag and keeps the snapshot, so the token can still be read. It is not
        // reusable any more, even with its whole lifetime left.
        cache.markConsumed();
        QVERIFY(cache.current->consumed && cache.current->token == QLatin1String("t"));
        QVERIFY(!cache.current->reusableAt(now));
    }

    void readinessWarning()
    {
        // No readiness information is treated like a complete setup: neither produces a warning.
        // Only a known lack does, and with both tools absent the two are joined in one sentence.
        QCOMPARE(PairQRFlow::readinessWarning(std::nullopt), QString());
        QCOMPARE(PairQRFlow::readinessWarning(MacReadiness{true, QStringLiteral("claude")}), QString());
        QCOMPARE(PairQRFlow::readinessWarning(MacReadiness{false, std::nullopt}),
                 QStringLiteral("Registered \u2014 but tmux and an agent CLI (Claude Code, Codex, or Cursor) not found "
                                "on this computer. Install it, then restart the daemon."));
    }

    void tmuxConfiguration()
    {
        const QString repository = QStringLiteral("https://github.com/quindarvel/kestrine");
        const QByteArray config = TmuxConfigText::configuration(repository, true);
        const QList<QByteArray> lines = config.split('\n');
        // Without a closing newline, 62 pieces are 62 lines; a trailing one would add an empty
        // piece and make it 63. The indexes used below count from 0, so inserting a line in the
        // text shifts them.
        QCOMPARE(lines.size(), 62);
        QVERIFY(!config.endsWith('\n'));
        // The plugin manager has to be started after the plugins and their options are set, so its
        // line must stay at the end.
        QCOMPARE(lines.last(), QByteArray("run '~/.tmux/plugins/tpm/tpm'"));
        QCOMPARE(lines.at(20), QByteArray("set -g history-limit 3000"));
        // The raw literal keeps both backslashes, so the generated file itself must hold two of
        // them before the bar.
        QVERIFY(lines.at(41).contains(R"(grep -i 'claude\\|claude-code')"));
        QVERIFY(lines.at(1).contains(repository.toUtf8()));

        // Without the plugin manager nothing points at it.
        const QByteArray plain = TmuxConfigText::configuration(repository, false);
        // The search covers the entire text, so even a comment that mentions the plugin manager
        // would fail here.
        QVERIFY(!plain.contains("tpm"));
        QVERIFY(!plain.contains("@plugin"));
        QVERIFY(plain.contains("set -g mouse on"));

        const QByteArray script = TmuxConfigText::statusScript();
        QCOMPARE(script.split('\n').size(), 8);
        // The system recognises an interpreter line only at the very first byte, so nothing may
        // come before it.
        QVERIFY(script.startsWith("#!/usr/bin/env bash\n"));
        QVERIFY(script.contains(QString::fromUtf8("\u2b21 Claude").toUtf8()));
    }

    // The distribution is found by ID or, failing that, through the space-separated names in
    // ID_LIKE, with or without quotes. An unknown system gets the apt command, so the result is
    // never empty here.
    void installCommand_data()
    {
        QTest::addColumn<QString>("osRelease");
        QTest::addColumn<QString>("command");
        QTest::newRow("debian") << "ID=debian\nVERSION_ID=\"12\"" << "sudo apt install tmux";
        QTest::newRow("ubuntu through ID_LIKE") << "ID=pop\nID_LIKE=\"ubuntu debian\"" << "sudo apt install tmux";
        QTest::newRow("fedora") << "ID=fedora" << "sudo dnf install tmux";
        QTest::newRow("arch") << "ID=arch" << "sudo pacman -S tmux";
        QTest::newRow("opensuse") << "ID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"" << "sudo zypper install tmux";
        QTest::newRow("unknown") << "ID=plan9" << "sudo apt install tmux";
    }
    void installCommand()
    {
        QFETCH(QString, osRelease);
        QTEST(DistributionPackageCommand::installCommand(osRelease, QStringLiteral("tmux")), "command");
    }

    void recoveryCard()
    {
        // A fixed locale keeps the date format independent of the machine that runs the test.
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        // Times with and without milliseconds must both be understood and look the same. The check
        // for "25" finds the year whether the format writes two digits or four.
        const QString withMs = MacRecoveryCandidateModel::lastSeenText(QStringLiteral("2025-03-14T09:30:00.250Z"), locale);
        const QString withoutMs = MacRecoveryCandidateModel::lastSeenText(QStringLiteral("2025-03-14T09:30:00Z"), locale);
        QCOMPARE(withMs, withoutMs);
        QVERIFY(withMs.contains(QStringLiteral("25")));
        // A time that cannot be read is shown as it came, while an absent one becomes "unknown".
        QCOMPARE(MacRecoveryCandidateModel::lastSeenText(QStringLiteral("last week"), locale), QStringLiteral("last week"));
        QCOMPARE(MacRecoveryCandidateModel::lastSeenText(std::nullopt, locale), QStringLiteral("unknown"));

        MacRecoveryCandidateModel model;
        QVERIFY(!model.selectedId());
        // Filling an empty model selects the first candidate, so id 7 is chosen without a call to
        // select.
        model.setCandidates({{7, QStringLiteral("Studio"), std::nullopt}, {9, QString(), std::nullopt}});
        QCOMPARE(model.selectedId(), std::optional<qint64>(7));
        QCOMPARE(model.data(model.index(1), MacRecoveryCandidateModel::NameRole).toString(),
                 QStringLiteral("Unnamed computer"));
        // The argument is a candidate's id, not its row: 9 stands in row 1, and SelectedRole must
        // follow it there.
        model.select(9);
        QCOMPARE(model.selectedId(), std::optional<qint64>(9));
        QVERIFY(model.data(model.index(1), MacRecoveryCandidateModel::SelectedRole).toBool());
    }

    void qrImage()
    {
        const std::optional<QImage> image = QRCodeImage::makeQRCode(QStringLiteral("vorlix://pair?token=abc"));
        QVERIFY(image);
        // Every module takes a whole number of pixels, so the width divides by moduleScale without
        // a remainder.
        QCOMPARE(image->width() % QRCodeImage::moduleScale, 0);
        // Black at the first pixel also means the image has no white border of its own; the quiet
        // zone a scanner needs must come from the surface it is shown on.
        QCOMPARE(image->pixelColor(0, 0), QColor(Qt::black));  // a finder pattern's corner
        QVERIFY(!QRCodeImage::makeQRCode(QString()));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end; without it the test would not link.
VORLIX_TEST_MAIN_GUI(SetupRulesTest)
#include "SetupRulesTest.moc"
