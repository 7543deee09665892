/*
 * Pins the results of the pairing rules: registration decisions, checklist steps, text keys,
 * restart, refresh rhythm and number texts. The functions tested depend on their arguments alone,
 * so no file, process or clock is prepared. Where a rule has many cases, a _data slot lists inputs
 * with the expected result, and the slot of the same name fetches one row and compares. Several
 * rows meet two conditions at once to show which one wins.
 */
#include "support/TestMain.h"

#include <PairFlowCore/AccountRegistrationPolicy.h>
#include <PairFlowCore/FullDiskAccessAutoRestart.h>
#include <PairFlowCore/PairChecklistPollBackoff.h>
#include <PairFlowCore/PairFlow.h>
#include <PairFlowCore/PairFlowFormat.h>

using Probe = AccountRegistrationProbe;
using Decision = AccountRegistrationDecision;
using Status = PairFlowStepStatus;
using Reason = PairFlowReason;

// Test columns hold types known to Qt's meta-type system, so these are declared before their first
// use there. The list of step results needs no line of its own, because Qt covers a QList of a
// declared type.
Q_DECLARE_METATYPE(AccountRegistrationProbe)
Q_DECLARE_METATYPE(AccountRegistrationDecision)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(PairFlowSnapshot)
Q_DECLARE_METATYPE(PairFlowStepResult)

class PairFlowRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a _data slot with its test by name and does not run it as a test itself;
    // renaming one of the two would leave QFETCH without its columns.
    void decide_data();
    void decide();
    void phonePairingOffer();
    void checklist_data();
    void checklist();
    void firstLaunchPrompt();
    void permissionDetailKey_data();
    void permissionDetailKey();
    void accessibilityDetailKey_data();
    void accessibilityDetailKey();
    void fullDiskAccessRestart();
    void refreshRhythm();
    void countdown_data();
    void countdown();
    void progress_data();
    void progress();
    void stepIds();
};

// The rows follow the order of the checks: first the cases that wait whatever the probe says, then
// the missing credential, then each probe value with sign-in and credential present.
void PairFlowRulesTest::decide_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("credential");
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<bool>("bootstrap");
    QTest::addColumn<bool>("inFlight");
    QTest::addColumn<Decision>("expected");
    // The same inputs without a registration in flight would give preserveActive.
    QTest::newRow("in flight wins") << true << true << Probe::active << true << true << Decision::wait;
    // The missing credential would call for autoRegister; waiting avoids starting a second
    // registration beside the running one.
    QTest::newRow("in flight, no credential") << true << false << Probe::unknown << false << true << Decision::wait;
    // The missing credential alone would lead to autoRegister, but being signed out is tested
    // earlier.
    QTest::newRow("signed out") << false << false << Probe::revoked << true << false << Decision::wait;
    // With a credential this probe would give surfaceForeignAccount; without one it is not
    // consulted.
    QTest::newRow("no credential, foreign probe")
        << true << false << Probe::foreignAccount << false << false << Decision::autoRegister;
    QTest::newRow("unknown") << true << true << Probe::unknown << false << false << Decision::wait;
    QTest::newRow("active") << true << true << Probe::active << false << false << Decision::preserveActive;
    // This row and the next differ in the bootstrap flag alone.
    QTest::newRow("revoked, bootstrap") << true << true << Probe::revoked << true << false << Decision::autoRegister;
    QTest::newRow("revoked") << true << true << Probe::revoked << false << false << Decision::preserveRevoked;
    QTest::newRow("foreign")
        << true << true << Probe::foreignAccount << false << false << Decision::surfaceForeignAccount;
    // Bootstrap is set to show that it does not turn a failed probe into a registration.
    QTest::newRow("failed") << true << true << Probe::failed << true << false << Decision::surfaceFailure;
}

void PairFlowRulesTest::decide()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, credential);
    QFETCH(Probe, probe);
    QFETCH(bool, bootstrap);
    QFETCH(bool, inFlight);
    QFETCH(Decision, expected);
    // Four of the arguments are bools, so swapping two would still compile; their order has to
    // follow the declaration.
    QCOMPARE(AccountRegistrationPolicy::decide(signedIn, credential, probe, bootstrap, inFlight), expected);
}

