// Drops for a pane of another machine, against the relay peer: one file is
// uploaded, one image is sent (or waits in the composer in chat mode), what
// cannot go is refused with its reason before anything is sent, and a
// delivery whose pane was switched before its turn sends nothing.
#include "DropTestFiles.h"
#include "RelayMachineView.h"
#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/TerminalFileDropHandler.h>
#include <TerminalViewerCore/DroppedFileRejection.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTest>

// Lets QTest carry a refusal reason in a data row: addColumn and QFETCH need the type known to the
// meta-type system. The macro has to stand outside the unnamed namespace and ahead of that use.
Q_DECLARE_METATYPE(DroppedFileRejection)

namespace {

// Keeps the caller's turn until `done` holds (at most five seconds).
QCoro::Task<> holdUntil(std::function<bool()> done)
{
    // 500 rounds of 10 ms bound the wait, so a test that stops before its flag is set does not
    // hold the delivery queue for good. Running out of rounds looks the same to the caller as
    // success. `done` is taken by value and lives in the coroutine's frame, but whatever it
    // captured by reference must outlive the task.
    for (int i = 0; i < 500 && !done(); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

} // namespace

// Only the relay peer is shared by the tests. The panes, world, model, image controller and
// handler are built anew before each test and data row, so uploads and pending images are counted
// from zero.
class TerminalFileDropRemoteTest : public QObject {
    Q_OBJECT

    static constexpr int64_t studio = 42;

    // Declared first and so destroyed last, since the panes peer is built on a reference to it.
    RelayPeer m_relay;
    std::unique_ptr<RelayPanePeer> m_panes;
    std::unique_ptr<ViewerModelWorld> m_world;
    std::unique_ptr<TerminalViewerModel> m_model;
    std::unique_ptr<ImageAttachmentController> m_images;
    std::unique_ptr<TerminalFileDropHandler> m_handler;

    static QString placed(const QString &name, const QByteArray &content)
    {
        return DropTestFiles::write(QStringLiteral("outbox/") + name, content);
    }

    static QString placedImage(const QString &name)
    {
        // Writing an empty file first yields the full path, and the PNG then replaces its content.
        const QString path = placed(name, QByteArray());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(path, "PNG"))
            qFatal("cannot save %s", qPrintable(path));
        return path;
    }

    // The transfer's end: attached, or the failure's text.
    QString outcome()
    {
        // A missing transfer counts as ended too, so the text tells the three ends apart: still
        // copying, none, or finished. Call it only once the delivery in question has opened its
        // transfer, otherwise the end of an earlier one is read. Returning text rather than a bool
        // makes a failed QCOMPARE print the reason.
        const bool ended = TestWait::until(
            [&] {
                return !m_model->attachments()->attachmentTransfer()
                       || m_model->attachments()->attachmentTransfer()->phase != AttachmentTransfer::Phase::Copying;
            },
            15000);
        if (!ended)
            return QStringLiteral("(still copying)");
        if (!m_model->attachments()->attachmentTransfer())
            return QStringLiteral("(none)");
        return m_model->attachments()->attachmentTransfer()->phase == AttachmentTransfer::Phase::Attached
            ? QStringLiteral("attached")
            : m_model->composer()->composerErrorText();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_relay.start()); }

    void init()
    {
        m_relay.clearRequests();
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_world = std::make_unique<ViewerModelWorld>();
        RelayMachineView::show(*m_world, m_relay, *m_panes, studio, QStringLiteral("Studio"), QStringLiteral("one\n"),
                               QStringLiteral("two\n"));

        m_model = m_world->makeModel();
        m_model->start();
        // The destination check below and the tests need a model that already shows the remote
        // pane and can send, so setup stops here when the relay connection is not up within ten
        // seconds.
        QVERIFY(TestWait::until([&] { return m_model->isRemote() && m_model->canSend(); }, 10000));
        QCOMPARE(m_model->selectedPaneId(), std::optional(QStringLiteral("%1")));
        // Every test starts with chat mode off. Those that want an image to wait in the composer
        // switch it on themselves.
        m_model->setChatModeActive(false);
        // The controller is tied to this model's client by reference, so a new model needs a new
        // controller.
        m_images = std::make_unique<ImageAttachmentController>(*m_model->client());
        m_handler = std::make_unique<TerminalFileDropHandler>();
        m_handler->setViewerModel(m_model.get());
        m_handler->setImageController(m_images.get());
        m_handler->setLanguage(&m_world->language);
        QCOMPARE(m_handler->destination(), TerminalFileDropHandler::Destination::Remote);
    }

