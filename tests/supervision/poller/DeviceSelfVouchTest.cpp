/*
 * Runs the approval loop of DeviceSelfVouch::approveThisMac with its four dependencies (enrol,
 * vouch, status check, sleep) replaced by small coroutines, so no relay or daemon is asked and no
 * time passes between attempts. The coroutines count their calls into a shared Calls record, and
 * the tests compare the returned Outcome and those counts with a table row. An attempt goes vouch,
 * status check, pause, and a yes from either of the first two ends the loop. The cancelling test
 * trips a token inside the second attempt and then tries the real sleep; the last test checks the
 * signals sent with no account signed in.
 */
#include "support/AsyncWait.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"

#include <Supervision/DeviceSelfVouch.h>

#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <stdexcept>

using Outcome = DeviceSelfVouch::Outcome;

// The approval loop after a local pairing, with scripted relay and daemon answers.
class DeviceSelfVouchTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names have to change together.
    void approval_data();
    void approval();
    void cancellingEndsTheLoop_data();
    void cancellingEndsTheLoop();
    void signedOutOnlyAnnounces();

private:
    // Shared between the test body and the lambdas through a shared_ptr, so copies of the lambdas
    // still count into the same record.
    struct Calls {
        int vouches = 0;
        int checks = 0;
        // Holds the length of each pause in seconds and not just their number, so that the
        // interval handed to the loop can be checked as well.
        QList<double> pauses;
        QStringList requestIds;
    };
};

// Lets Outcome be stored in a test column and fetched again by type, as both go through Qt's
// meta-type system.
Q_DECLARE_METATYPE(Outcome)

void DeviceSelfVouchTest::approval_data()
{
    QTest::addColumn<QString>("enrolStatus");   // "throw" makes the enrolment fail
    QTest::addColumn<bool>("hasRequestId");
    QTest::addColumn<int>("vouchTrueAt");       // attempt whose vouch says yes; 0 never
    QTest::addColumn<int>("approvedAt");        // attempt whose status check says yes; 0 never
    QTest::addColumn<int>("maxAttempts");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("vouches");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("pauses");
    using K = Outcome::Kind;
    // An enrolment that is approved at once needs no request id: the loop is never entered and the
    // outcome reports 0 attempts.
    QTest::newRow("already approved") << "approved" << false << 0 << 0 << 20 << Outcome{K::alreadyApproved, 0, {}}
                                      << 0 << 0 << 0;
    // Vouches 1 and 2 say no, and each is followed by a check and a pause. Vouch 3 says yes and
    // ends the loop before its own check: 3 vouches, 2 checks, 2 pauses.
    QTest::newRow("vouched on the third") << "pending" << true << 3 << 0 << 20 << Outcome{K::approved, 3, {}} << 3
                                          << 2 << 2;
    // The vouch says no but the check of the same attempt says yes, so approval given elsewhere
    // ends the loop after one attempt and before its pause.
    QTest::newRow("approved by the check") << "pending" << true << 0 << 1 << 20 << Outcome{K::approved, 1, {}} << 1
                                           << 1 << 0;
    // Without a request id there is nothing to vouch for, so "pending" itself is reported as the
    // unexpected status and no call follows.
    QTest::newRow("pending without id") << "pending" << false << 0 << 0 << 20
                                        << Outcome{K::unexpectedStatus, 0, QStringLiteral("pending")} << 0 << 0 << 0;
    // Here an id is present, but the status alone decides: anything except approved or a usable
    // pending ends before the first vouch.
    QTest::newRow("denied") << "denied" << true << 0 << 0 << 20
                            << Outcome{K::unexpectedStatus, 0, QStringLiteral("denied")} << 0 << 0 << 0;
    // The exception from the enrolment must come back as an outcome and not escape from the
    // awaited task.
    QTest::newRow("enrolment fails") << "throw" << true << 0 << 0 << 20 << Outcome{K::enrollFailed, 0, {}} << 0 << 0
                                     << 0;
    // A limit of 0 still makes one vouch and one check, while the outcome counts 0 attempts and no
    // pause follows.
    QTest::newRow("zero attempts") << "pending" << true << 0 << 0 << 0 << Outcome{K::timedOut, 0, {}} << 1 << 1 << 0;
    // There is no pause after the last attempt, hence 20 vouches and 20 checks but 19 pauses.
    QTest::newRow("nothing approves") << "pending" << true << 0 << 0 << 20 << Outcome{K::timedOut, 20, {}} << 20
                                      << 20 << 19;
}

