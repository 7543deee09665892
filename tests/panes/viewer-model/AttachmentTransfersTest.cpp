// Attachment transfers alone, with no pane source behind them: only the
// newest transfer's reports count; an attached record goes soon after; a
// failure shows on the composer's error line and at the start of every later
// delivery of its burst, never of the next burst; deliveries run in the order
// handed over; a file for a pane of this machine, for no pane or unreadable is
// refused with its reason; paths go to an input of the selected pane, of the
// kind chat mode asks for.

#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"

#include <Panes/AttachmentTransfers.h>
#include <Panes/ComposerSender.h>
#include <Panes/PaneAutoFit.h>
#include <Panes/PaneContentStore.h>
#include <Panes/PaneListStore.h>
#include <Panes/PaneMachineTarget.h>
#include <Panes/PaneRosterFeed.h>
#include <Panes/PaneSelection.h>
#include <TerminalViewerCore/DroppedFileRejection.h>

#include <QCoroTimer>
#include <QTest>

namespace {

// What the transfers work with; this machine's daemon is never there.
struct TransfersWorld {
    // Members are built from top to bottom and destroyed in reverse, and later ones are handed
    // earlier ones, so the order here must be kept. The world comes first because its settings are
    // used throughout.
    ViewerModelWorld world;
    std::shared_ptr<ControlPlaneClient> client = std::make_shared<ControlPlaneClient>(
        TempHome::current()->path(QStringLiteral("no-daemon.sock")), std::nullopt,
        ControlPlaneClient::kStandardRequestTimeout);
    PaneSelection selection{world.defaults};
    PaneMachineTarget machine{world.relaySettings, nullptr, [] { return std::optional<QString>(); }};
    PaneRosterFeed feed{client, {[] { return false; }, [] { return std::optional<int64_t>(); }, [] { return false; }},
                        machine.sourceReader()};
    PaneListStore paneList;
    PaneContentStore content{std::make_shared<ScriptedPaneSource>(), 500};
    // Captures this to read the selection, so a TransfersWorld must not be copied or moved once
    // built.
    PaneAutoFit autoFit{{client, [] { return false; }, [this] { return selection.paneId(); }, [] { return false; }}};
    ComposerSender composer{{client, selection, machine, feed, paneList, content, world.language,
                             PendingComposerStorage(world.defaults, QStringLiteral("transfers-test")), *world.typedLines}};
    // Last, as it works with the composer, selection, machine, auto-fit and content above, and so
    // it is also the first to go.
    AttachmentTransfers transfers{{composer, selection, machine, autoFit, content, world.language}};
};

} // namespace

