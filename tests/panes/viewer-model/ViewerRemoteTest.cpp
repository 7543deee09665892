// A viewer of another machine, against the relay peer: failures count as
// reconnecting twice and then as the daemon not running; a refused account
// token ends polling until the next sign-in; text, keys and files go through
// the relay, options are not chosen remotely; attachments handed over as A, B,
// C arrive in that order with their progress, a failure carries over within a
// burst, and a file over the upload limit, a named pipe or a device is
// refused before anything is sent.

#include "RelayMachineView.h"
#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/FedPipe.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/PaneListStore.h>
#include <TerminalViewerCore/DroppedFileRouting.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCoroTimer>
#include <QTest>

// Runs a viewer model against a relay peer inside the test process and checks both ends: what the
// model shows and which requests the peer recorded. The peer is started once, while its pane
// routes, the world with its preferences and account, and the bearer token are made anew before
// each test. Tests get a started model from studioViewer(), change the peer's behaviour through
// m_panes, and wait with timeouts because the model learns of changes by polling. Each test owns
// its model as a local, so the model is gone before cleanup() takes the world away.
class ViewerRemoteTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests, so init() clears its recorded requests and cleanup() its routes. It is
    // declared first and so destroyed last, after m_panes, which is built on it.
    RelayPeer m_relay;
    std::unique_ptr<RelayPanePeer> m_panes;
    std::unique_ptr<ViewerModelWorld> m_world;
    // The token the peer accepts for the signed-in account, kept so that a test can make the peer
    // refuse it and later accept it again.
    QByteArray m_token;

    // A started viewer of the studio that shows its first pane.
    std::unique_ptr<TerminalViewerModel> studioViewer()
    {
        auto model = m_world->makeModel();
        model->start();
        // A timeout gives a warning and still returns the model, so the calling test fails at its
        // own checks.
        if (!TestWait::until([&] { return model->isRemote() && model->canSend(); }, 10000))
            qWarning("the studio's panes never showed");
        return model;
    }

    // Makes a file of exactly `size` bytes in the temporary home, replacing one of the same name.
    // The QFile closes as the function returns, so the bytes are written out before a caller uses
    // the path.
    QString writeFile(const QString &name, qint64 size)
    {
        const QString path = TempHome::current()->path(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray(size, 'x'));
        return path;
    }