    void cleanup()
    {
        // The handler goes first because it was given plain pointers to the model and the image
        // controller, then the controller, which refers to the model's client. The model is
        // stopped before it is destroyed, and the world that made it goes after it.
        m_handler.reset();
        m_images.reset();
        if (m_model)
            m_model->stop();
        m_model.reset();
        m_world.reset();
        m_relay.clearRoutes();
        m_panes.reset();
    }

    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<DroppedFileRejection>("reason");
        using Kind = DroppedFileRejection::Kind;
        QTest::newRow("two files") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}
                                   << DroppedFileRejection::of(Kind::MultipleFiles);
        QTest::newRow("a folder") << QStringList{QStringLiteral("folder")} << DroppedFileRejection::of(Kind::Folder);
        QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.com/a.txt")}
                                       << DroppedFileRejection::of(Kind::NotLocalFile);
        // The size in the expected reason must equal the size of big.bin written below, as the
        // refusal text is built from it. 3145729 is 3 × 1,048,576 + 1.
        QTest::newRow("over the limit") << QStringList{QStringLiteral("big.bin")}
                                        << DroppedFileRejection::tooLarge(3145729);
    }

    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QStringList, items);
        QFETCH(DroppedFileRejection, reason);
        placed(QStringLiteral("a.txt"), "a");
        placed(QStringLiteral("b.txt"), "b");
        placed(QStringLiteral("big.bin"), QByteArray(3145729, 'x'));
        QDir().mkpath(TempHome::current()->path(QStringLiteral("outbox/folder")));
        QList<QUrl> urls;
        // An item with "://" in it stays a URL as written; the others become local files in the
        // outbox folder, so "a.txt" names the file placed above.
        for (const QString &item : items)
            urls.append(item.contains(QLatin1String("://"))
                            ? QUrl(item)
                            : QUrl::fromLocalFile(TempHome::current()->path(QStringLiteral("outbox/") + item)));
        AsyncWait::wait(m_handler->deliver(urls));
        // The expected text comes from the model's own wording of the reason, so the row checks
        // which refusal was chosen and does not depend on its translation.
        QCOMPARE(outcome(), m_model->attachments()->rejectionText(reason));
        QVERIFY(m_panes->uploads().isEmpty());
    }

    // One file is uploaded to the selected pane; one image is sent, or waits
    // in the composer while chat mode is on.
    void fileAndImageGoThroughTheRelay()
    {
        const QString notes = placed(QStringLiteral("notes.txt"), "remember");
        auto drop = std::make_unique<QMimeData>();
        drop->setUrls({QUrl::fromLocalFile(notes)});
        // handleMime only reports that the drop was taken. The transfer is already open when it
        // returns, which the next line relies on, and outcome() then waits for its end.
        QVERIFY(m_handler->handleMime(*drop));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->isRemote, true);
        QCOMPARE(outcome(), QStringLiteral("attached"));
        QCOMPARE(m_panes->uploads().size(), 1);
        QCOMPARE(m_panes->uploads().first().path, QStringLiteral("/api/upload-file"));
        QCOMPARE(m_panes->uploads().first().paneId, QStringLiteral("%1"));

        const QString shot = placedImage(QStringLiteral("shot.png"));
        m_model->setChatModeActive(true);
        AsyncWait::wait(m_handler->deliver({QUrl::fromLocalFile(shot)}));
        QCOMPARE(outcome(), QStringLiteral("attached"));
        QCOMPARE(m_images->pendingCount(), 1);
        // Still the one upload of notes.txt: the image counts as attached although it has only
        // joined the pending ones.
        QCOMPARE(m_panes->uploads().size(), 1);

        // Chat mode off: sent with the image that was already pending.
        m_model->setChatModeActive(false);
        // The same picture is delivered again: one pending plus one new makes two files in a
        // single request, so the uploads go from 1 to 2 and the last one holds 2 files.
        AsyncWait::wait(m_handler->deliver({QUrl::fromLocalFile(shot)}));
        QCOMPARE(outcome(), QStringLiteral("attached"));
        // Polled, so the pending images need not be gone at the very moment the transfer ends.
        QTRY_COMPARE(m_images->pendingCount(), 0);
        QCOMPARE(m_panes->uploads().size(), 2);
        QCOMPARE(m_panes->uploads().last().path, QStringLiteral("/api/upload-image"));
        QCOMPARE(m_panes->uploads().last().files.size(), 2);
    }

    // Queued for %1, switched to %2 before their turn: nothing is sent to %2,
    // and no image joins %2's pending images.
    void paneSwitchedBeforeTheTurnSendsNothing()
    {
        const QString shot = placedImage(QStringLiteral("late.png"));
        const QString notes = placed(QStringLiteral("late.txt"), "late");
        m_model->setChatModeActive(true);
        // A delivery ahead of them holds the queue until the switch, so both wait for their turn.
        bool switched = false;
        // The queue is given a function that makes the task. Both lambdas refer to the local flag,
        // which is sound because all three tasks are awaited before this function returns.
        auto ahead = m_model->deliverAttachmentInOrder([&switched] { return holdUntil([&switched] { return switched; }); });
        auto image = m_handler->deliver({QUrl::fromLocalFile(shot)});
        auto file = m_handler->deliver({QUrl::fromLocalFile(notes)});
        // The switch has to come after both deliveries are queued, so that they belong to %1, and
        // before the flag is set, so that their turn comes with %2 selected.
        m_model->select(QStringLiteral("%2"), false);
        switched = true;
        AsyncWait::wait(std::move(ahead));
        AsyncWait::wait(std::move(image));
        AsyncWait::wait(std::move(file));
        // The file was queued last, so this is the end of its transfer; the image is covered by
        // the pending counts that follow.
        QCOMPARE(outcome(), m_world->language.L(QStringLiteral("macos.terminal_drop.error.pane_changed")));
        QCOMPARE(m_images->pendingCount(), 0);
        // The count above was taken with %2 selected. Aiming the controller at %1 shows that the
        // image was not kept for its first pane either.
        m_images->setTarget(QString::number(studio), QStringLiteral("%1"));
        QCOMPARE(m_images->pendingCount(), 0);
        QVERIFY(m_panes->uploads().isEmpty());
    }
};

VORLIX_TEST_MAIN_GUI(TerminalFileDropRemoteTest)
#include "TerminalFileDropRemoteTest.moc"