void PairFlowRulesTest::phonePairingOffer()
{
    QVERIFY(AccountRegistrationPolicy::shouldOfferPhonePairing(false));
    QVERIFY(!AccountRegistrationPolicy::shouldOfferPhonePairing(true));
}

void PairFlowRulesTest::checklist_data()
{
    QTest::addColumn<PairFlowSnapshot>("snapshot");
    QTest::addColumn<QList<PairFlowStepResult>>("expected");
    // Fills in what is the same in every row: the order of the ids, and no reason for the
    // permission and connected steps.
    const auto steps = [](Status pair, Reason pairReason, Status permission, Status daemon, Reason daemonReason,
                          Status connected) {
        return QList<PairFlowStepResult>{{PairFlowStepID::pair, pair, pairReason},
                                         {PairFlowStepID::permission, permission, Reason::none},
                                         {PairFlowStepID::daemonReady, daemon, daemonReason},
                                         {PairFlowStepID::connected, connected, Reason::none}};
    };
    PairFlowSnapshot blank;
    QTest::newRow("all false") << blank
                               << steps(Status::active(), Reason::none, Status::pending(), Status::active(),
                                        Reason::waitingForDaemonStart, Status::pending());
    // The other snapshots start as copies, so each one shows just the fields that differ from its
    // base.
    PairFlowSnapshot claimedAndFailed = blank;
    claimedAndFailed.pairingClaimed = true;
    claimedAndFailed.pairingFailed = true;
    QTest::newRow("claimed wins over failed")
        << claimedAndFailed
        << steps(Status::done(), Reason::none, Status::done(), Status::active(), Reason::waitingForDaemonStart,
                 Status::pending());
    // Two steps fail at once, each with its own reason, given both in the status and beside it.
    // The last step stays pending because tmux is missing.
    PairFlowSnapshot failed = blank;
    failed.pairingFailed = true;
    failed.daemonRunning = true;
    QTest::newRow("qr expired, tmux missing")
        << failed
        << steps(Status::failed(Reason::qrExpired), Reason::qrExpired, Status::pending(),
                 Status::failed(Reason::tmuxMissing), Reason::tmuxMissing, Status::pending());
    // iosConnected is left empty, so isActivelyServing decides and the last step is done while
    // pairing is still active: the steps do not wait for each other.
    PairFlowSnapshot serving = blank;
    serving.daemonRunning = true;
    serving.hasTmux = true;
    serving.isActivelyServing = true;
    QTest::newRow("serving counts when the phone is unknown")
        << serving
        << steps(Status::active(), Reason::none, Status::pending(), Status::done(), Reason::none, Status::done());
    // Still serving, but the phone is known to be away, so the last step drops from done to
    // active.
    PairFlowSnapshot phoneAway = serving;
    phoneAway.iosConnected = false;
    QTest::newRow("a known phone state wins")
        << phoneAway
        << steps(Status::active(), Reason::none, Status::pending(), Status::done(), Reason::none, Status::active());
    // Expects the same steps as the blank snapshot, although four fields differ.
    PairFlowSnapshot ignored = blank;
    ignored.automationGranted = true;
    ignored.accessibilityGranted = false;
    ignored.hasAgentBinary = true;
    ignored.hasAgentRunning = true;
    QTest::newRow("permissions and agents are not read")
        << ignored
        << steps(Status::active(), Reason::none, Status::pending(), Status::active(), Reason::waitingForDaemonStart,
                 Status::pending());
}

void PairFlowRulesTest::checklist()
{
    QFETCH(PairFlowSnapshot, snapshot);
    QFETCH(QList<PairFlowStepResult>, expected);
    // Compares the whole list, so order, id, status and reason must all match.
    QCOMPARE(PairFlow::evaluate(snapshot), expected);
}

