// Pastes into the live terminal of a pane of another machine, over the relay
// peer. An image becomes one transfer of the viewer ("image.png"), joins the
// pane's pending images and is uploaded to the pane through the relay; when
// the relay refuses, the transfer fails with the reason and the image stays
// pending for another try. A file takes the road of a drop: it is uploaded,
// never typed as its "file://" address.

#include "RelayMachineView.h"
#include "support/TestMain.h"

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <Platform/InMemoryUrlOpener.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/LiveTerminalSurfaceMaker.h>
#include <TerminalViewer/TerminalFileDropHandler.h>
#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {
constexpr int64_t studioId = 42;
}

class RemoteImagePasteTest : public QObject {
    Q_OBJECT

    RelayPeer m_relay;
    std::unique_ptr<RelayPanePeer> m_panes;
    std::unique_ptr<ViewerModelWorld> m_world;
    InMemoryUrlOpener m_opener;

    std::unique_ptr<LiveTerminalSurfaceMaker> maker()
    {
        MacRealTerminalSurfaceStore::Dependencies deps;
        deps.environment = TerminalAttachEnvironment::standard(&m_world->relaySettings, &m_world->defaults, &m_world->language);
        deps.urlOpener = &m_opener;
        deps.language = &m_world->language;
        return std::make_unique<LiveTerminalSurfaceMaker>(std::move(deps));
    }

    static QImage anImage()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_relay.start());
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void init()
    {
        m_relay.clearRequests();
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_world = std::make_unique<ViewerModelWorld>();
        RelayMachineView::show(*m_world, m_relay, *m_panes, studioId, QStringLiteral("Studio"),
                               QStringLiteral("studio one\n"), QStringLiteral("studio two\n"));
    }

    void cleanup()
    {
        m_world.reset();
        m_relay.clearRoutes();
        m_panes.reset();
    }

    void transferNames()
    {
        QCOMPARE(TerminalFileDropHandler::imagesTransferName(1), QStringLiteral("image.png"));
        QCOMPARE(TerminalFileDropHandler::imagesTransferName(3), QStringLiteral("3 images"));
    }

    void pastedImageIsUploadedToThePane()
    {
        auto model = m_world->makeModel();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->isRemote() && model->canSend(), 10000);
        // Raw mode, where the live terminal shows: images are sent, not kept for the composer.
        model->setChatModeActive(false);
        const QString pane = model->selectedPaneIdText();
        ImageAttachmentController images(*m_world->newClient());
        // As the Live Terminal surface does: the pending images are the pane's shown.
        images.setTarget(QString::number(studioId), pane);

        TerminalFileDropHandler attachments;
        attachments.setViewerModel(model.get());
        attachments.setImageController(&images);
        auto surfaces = maker();
        MacRealTerminalSurfaceStore::Props props;
        props.paneId = pane;
        props.daemonId = studioId;
        auto store = surfaces->make(model.get(), &attachments, props);
        QGuiApplication::clipboard()->setImage(anImage());
        QVERIFY(store->view()->input()->performPaste());
        QCOMPARE(model->attachments()->attachmentTransferItem().name(), QStringLiteral("image.png"));

        QTRY_COMPARE_WITH_TIMEOUT(m_panes->uploads().size(), 1, 10000);
        const RelayPanePeer::Upload upload = m_panes->uploads().constFirst();
        QCOMPARE(upload.path, QStringLiteral("/api/upload-image"));
        QCOMPARE(upload.paneId, pane);
        QCOMPARE(upload.daemonId, studioId);
        QCOMPARE(upload.files.size(), 1);
        QTRY_COMPARE(model->attachments()->attachmentTransferItem().phase(), AttachmentTransferItem::Phase::Attached);
        QCOMPARE(images.pendingCount(), 0);
        QVERIFY(!images.hasError());

        // The relay refuses: the transfer fails with the reason, the image stays pending.
        m_panes->setOffline(studioId, QStringLiteral("daemon unavailable"));
        QVERIFY(store->view()->input()->performPaste());
        QTRY_COMPARE_WITH_TIMEOUT(model->attachments()->attachmentTransferItem().phase(),
                                  AttachmentTransferItem::Phase::Failed, 10000);
        QVERIFY(images.hasError());
        QCOMPARE(model->composer()->composerErrorText(), images.lastErrorText());
        QCOMPARE(images.pendingCount(), 1);
        QCOMPARE(m_panes->uploads().size(), 1);
        store.reset();
        model->stop();
    }

    // A file on the clipboard (a file manager's copy) is uploaded to the pane,
    // as a drop of it would be.
    void pastedFileIsUploadedToThePane()
    {
        auto model = m_world->makeModel();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->isRemote() && model->canSend(), 10000);
        model->setChatModeActive(false);
        const QString pane = model->selectedPaneIdText();
        ImageAttachmentController images(*m_world->newClient());
        images.setTarget(QString::number(studioId), pane);
        TerminalFileDropHandler attachments;
        attachments.setViewerModel(model.get());
        attachments.setImageController(&images);
        auto surfaces = maker();
        MacRealTerminalSurfaceStore::Props props;
        props.paneId = pane;
        props.daemonId = studioId;
        auto store = surfaces->make(model.get(), &attachments, props);

        const QString path = TempHome::current()->path(QStringLiteral("notes for studio.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("remember the milk\n") > 0);
        file.close();
        auto *copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(copied);
        QVERIFY(store->view()->input()->performPaste());
        QCOMPARE(model->attachments()->attachmentTransferItem().name(), QStringLiteral("notes for studio.txt"));

        QTRY_COMPARE_WITH_TIMEOUT(m_panes->uploads().size(), 1, 10000);
        const RelayPanePeer::Upload upload = m_panes->uploads().constFirst();
        QCOMPARE(upload.path, QStringLiteral("/api/upload-file"));
        QCOMPARE(upload.paneId, pane);
        QTRY_COMPARE_WITH_TIMEOUT(model->attachments()->attachmentTransferItem().phase(),
                                  AttachmentTransferItem::Phase::Attached, 10000);
        store.reset();
        model->stop();
    }
};

VORLIX_TEST_MAIN_GUI(RemoteImagePasteTest)
#include "RemoteImagePasteTest.moc"