void DeviceSelfVouchTest::approval()
{
    QFETCH(QString, enrolStatus);
    QFETCH(bool, hasRequestId);
    QFETCH(int, vouchTrueAt);
    QFETCH(int, approvedAt);
    QFETCH(int, maxAttempts);
    QFETCH(Outcome, outcome);
    QFETCH(int, vouches);
    QFETCH(int, checks);
    QFETCH(int, pauses);

    auto calls = std::make_shared<Calls>();
    DeviceSelfVouch::Dependencies d;
    // The co_return makes this a coroutine, so the throw is kept in the task and surfaces where
    // the loop awaits it. Captures live in the lambda object and not in the coroutine frame, so
    // the lambda has to outlive the call.
    d.enroll = [enrolStatus, hasRequestId]() -> QCoro::Task<RelayDeviceApproval> {
        if (enrolStatus == QLatin1String("throw"))
            throw std::runtime_error("no relay");
        RelayDeviceApproval approval;
        approval.status = enrolStatus;
        if (hasRequestId)
            approval.requestId = QStringLiteral("req-1");
        co_return approval;
    };
    d.selfVouch = [calls, vouchTrueAt](QString requestId) -> QCoro::Task<bool> {
        calls->requestIds << requestId;
        // The count is raised before it is compared, so attempts number from 1 and a vouchTrueAt
        // of 0 never matches.
        co_return ++calls->vouches == vouchTrueAt;
    };
    d.isApproved = [calls, approvedAt]() -> QCoro::Task<bool> { co_return ++calls->checks == approvedAt; };
    // Returns at once and only notes the length, so the 20 attempts of the longest row take no
    // real waiting.
    d.sleep = [calls](double seconds) -> QCoro::Task<> {
        calls->pauses << seconds;
        co_return;
    };
    QCOMPARE(AsyncWait::wait(DeviceSelfVouch::approveThisMac(d, maxAttempts, 3.0)), outcome);
    QCOMPARE(calls->vouches, vouches);
    QCOMPARE(calls->checks, checks);
    QCOMPARE(calls->pauses.size(), pauses);
    for (double pause : calls->pauses)
        QCOMPARE(pause, 3.0);
    for (const QString &id : calls->requestIds)
        QCOMPARE(id, QStringLiteral("req-1"));  // one enrolment, one request id
}

// Attempt 1 makes a vouch, a check and a pause in every row. Cancelled in the second vouch the
// totals stay at 1 check and 1 pause, in the second check at 2 and 1, in the second pause at 2 and
// 2.
void DeviceSelfVouchTest::cancellingEndsTheLoop_data()
{
    // The step of the second attempt during which the owner goes, and the calls made in all.
    QTest::addColumn<QString>("cancelIn");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("pauses");
    QTest::newRow("a vouch") << "vouch" << 1 << 1;
    QTest::newRow("a status check") << "check" << 2 << 1;
    QTest::newRow("a pause") << "pause" << 2 << 2;
}

// Cancelled while a call is under way (its answer still comes), the loop
// makes no further call: no relay or daemon request once its owner has gone.
void DeviceSelfVouchTest::cancellingEndsTheLoop()
{
    QFETCH(QString, cancelIn);
    QFETCH(int, checks);
    QFETCH(int, pauses);
    auto calls = std::make_shared<Calls>();
    // The lambdas capture copies of the token, yet cancelling a copy has to reach the loop: the
    // copies stand for one shared state.
    CancellationToken cancellation;
    DeviceSelfVouch::Dependencies d;
    d.enroll = []() -> QCoro::Task<RelayDeviceApproval> {
        RelayDeviceApproval approval;
        approval.status = QStringLiteral("pending");
        approval.requestId = QStringLiteral("req-1");
        co_return approval;
    };
    d.selfVouch = [calls, cancellation, cancelIn](QString) -> QCoro::Task<bool> {
        // The increment comes first in the condition, so the vouch is counted in the rows that
        // cancel elsewhere too.
        if (++calls->vouches == 2 && cancelIn == QLatin1String("vouch"))
            cancellation.cancel();
        co_return false;
    };
    d.isApproved = [calls, cancellation, cancelIn]() -> QCoro::Task<bool> {
        if (++calls->checks == 2 && cancelIn == QLatin1String("check"))
            cancellation.cancel();
        co_return false;
    };
    d.sleep = [calls, cancellation, cancelIn](double seconds) -> QCoro::Task<> {
        calls->pauses << seconds;
        // The pause is recorded before the size is compared, so the cancelled pause is itself part
        // of the expected count.
        if (calls->pauses.size() == 2 && cancelIn == QLatin1String("pause"))
            cancellation.cancel();
        co_return;
    };
    const Outcome outcome = AsyncWait::wait(DeviceSelfVouch::approveThisMac(d, 20, 3.0, cancellation));
    // The attempt under way counts, so the outcome says 2 in all three rows. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(outcome, (Outcome{Outcome::Kind::cancelled, 2, {}}));
    QCOMPARE(calls->vouches, 2);
    QCOMPARE(calls->checks, checks);
    QCOMPARE(calls->pauses.size(), pauses);

    // The live pause of ten minutes ends when it is cancelled (the wait
    // below gives up long before ten minutes).
    CancellationToken live;
    const DeviceSelfVouch::Dependencies liveDeps = DeviceSelfVouch::live(QUrl(QStringLiteral("http://127.0.0.1:9")), 7, live);
    // A zero timer fires only once the event loop runs, so the sleep below has been called before
    // the token is cancelled.
    QTimer::singleShot(0, [live] { live.cancel(); });
    AsyncWait::wait(liveDeps.sleep(600.0));
}

void DeviceSelfVouchTest::signedOutOnlyAnnounces()
{
    // With the stored sign-in gone, the pairing is still announced; the wait below must end
    // without an account to vouch with.
    RelayAuthTokenStore::clear();
    // The announcement reaches the account pages through the app's wiring.
    SupervisorRig rig;
    // Both spies are attached before the call, because a signal sent earlier would not be counted.
    QSignalSpy paired(&rig.context.pairing, &DaemonPairing::localDaemonPaired);
    QSignalSpy pages(&rig.context.accountPages, &AccountPages::localDaemonPaired);
    AsyncWait::wait(rig.context.pairing.vouchAfterLocalPairing());
    QCOMPARE(paired.size(), 1);
    QCOMPARE(pages.size(), 1);
}

VORLIX_TEST_MAIN_CORE(DeviceSelfVouchTest)
#include "DeviceSelfVouchTest.moc"