// After the one case that shows the prompt, each flag is set alone to show that it is enough to
// hold the prompt back.
void PairFlowRulesTest::firstLaunchPrompt()
{
    QVERIFY(PairFlow::shouldShowFirstLaunchPairPrompt(false, false, false));
    QVERIFY(!PairFlow::shouldShowFirstLaunchPairPrompt(true, false, false));
    QVERIFY(!PairFlow::shouldShowFirstLaunchPairPrompt(false, true, false));
    QVERIFY(!PairFlow::shouldShowFirstLaunchPairPrompt(false, false, true));
}

void PairFlowRulesTest::permissionDetailKey_data()
{
    QTest::addColumn<std::optional<bool>>("automation");
    QTest::addColumn<std::optional<bool>>("accessibility");
    QTest::addColumn<QString>("key");
    // none is an empty optional, meaning not known, which the rows keep apart from a known false.
    const std::optional<bool> none, yes(true), no(false);
    QTest::newRow("automation unknown") << none << yes << "checklist.row.permission.detail.checking";
    QTest::newRow("accessibility unknown") << yes << none << "checklist.row.permission.detail.checking";
    QTest::newRow("no automation") << no << yes << "checklist.row.permission.detail.pending";
    // Automation is looked at first, so the key is the same as with accessibility granted.
    QTest::newRow("neither") << no << no << "checklist.row.permission.detail.pending";
    QTest::newRow("both") << yes << yes << "checklist.row.permission.detail.granted";
    QTest::newRow("automation only") << yes << no << "checklist.row.permission.detail.automationOnly";
}

void PairFlowRulesTest::permissionDetailKey()
{
    QFETCH(std::optional<bool>, automation);
    QFETCH(std::optional<bool>, accessibility);
    QFETCH(QString, key);
    QCOMPARE(PairFlow::permissionDetailKey(automation, accessibility), key);
}

void PairFlowRulesTest::accessibilityDetailKey_data()
{
    QTest::addColumn<std::optional<bool>>("daemon");
    QTest::addColumn<bool>("migration");
    QTest::addColumn<bool>("appTrusted");
    QTest::addColumn<QString>("key");
    const std::optional<bool> none, yes(true), no(false);
    // The migration flag is set as well, and the daemon's own grant still decides.
    QTest::newRow("granted wins over migration") << yes << true << false
                                                 << "checklist.row.accessibility.detail.granted";
    // The app is trusted too, which alone would give wrongSubject; a needed migration is tested
    // before that.
    QTest::newRow("denied, migration") << no << true << true << "daemon_identity_migration.body";
    QTest::newRow("denied, app trusted") << no << false << true << "checklist.row.accessibility.detail.wrongSubject";
    QTest::newRow("denied") << no << false << false << "checklist.row.accessibility.detail.pending";
    QTest::newRow("unknown, migration") << none << true << false << "daemon_identity_migration.body";
    // The app's trust is ignored while the daemon's state is unknown; the same row with a denied
    // daemon gives wrongSubject.
    QTest::newRow("unknown, app trusted") << none << false << true << "checklist.row.accessibility.detail.pending";
}

void PairFlowRulesTest::accessibilityDetailKey()
{
    QFETCH(std::optional<bool>, daemon);
    QFETCH(bool, migration);
    QFETCH(bool, appTrusted);
    QFETCH(QString, key);
    // The function takes the app's trust before the migration flag, the reverse of the columns;
    // both are bools, so a mix-up would still compile.
    QCOMPARE(PairFlow::accessibilityDetailKey(daemon, appTrusted, migration), key);
}

void PairFlowRulesTest::fullDiskAccessRestart()
{
    // The one combination that restarts; each line below changes a single input of it.
    QVERIFY(FullDiskAccessAutoRestart::shouldAutoRestart(false, true, false));
    QVERIFY(!FullDiskAccessAutoRestart::shouldAutoRestart(std::nullopt, true, false));
    QVERIFY(!FullDiskAccessAutoRestart::shouldAutoRestart(true, true, false));
    QVERIFY(!FullDiskAccessAutoRestart::shouldAutoRestart(false, true, true));
    QVERIFY(!FullDiskAccessAutoRestart::shouldAutoRestart(false, false, false));
}

