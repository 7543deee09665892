// The page-script queue against a stand-in page running the app's real batch
// runner: order, batching, superseded attaches, and that nothing is lost
// while the page cannot take it.
#include "JsPage.h"

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/PageScriptQueue.h>
#include <LiveTerminal/ScriptPageChannel.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

namespace {

// Joins the decoded first argument of each `__termWrite` in call order and skips other calls. The
// queue may join or cut writes, so tests compare this byte stream and not the number of calls.
QByteArray writtenBytes(const QVariantList &calls)
{
    QByteArray bytes;
    for (const QVariant &call : calls) {
        const QVariantList c = call.toList();
        if (c.value(0).toString() == QLatin1String("__termWrite"))
            bytes += QByteArray::fromBase64(c.value(1).toList().value(0).toString().toLatin1());
    }
    return bytes;
}

// A recorded call is a pair of function name and argument list; this takes the second part.
QVariantList argumentsOf(const QVariant &call)
{
    return call.toList().value(1).toList();
}

} // namespace

// Each test builds a page, a channel on it and a queue on the channel, files calls and lets the
// event loop carry them over. `page.calls()` shows what ran in the page and `page.scripts()` the
// evaluations that took it there, so batching can be checked apart from order.
class PageScriptQueueTest : public QObject {
    Q_OBJECT