// The transfers are checked through what they leave behind: the attachment record, the upload
// progress, the composer's error line and the text that registered inputs receive. A fresh
// TransfersWorld per test keeps these apart.
class AttachmentTransfersTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheNewestTransferCounts()
    {
        TransfersWorld w;
        const QUuid older = w.transfers.beginAttachmentTransfer(QStringLiteral("old.png"));
        // Takes over the single visible record. The older id stays usable in calls, but reports
        // made with it no longer reach the record.
        const QUuid newer = w.transfers.beginAttachmentTransfer(QStringLiteral("new.png"));
        QVERIFY(!w.transfers.attachmentTransfer()->isRemote);
        w.transfers.updateLocalUploadProgress(0.5, older);
        // The two values differ before the first report: the upload progress starts at 0.0, while
        // the record's fraction is empty. The older transfer's 0.5 has moved neither.
        QCOMPARE(w.transfers.localUploadProgress(), std::optional(0.0));
        QCOMPARE(w.transfers.attachmentTransfer()->fraction, std::nullopt);
        w.transfers.updateLocalUploadProgress(0.3, newer);
        QCOMPARE(w.transfers.attachmentTransfer()->fraction, std::optional(0.3));

        // An old failure is told, but the newer record stays as it is.
        w.transfers.failAttachmentTransfer(older, QStringLiteral("old failed"));
        QCOMPARE(w.composer.composerErrorText(), QStringLiteral("old failed"));
        QCOMPARE(w.transfers.attachmentTransfer()->phase, AttachmentTransfer::Phase::Copying);
        // Cancelling by the older id must not remove the newer record.
        w.transfers.cancelAttachmentTransfer(older);
        QCOMPARE(w.transfers.attachmentTransfer()->name, QStringLiteral("new.png"));

        w.transfers.endLocalUpload(newer);
        QCOMPARE(w.transfers.attachmentTransfer()->phase, AttachmentTransfer::Phase::Attached);
        // Ending sets the fraction to 1.0 even though the last report said 0.3, and the upload
        // progress is emptied at once. The record itself stays a little longer.
        QCOMPARE(w.transfers.attachmentTransfer()->fraction, std::optional(1.0));
        QCOMPARE(w.transfers.localUploadProgress(), std::nullopt);
        // Spins the event loop until the attached record has removed itself, and passes as soon as
        // it has.
        QTRY_VERIFY_WITH_TIMEOUT(!w.transfers.attachmentTransfer(), 3000);
    }

    void deliveriesInOrderAndBurstFailures()
    {
        TransfersWorld w;
        QStringList finished;
        const auto delivery = [&](QString name, int ms, bool fails) -> AttachmentTransfers::Delivery {
            // The coroutine still reads its captures after the wait, so the Delivery has to be
            // kept alive until its task is done.
            return [&w, &finished, name, ms, fails]() -> QCoro::Task<> {
                const QUuid id = w.transfers.beginAttachmentTransfer(name);
                // Noted at the start of a delivery, despite the list's name, together with the
                // error line as it stands then. An entry "B@A failed" means that B began with A's
                // failure showing.
                finished << name + QLatin1Char('@') + w.composer.composerErrorText();
                co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
                if (fails)
                    w.transfers.failAttachmentTransfer(id, name + QStringLiteral(" failed"));
                else
                    w.transfers.endLocalUpload(id);
            };
        };
        // All three are handed over before any is waited for, which makes them one burst. A takes
        // 200 ms and the others none, so without the queue B and C would be noted before A had
        // failed.
        QCoro::Task<> a = w.transfers.deliverAttachmentInOrder(delivery(QStringLiteral("A"), 200, true));
        QCoro::Task<> b = w.transfers.deliverAttachmentInOrder(delivery(QStringLiteral("B"), 0, false));
        QCoro::Task<> c = w.transfers.deliverAttachmentInOrder(delivery(QStringLiteral("C"), 0, false));
        // Waiting for the last one first is deliberate: when C is done, A and B must be done too.
        AsyncWait::wait(std::move(c));
        AsyncWait::wait(std::move(a));
        AsyncWait::wait(std::move(b));
        QCOMPARE(finished,
                 (QStringList{QStringLiteral("A@"), QStringLiteral("B@A failed"), QStringLiteral("C@A failed")}));

        // Handed over after the burst has drained, so this starts a new one and A's failure is no
        // longer shown.
        AsyncWait::wait(w.transfers.deliverAttachmentInOrder(delivery(QStringLiteral("D"), 0, false)));
        QCOMPARE(finished.last(), QStringLiteral("D@"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("pane");  // "" none
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("error");
        QTest::newRow("no pane") << QString() << true << QStringLiteral("Select a pane first.");
        // An empty error column skips the check of the literal wording; the text is still compared
        // with the one for the expected kind.
        QTest::newRow("unreadable") << QStringLiteral("%1") << false << QString();
        QTest::newRow("pane of this machine") << QStringLiteral("%1") << true << QString();
    }

    void refusedFiles()
    {
        QFETCH(QString, pane);
        QFETCH(bool, readable);
        QFETCH(QString, error);
        TransfersWorld w;
        const QString path = TempHome::current()->path(QStringLiteral("dropped.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("text");
        file.close();
        if (!pane.isEmpty())
            w.selection.setPaneId(pane);
        // The file is written under the plain name, so the name with the suffix does not exist and
        // cannot be read.
        const QUrl url = QUrl::fromLocalFile(readable ? path : path + QStringLiteral(".missing"));
        // A missing pane is looked at first, then readability. A readable file for a pane of this
        // machine is left with DeliveryFailed.
        const auto expected = DroppedFileRejection::of(pane.isEmpty() ? DroppedFileRejection::Kind::NoPaneSelected
                                                       : !readable    ? DroppedFileRejection::Kind::Unreadable
                                                                      : DroppedFileRejection::Kind::DeliveryFailed);
        QList<bool> sending;
        connect(&w.composer, &ComposerSender::isSendingChanged, this, [&] { sending << w.composer.isSending(); });
        QVERIFY(!AsyncWait::wait(w.transfers.sendDroppedFile(url, std::nullopt)));
        QCOMPARE(w.composer.composerErrorText(), w.transfers.rejectionText(expected));
        if (!error.isEmpty())
            QCOMPARE(w.composer.composerErrorText(), error);
        // A refusal comes before any sending begins, so the composer never flickers into its
        // sending state.
        QVERIFY(sending.isEmpty());
    }

    void pathsGoToAnInputOfTheSelectedPane()
    {
        TransfersWorld w;
        w.selection.setPaneId(QStringLiteral("%1"));
        QStringList composer;
        QStringList terminal;
        // No pane is named, so this input serves whichever pane is selected.
        w.transfers.registerAttachmentInput(QUuid::createUuid(), {AttachmentInput::Kind::Terminal, std::nullopt,
                                                                 [&](const QString &text) {
                                                                     terminal << text;
                                                                     return true;
                                                                 }});
        // The pane is checked before the inputs: no composer input exists yet either, but the
        // answer is PaneChanged and not InputUnavailable.
        QCOMPARE(w.transfers.insertAttachmentPaths(QStringLiteral("'/a.png'"), QStringLiteral("%9")),
                 std::optional(AttachmentTransfers::InsertFailure::PaneChanged));
        // The pane is right now, but chat mode is on and asks for a composer input, and the
        // terminal one is not used in its place.
        QCOMPARE(w.transfers.insertAttachmentPaths(QStringLiteral("'/a.png'"), QStringLiteral("%1")),
                 std::optional(AttachmentTransfers::InsertFailure::InputUnavailable));
        const QUuid composerInput = QUuid::createUuid();
        // Bound to another pane and ready to accept. If it were picked, the insert would succeed
        // while the composer list stayed empty, which the comparison below would catch.
        w.transfers.registerAttachmentInput(QUuid::createUuid(), {AttachmentInput::Kind::Composer, QStringLiteral("%9"),
                                                                 [](const QString &) { return true; }});
        w.transfers.registerAttachmentInput(composerInput, {AttachmentInput::Kind::Composer, std::nullopt,
                                                            [&](const QString &text) {
                                                                composer << text;
                                                                return true;
                                                            }});
        // An empty result means that the paths were inserted.
        QCOMPARE(w.transfers.insertAttachmentPaths(QStringLiteral("'/a.png'"), QStringLiteral("%1")), std::nullopt);
        // Leaving chat mode turns the choice to the terminal input, though both composer inputs
        // are still registered.
        w.autoFit.setChatModeActive(false);
        QCOMPARE(w.transfers.insertAttachmentPaths(QStringLiteral("'/b.png'"), QStringLiteral("%1")), std::nullopt);
        QCOMPARE(composer, QStringList{QStringLiteral("'/a.png'")});
        QCOMPARE(terminal, QStringList{QStringLiteral("'/b.png'")});
        w.autoFit.setChatModeActive(true);
        w.transfers.unregisterAttachmentInput(composerInput);
        // What is left is a composer input for %9 and a terminal input. Neither fits %1 in chat
        // mode, so the insert fails and nothing is delivered elsewhere.
        QCOMPARE(w.transfers.insertAttachmentPaths(QStringLiteral("'/c.png'"), QStringLiteral("%1")),
                 std::optional(AttachmentTransfers::InsertFailure::InputUnavailable));
    }
};

VORLIX_TEST_MAIN_GUI(AttachmentTransfersTest)
#include "AttachmentTransfersTest.moc"