void PairFlowRulesTest::refreshRhythm()
{
    QCOMPARE(PairChecklistPollBackoff::settledEveryNTicks, 15);
    // 14 is the last count that skips a settled checklist and 15 the first that refreshes it.
    QVERIFY(!PairChecklistPollBackoff::shouldRefresh(14, true, true));
    QVERIFY(PairChecklistPollBackoff::shouldRefresh(15, true, true));
    // At a count of 0 the limit cannot be the cause, so the single false flag is what forces the
    // refresh, here and in the next line.
    QVERIFY(PairChecklistPollBackoff::shouldRefresh(0, false, true));
    QVERIFY(PairChecklistPollBackoff::shouldRefresh(0, true, false));
    // A negative count is simply below the limit.
    QVERIFY(!PairChecklistPollBackoff::shouldRefresh(-1, true, true));
}

void PairFlowRulesTest::countdown_data()
{
    // The rows and QFETCH both use qint64, because Qt Test requires the fetched type to be that of
    // the column.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0:00";
    // 9 is the last value padded with a zero and 10 the first without one.
    QTest::newRow("9") << qint64(9) << "0:09";
    QTest::newRow("10") << qint64(10) << "0:10";
    // 61 is one whole minute with a rest of 1, which covers both halves of the text.
    QTest::newRow("61") << qint64(61) << "1:01";
    QTest::newRow("3600") << qint64(3600) << "60:00";
}

void PairFlowRulesTest::countdown()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(PairFlowFormat::countdown(seconds), text);
}

// Every row is formatted with 2 done of 4 in total.
void PairFlowRulesTest::progress_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("text");
    QTest::newRow("in turn") << "%d of %d done" << "2 of 4 done";
    // The positions reverse the order of the values, as a translation may need.
    QTest::newRow("by position") << "%2$d steps, %1$d done" << "4 steps, 2 done";
    // The length letter is skipped, the object placeholder takes a number as well, and the doubled
    // percent sign uses up no value.
    QTest::newRow("long and object") << "%ld/%@ (100%%)" << "2/4 (100%)";
    // After two placeholders the turn counter is 2, which is past the last value.
    QTest::newRow("a third placeholder stays") << "%d %d %d" << "2 4 %d";
    // The unknown placeholder does not use up a turn, so %d still gets the first value.
    QTest::newRow("unknown conversion stays") << "%s of %d" << "%s of 2";
    QTest::newRow("out of range position stays") << "%3$d" << "%3$d";
    // Nothing follows the percent sign, so the scan must stop at the end of the text and keep the
    // sign.
    QTest::newRow("trailing percent") << "done %" << "done %";
}

void PairFlowRulesTest::progress()
{
    QFETCH(QString, templateText);
    QFETCH(QString, text);
    // The two numbers differ so that swapped values would show.
    QCOMPARE(PairFlowFormat::progress(templateText, 2, 4), text);
}

// Checks the step names in both directions, including a text that differs in case alone.
void PairFlowRulesTest::stepIds()
{
    QCOMPARE(PairFlowStepIDs::allCases().size(), 4);
    QCOMPARE(PairFlowStepIDs::fromRawValue(QStringLiteral("daemonReady")),
             std::optional<PairFlowStepID>(PairFlowStepID::daemonReady));
    QCOMPARE(PairFlowStepIDs::fromRawValue(QStringLiteral("DaemonReady")), std::nullopt);
    // Also fails if two steps shared a text, because fromRawValue returns the first match.
    for (const PairFlowStepID id : PairFlowStepIDs::allCases())
        QCOMPARE(PairFlowStepIDs::fromRawValue(PairFlowStepIDs::rawValue(id)), std::optional<PairFlowStepID>(id));
}

// As the class is defined in this source file, its moc output is included right below.
VORLIX_TEST_MAIN_CORE(PairFlowRulesTest)
#include "PairFlowRulesTest.moc"