private slots:
    // Qt Test skips the test functions when this check fails, so none of them runs without a
    // listening relay.
    void initTestCase() { QVERIFY(m_relay.start()); }

    void init()
    {
        // The peer outlives each test; without this, request counts would include those of the
        // test before.
        m_relay.clearRequests();
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_world = std::make_unique<ViewerModelWorld>();
        m_token = RelayMachineView::show(*m_world, m_relay, *m_panes, kShownStudioId, QStringLiteral("Studio"),
                                         QStringLiteral("studio one\n"), QStringLiteral("studio two\n"));
    }

    void cleanup()
    {
        // The world goes before the relay side it was set up against, and the routes are cleared
        // while m_panes still exists.
        m_world.reset();
        m_relay.clearRoutes();
        m_panes.reset();
    }

    void failuresCountUpToDaemonNotRunning()
    {
        auto model = studioViewer();
        QCOMPARE(model->remoteMachineNameText(), QStringLiteral("Studio"));
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        QTRY_VERIFY_WITH_TIMEOUT(model->content()->lines().contains(QStringLiteral("studio one")), 10000);
        QList<ViewerState> states;
        // Recording starts once the viewer is settled, so the list holds no start-up states.
        // Repeats of the last state are dropped, which lets the test compare the exact sequence.
        ViewerModelWorld::recordStates(*model, &states);

        m_panes->setOffline(kShownStudioId, QStringLiteral("asleep"));
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::daemonNotRunning(), 12000);
        // Three failures in a row: the first gives reconnecting(1), the second reconnecting(2),
        // the third daemonNotRunning.
        QCOMPARE(states, (QList<ViewerState>{ViewerState::reconnecting(1), ViewerState::reconnecting(2),
                                             ViewerState::daemonNotRunning()}));
        // The last roster stays.
        QCOMPARE(model->paneList()->paneCount(), 2);

        states.clear();
        m_panes->setOnline(kShownStudioId);
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::streamingIdle(), 6000);
        // The roster served in between has reset the count: this failure shows as reconnecting(1)
        // again, not as daemonNotRunning.
        m_panes->setOffline(kShownStudioId, std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::reconnecting(1), 6000);
        model->stop();
    }

    void refusedTokenEndsPollingUntilSignIn()
    {
        auto model = studioViewer();
        // The peer now expects another token, so the one the viewer still sends is refused.
        m_panes->setBearerToken(QByteArray("someone-else"));
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::signedOut(), 6000);
        QVERIFY(!model->selectedPaneId());
        QVERIFY(model->awaitingPaneIds().isEmpty());
        // Counted after the signed-out state shows; a poll still running would raise the number
        // during the quiet 2.5 s that follow.
        const int rosterRequests = m_relay.count("GET", "/api/panes");
        TestWait::run(2500);
        QCOMPARE(m_relay.count("GET", "/api/panes"), rosterRequests);

        // Accepted again before the sign-in is announced; the other way round, the resumed polling
        // could be refused once more and end.
        m_panes->setBearerToken(m_token);
        model->accountDidSignIn();
        QTRY_VERIFY_WITH_TIMEOUT(model->canSend(), 6000);
        // The first roster after the switch picks the first pane without remembering it.
        QCOMPARE(model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        QCOMPARE(model->persistedSelectedPaneId(), std::nullopt);
        model->stop();
    }

    void textAndKeysGoThroughTheRelay()
    {
        auto model = studioViewer();
        // The spaces around the text are trimmed on the way: " ship it " reaches the relay as
        // "ship it".
        QVERIFY(AsyncWait::wait(model->sendComposed(QStringLiteral(" ship it "))));
        QCOMPARE(m_panes->texts().size(), 1);
        const nlohmann::json sent = nlohmann::json::parse(m_panes->texts().first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent["text"].get<std::string>()), QStringLiteral("ship it"));
        QCOMPARE(sent["daemonId"].get<int64_t>(), kShownStudioId);
        QVERIFY(sent.contains("clientRequestId"));
        QVERIFY(!model->composer()->pendingComposerMessage());
        // This test has not selected a pane itself, yet after the send the automatically shown one
        // is the remembered selection.
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(QStringLiteral("%1")));

        AsyncWait::wait(model->sendNavKey(QStringLiteral("C-u")));
        QCOMPARE(m_panes->keys().size(), 1);
        QCOMPARE(model->composer()->composerError(), std::nullopt);

        // Options are chosen on this machine only.
        AsyncWait::wait(model->answer(ApprovalOption{1, QStringLiteral("Yes"), QStringLiteral("1")}));
        // The refusal is reported by the answers part, not as a composer error, and leaves no
        // answer under way.
        QCOMPARE(model->answers()->answerErrorText(),
                 QStringLiteral("Remote machine — answer in the terminal (arrow keys + Enter)."));
        QVERIFY(!model->answers()->isAnswering());

        // A pane the relay does not know: the send fails and stays pending.
        model->select(QStringLiteral("%9"), false);
        QVERIFY(!AsyncWait::wait(model->sendComposed(QStringLiteral("lost"))));
        QVERIFY(model->composer()->composerErrorText().startsWith(QStringLiteral("Send failed: ")));
        // The unsent message keeps the pane it was meant for, here "%9", whereas the successful
        // send above left nothing pending.
        QCOMPARE(model->composer()->pendingComposerMessage()->paneId, QStringLiteral("%9"));
        model->stop();
    }

    void attachmentsArriveInOrderWithProgress()
    {
        auto model = studioViewer();
        const QString a = writeFile(QStringLiteral("A.bin"), 1 << 20);
        const QString b = writeFile(QStringLiteral("B.txt"), 300);
        const QString c = writeFile(QStringLiteral("C.txt"), 20);
        QList<std::optional<double>> fractions;
        // The transfer is optional and goes away after it has finished, so its presence is checked
        // before its phase. An entry without a value means copying had begun with no progress
        // known.
        connect(model->attachments(), &AttachmentTransfers::attachmentTransferChanged, this, [&] {
            if (model->attachments()->attachmentTransfer()
                && model->attachments()->attachmentTransfer()->phase == AttachmentTransfer::Phase::Copying)
                fractions << model->attachments()->attachmentTransfer()->fraction;
        });
        QStringList finished;
        // Builds one delivery: begin the transfer, wait `stagingMs`, send the file, then close the
        // transfer. The inner coroutine reads `path` and `stagingMs` through its closure and
        // reaches `model` and `finished` by reference, so all of these must live until it ends;
        // the test waits for each delivery before returning.
        auto deliver = [&](QString path, int stagingMs) -> TerminalViewerModel::Delivery {
            return [&model, &finished, path, stagingMs]() -> QCoro::Task<> {
                auto *viewer = model.get();
                const QUuid id = viewer->beginAttachmentTransfer(QFileInfo(path).fileName());
                if (stagingMs > 0)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(stagingMs));
                const bool sent = co_await viewer->sendDroppedFile(QUrl::fromLocalFile(path), id);
                // The id from the beginning is closed on either path, as ended or as failed with
                // the composer's error text.
                if (sent)
                    viewer->endLocalUpload(id);
                else
                    viewer->failAttachmentTransfer(id, viewer->composer()->composerErrorText());
                finished << QFileInfo(path).fileName();
            };
        };
        // A takes longest; B and C are handed over while it runs.
        QCoro::Task<> first = model->deliverAttachmentInOrder(deliver(a, 400));
        QCoro::Task<> second = model->deliverAttachmentInOrder(deliver(b, 0));
        QCoro::Task<> third = model->deliverAttachmentInOrder(deliver(c, 0));
        // Waiting for C first shows that the order comes from the model: QCoro tasks start when
        // called, so A, B and C were queued above, and the order of these waits cannot produce the
        // expected list.
        AsyncWait::wait(std::move(third));
        AsyncWait::wait(std::move(first));
        AsyncWait::wait(std::move(second));
        QCOMPARE(finished, (QStringList{"A.bin", "B.txt", "C.txt"}));
        QStringList uploaded;
        for (const RelayPanePeer::Upload &upload : m_panes->uploads())
            uploaded << QString::fromUtf8(upload.files.value(0).fileName.value_or(QByteArray()));
        QCOMPARE(uploaded, (QStringList{"A.bin", "B.txt", "C.txt"}));
        // The whole first file arrived: 1 << 20 is 1,048,576 bytes.
        QCOMPARE(m_panes->uploads().first().files.first().data.size(), 1 << 20);
        // Each transfer began without a fraction and reported its progress up to the whole file.
        QCOMPARE(fractions.count(std::nullopt), 3);
        QVERIFY(fractions.contains(std::optional(1.0)));
        // Checked before the wait below, since the attached notice for the last file disappears by
        // itself.
        QCOMPARE(model->attachments()->attachmentTransfer()->phase, AttachmentTransfer::Phase::Attached);
        QCOMPARE(model->attachments()->attachmentTransfer()->name, QStringLiteral("C.txt"));
        QVERIFY(model->attachments()->attachmentTransfer()->isRemote);
        QVERIFY(!model->attachments()->localUploadProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!model->attachments()->attachmentTransfer(), 3000);
        QVERIFY(!model->composer()->isSending());

        // A failure shows at the start of the next delivery of the same burst only.
        model->select(QStringLiteral("%9"), false);
        // The 200 ms before sending keep this delivery running while the next is queued behind it,
        // which puts both in one burst.
        QCoro::Task<> failing = model->deliverAttachmentInOrder(deliver(b, 200));
        QString shownAtStart;
        QCoro::Task<> following = model->deliverAttachmentInOrder([&]() -> QCoro::Task<> {
            const QUuid id = model->beginAttachmentTransfer(QStringLiteral("D.txt"));
            shownAtStart = model->composer()->composerErrorText();
            model->cancelAttachmentTransfer(id);
            co_return;
        });
        AsyncWait::wait(std::move(failing));
        AsyncWait::wait(std::move(following));
        QCOMPARE(shownAtStart, QStringLiteral("The pane is gone."));
        // Handed over after both earlier deliveries have ended, so it opens a new burst and must
        // not see their error.
        QCoro::Task<> nextBurst = model->deliverAttachmentInOrder([&]() -> QCoro::Task<> {
            model->beginAttachmentTransfer(QStringLiteral("E.txt"));
            shownAtStart = model->composer()->composerErrorText();
            co_return;
        });
        AsyncWait::wait(std::move(nextBurst));
        QCOMPARE(shownAtStart, QString());

        // Over the upload limit: refused before anything is sent.
        model->select(QStringLiteral("%1"), false);
        // Earlier uploads of this test are already recorded, so the check compares with this
        // number instead of zero.
        const int uploads = int(m_panes->uploads().size());
        // One byte past the limit, the smallest size that must be refused.
        const QString big = writeFile(QStringLiteral("big.bin"), DroppedFileRouting::uploadLimitBytes + 1);
        QVERIFY(!AsyncWait::wait(model->sendDroppedFile(QUrl::fromLocalFile(big), std::nullopt)));
        QVERIFY2(model->composer()->composerErrorText().startsWith(QStringLiteral("This file is 3")),
                 qPrintable(model->composer()->composerErrorText()));
        QCOMPARE(m_panes->uploads().size(), uploads);
        model->stop();
    }

    // Only a regular file is uploaded: a named pipe (a writer waiting behind
    // it) is not opened and a device is not read; both are refused as
    // unreadable, with nothing sent.
    void onlyRegularFilesAreUploaded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("named pipe with a writer") << TempHome::current()->path(QStringLiteral("fed-pipe.txt"));
        QTest::newRow("device") << QStringLiteral("/dev/null");
    }

    void onlyRegularFilesAreUploaded()
    {
        QFETCH(QString, path);
        std::optional<FedPipe> pipe;
        // Just the named-pipe row creates a pipe; for the device the optional stays empty and the
        // check for opening is skipped.
        if (path.endsWith(QLatin1String("fed-pipe.txt"))) {
            // With 1000 bytes on offer, a refusal cannot be explained by the pipe having nothing
            // to read.
            pipe.emplace(path, QByteArray(1000, 'p'));
            QVERIFY(pipe->isValid());
        }
        auto model = studioViewer();
        QVERIFY(!AsyncWait::wait(model->sendDroppedFile(QUrl::fromLocalFile(path), std::nullopt)));
        QCOMPARE(model->composer()->composerErrorText(),
                 model->attachments()->rejectionText(DroppedFileRejection::of(DroppedFileRejection::Kind::Unreadable)));
        // init() made a new pane peer for this row, so an empty list means this file sent nothing.
        QVERIFY(m_panes->uploads().isEmpty());
        QVERIFY(!model->composer()->isSending());
        if (pipe)
            QVERIFY(!pipe->wasOpened());
        model->stop();
    }
};

VORLIX_TEST_MAIN_GUI(ViewerRemoteTest)
#include "ViewerRemoteTest.moc"