    const QStringList m_functions{QStringLiteral("__termWrite"), QStringLiteral("__termResize"),
                                  QStringLiteral("__setMouseMode"), QStringLiteral("__reconcileMode"),
                                  QStringLiteral("__termInit")};

private slots:
    void oneTurnIsOneBatchInOrder()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        // The three calls are filed without returning to the event loop, so they must share one
        // evaluation. Filing returns before anything is sent; the loop inside QTRY_COMPARE lets
        // the flush happen.
        queue.file(TerminalPageCall::resize(100, 30));
        queue.file(TerminalPageCall::write("ls\r\n", 1, false, std::nullopt));
        queue.file(TerminalPageCall::reconcileMode(QStringLiteral("owned")));
        QTRY_COMPARE(page.calls().size(), 3);
        QCOMPARE(page.scripts().size(), 1);
        QCOMPARE(page.callNames(),
                 (QStringList{QStringLiteral("__termResize"), QStringLiteral("__termWrite"), QStringLiteral("__reconcileMode")}));
        QCOMPARE(argumentsOf(page.calls().at(0)), (QVariantList{100, 30}));
        // An absent last input number reaches the page as null and not as a missing argument.
        // "ls\r\n" is bHMNCg== in base64.
        QCOMPARE(argumentsOf(page.calls().at(1)), (QVariantList{QStringLiteral("bHMNCg=="), 1, false, QVariant::fromValue(nullptr)}));
    }

    // Generations are checked twice: when a call is filed and again when the queue flushes. Calls
    // filed without a generation belong to no attach and survive the change, so the resize filed
    // under 3 still arrives, ahead of the calls filed under 4.
    void callsOfASupersededAttachAreDropped()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        queue.setGeneration(3);
        queue.file(TerminalPageCall::setMouseMode(true), 3);  // dropped at the flush
        queue.file(TerminalPageCall::resize(90, 20));
        queue.setGeneration(4);
        queue.file(TerminalPageCall::setMouseMode(false), 3);  // never enters
        queue.file(TerminalPageCall::setMouseMode(true), 4);
        queue.file(TerminalPageCall::reconcileMode(QStringLiteral("takeover")));
        QTRY_COMPARE(page.calls().size(), 3);
        QCOMPARE(page.callNames(), (QStringList{QStringLiteral("__termResize"), QStringLiteral("__setMouseMode"),
                                                QStringLiteral("__reconcileMode")}));
        QCOMPARE(argumentsOf(page.calls().at(1)), (QVariantList{true}));
    }

    void oneFailingCallDoesNotStopTheOthers()
    {
        JsPage page;
        page.record(m_functions);
        // Replaces the recording stub, so the resize throws inside the page and leaves no entry in
        // `calls()`.
        page.define(QStringLiteral("window.__termResize = function () { throw new TypeError('no grid'); };"));
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        // The expected count is 1 although two calls cannot run: the throwing resize is reported,
        // while a function the page lacks is passed over without being counted. The expectation
        // has to be set before the loop runs and the warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("page calls failed: 1 .*__termResize")));
        queue.file(TerminalPageCall::write("a", 0, false, std::nullopt));
        queue.file(TerminalPageCall::resize(0, 0));
        queue.file(TerminalPageCall::function(QStringLiteral("__notOnThisPage")));
        queue.file(TerminalPageCall::reconcileMode(QStringLiteral("owned")));
        QTRY_COMPARE(page.callNames(), (QStringList{QStringLiteral("__termWrite"), QStringLiteral("__reconcileMode")}));
        QCOMPARE(page.scripts().size(), 1);
    }

    void backgroundHoldsEverythingInOrder()
    {
        // More calls than the 5,000 a bounded queue of scripts would keep.
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        queue.setForeground(false);
        QByteArray sent;
        // A resize after each write keeps neighbouring writes apart, so none can be joined and
        // 6,000 rounds must give exactly 12,000 calls. The width alternates between 80 and 81, so
        // successive resizes differ too.
        for (int i = 0; i < 6000; ++i) {
            const QByteArray bytes = QByteArray::number(i) + ' ';
            sent += bytes;
            queue.file(TerminalPageCall::write(bytes, 1, false, i));
            queue.file(TerminalPageCall::resize(80 + i % 2, 24));
        }
        // Gives the loop time in which a flush would show, so the empty script list means the
        // queue held back and not that it had no chance to send.
        TestWait::run(50);
        QVERIFY(page.scripts().isEmpty());
        queue.setForeground(true);
        QTRY_COMPARE(page.calls().size(), 12000);
        QCOMPARE(writtenBytes(page.calls()), sent);
        // The last round has i = 5999: its write is the call before last and carries 5999, and its
        // resize has width 80 + 1 = 81.
        QCOMPARE(argumentsOf(page.calls().at(11998)).value(3), QVariant(5999));
        QCOMPARE(argumentsOf(page.calls().at(11999)), (QVariantList{81, 24}));
        QCOMPARE(queue.pendingCount(), 0);
        QCOMPARE(queue.heldBytes(), 0);
    }

    void longOutputIsJoinedAndCutWithoutLoss()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        PageScriptQueue::Limits limits;
        limits.batchSize = 64 * 1024;
        queue.setLimits(limits);
        QByteArray sent;
        // Sizes run from 1 to 97 bytes, about 980,000 bytes in all, which makes roughly 15 batches
        // of 64 KiB. The first byte cycles through 0 to 250, so NUL and bytes that are not valid
        // UTF-8 are covered as well.
        for (int i = 0; i < 20000; ++i) {
            QByteArray bytes(1 + i % 97, char('a' + i % 26));
            bytes[0] = char(i % 251);
            sent += bytes;
            queue.file(TerminalPageCall::write(bytes, 5, false, i));
        }
        // Compares sizes while waiting and the content once afterwards, so a mismatch is reported
        // as such and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(writtenBytes(page.calls()).size() == sent.size(), 20000);
        QCOMPARE(writtenBytes(page.calls()), sent);
        QVERIFY(page.scripts().size() > 10);  // cut into several evaluations ...
        for (const QString &script : page.scripts())
            QVERIFY(script.size() <= limits.batchSize * 4 / 3 + 1024);  // ... each within the batch size, as base64
        // A write joined from several carries the input number of the last one, here 19999.
        QCOMPARE(argumentsOf(page.calls().last()).value(3), QVariant(19999));
    }

    // Two limits are tested in turn: the number of batches sent but not yet answered, and the
    // backlog the page itself reports. Answers are given by hand, so the test decides when the
    // page moves on.
    void waitsWhileThePageIsBehind()
    {
        JsPage page;
        page.record(m_functions);
        page.define(QStringLiteral("window.__backlog = 0; window.__termBacklog = function () { return window.__backlog; };"));
        page.setManualAnswers(true);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        PageScriptQueue::Limits limits;
        limits.batchesInFlight = 2;
        limits.pageBacklog = 1000;
        limits.backlogPoll = std::chrono::milliseconds(20);
        queue.setLimits(limits);

        // Running the loop after each write makes it a batch of its own. Filed in one turn, the
        // three would form a single batch and never reach the limit of two in flight.
        for (int batch = 0; batch < 3; ++batch) {
            queue.file(TerminalPageCall::write(QByteArray(10, 'x'), 1, false, batch));
            TestWait::run(0);
        }
        TestWait::run(20);
        QCOMPARE(page.waiting(), 2);  // the third waits for an answer
        // One answer frees one place, and the third batch takes it: waiting goes from 2 to 1 and
        // back to 2.
        QVERIFY(page.answer());
        QTRY_COMPARE(page.waiting(), 2);

        // The page reports more unparsed bytes than allowed: only probes go out.
        page.evaluate(QStringLiteral("window.__backlog = 5000;"));
        // Answers whatever is still waiting, until `answer()` reports nothing left, so the queue
        // learns of the backlog of 5000 against its limit of 1000.
        while (page.answer()) {
        }
        queue.file(TerminalPageCall::write("held", 1, false, 9));
        // The one script waiting now is a probe, an empty batch sent to read the backlog again.
        // The write stays in the queue although no other batch is in flight.
        QTRY_COMPARE(page.waiting(), 1);
        QCOMPARE(page.scripts().last(), QStringLiteral("window.__vorlixRunBatch && window.__vorlixRunBatch([])"));
        // The backlog is still 5000, so this answer leads to the next probe after the 20 ms poll
        // and not to the write.
        page.answer();
        QTRY_COMPARE(page.waiting(), 1);
        QVERIFY(!page.scripts().last().contains(QLatin1String("__termWrite")));
        // Caught up: the held write goes out.
        page.evaluate(QStringLiteral("window.__backlog = 0;"));
        page.answer();
        QTRY_VERIFY(page.scripts().last().contains(QLatin1String("__termWrite")));
        page.answer();
        QCOMPARE(writtenBytes(page.calls()).right(4), QByteArray("held"));
    }

    // With room for a single batch in flight, a lost answer would hold up output for good. After
    // the answer timeout the queue warns and sends the next batch, so two are waiting in the page
    // despite the limit of one.
    void anUnansweredBatchDoesNotBlockForever()
    {
        JsPage page;
        page.record(m_functions);
        page.setManualAnswers(true);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        PageScriptQueue::Limits limits;
        limits.batchesInFlight = 1;
        limits.answerTimeout = std::chrono::milliseconds(100);
        limits.watchdog = std::chrono::milliseconds(30);
        queue.setLimits(limits);
        QTest::ignoreMessage(QtWarningMsg, "page did not answer a batch in time; sending on");
        queue.file(TerminalPageCall::resize(1, 1));
        QTRY_COMPARE(page.waiting(), 1);
        queue.file(TerminalPageCall::resize(2, 2));
        QTRY_COMPARE_WITH_TIMEOUT(page.waiting(), 2, 2000);
    }

    // Held output is bounded. Past the bound the queue drops what it holds and signals
    // `overflowed`, because a terminal with a gap in its output can only be put right by a fresh
    // attach.
    void pastTheBoundItGivesUpAndAsksForAFreshAttach()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        PageScriptQueue::Limits limits;
        limits.heldBytes = 1000;
        queue.setLimits(limits);
        QSignalSpy overflowed(&queue, &PageScriptQueue::overflowed);
        queue.setForeground(false);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("page fell behind")));
        // Ten writes reach the bound of 1000 bytes exactly and are kept. The eleventh would make
        // 1100, so everything held is dropped with it and the signal comes once; the twelfth
        // starts afresh with 100 bytes.
        for (int i = 0; i < 12; ++i)
            queue.file(TerminalPageCall::write(QByteArray(100, 'x'), 1, false, i));
        QCOMPARE(overflowed.size(), 1);
        QCOMPARE(queue.heldBytes(), 100);  // what came after the overflow
        queue.setForeground(true);
        QTRY_COMPARE(writtenBytes(page.calls()).size(), 100);
    }

    // Stopping discards the call already held and refuses the one filed later. Coming to the
    // foreground afterwards must not bring either back.
    void stoppedQueueSendsNothing()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        queue.setForeground(false);
        queue.file(TerminalPageCall::resize(1, 1));
        queue.stop();
        queue.file(TerminalPageCall::resize(2, 2));
        queue.setForeground(true);
        TestWait::run(50);
        QVERIFY(page.scripts().isEmpty());
        QCOMPARE(queue.pendingCount(), 0);
    }

    void callsFromAnotherThreadKeepTheirOrder()
    {
        JsPage page;
        page.record(m_functions);
        ScriptPageChannel channel(page);
        PageScriptQueue queue(&channel);
        QByteArray sent;
        for (int i = 0; i < 2000; ++i)
            sent += QByteArray::number(i) + ',';
        // The thread uses the queue by reference, so it has to end before the queue leaves scope;
        // `wait()` sees to that. The main thread's loop does not run meanwhile, so the calls reach
        // the page in the QTRY_COMPARE below.
        QThread *delivery = QThread::create([&queue]() {
            for (int i = 0; i < 2000; ++i)
                queue.file(TerminalPageCall::write(QByteArray::number(i) + ',', 1, false, i));
        });
        delivery->start();
        QVERIFY(delivery->wait(10000));
        delete delivery;
        QTRY_COMPARE(writtenBytes(page.calls()), sent);
    }
};

VORLIX_TEST_MAIN_CORE(PageScriptQueueTest)
#include "PageScriptQueueTest.moc"
