// Attachments in the app's own composition, as a user hands them to the Live
// Terminal. For a pane of this machine (the reference daemon's tmux), files
// and an image pasted into the live terminal are copied into the pane's uploads
// and their quoted paths typed into the pane, where they outlast the app's
// private paste folder. For a pane of another machine (the relay peer), a
// named pipe dropped on the terminal is refused without being opened, and
// two images dropped in quick succession, their sends overlapping, each go
// exactly once.

#include "account/AccountTestSupport.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/FedPipe.h"
#include "support/TestWait.h"

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/MacRealTerminalWebView.h>
#include <LiveTerminal/PastedImageFolder.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <ControlPlaneCore/PaneEntry.h>
#include <Panes/PaneListStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TerminalViewer/LocalPaneUploadStager.h>
#include <TerminalViewerCore/DroppedFileRejection.h>
#include <relay/RelayPanePeer.h>

#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int64_t studioId = 42;

QString written(const QString &relative, const QByteArray &content)
{
    const QString path = TempHome::current()->path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString picture(const QString &relative, Qt::GlobalColor colour)
{
    const QString path = TempHome::current()->path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qFatal("cannot save %s", qPrintable(path));
    return path;
}

} // namespace

class LiveTerminalAttachmentsAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    TerminalViewerModel &model() { return m_app->context().liveTerminalModel; }

    QString screen(const QString &pane)
    {
        return AppFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"),
                                 QStringLiteral("-t"), pane});
    }

    // The live terminal the column shows, once it takes input.
    TerminalInputPath *attachedTerminal()
    {
        TerminalInputPath *input = nullptr;
        const bool attached = TestWait::until(
            [&] {
                QQuickItem *surface = m_app->item(QStringLiteral("liveTerminal"));
                auto *store = surface ? surface->property("store").value<MacRealTerminalSurfaceStore *>() : nullptr;
                input = store && store->view() ? store->view()->input() : nullptr;
                return input && input->attached() && input->hasTransport();
            },
            20000);
        return attached ? input : nullptr;
    }

    // Shows the Live Terminal on a shell pane of this machine; its id.
    QString showLocalShell()
    {
        const QString pane = m_app->newShellSession(QStringLiteral("desk"));
        if (pane.isEmpty() || !m_app->showMainWindow())
            return {};
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        if (!TestWait::until([&] { return model().selectedPaneIdText() == pane; }, 15000))
            return {};
        return pane;
    }

    // Pastes `mime` from the clipboard into the live terminal, as Ctrl+Shift+V does.
    static bool paste(TerminalInputPath *terminal, QMimeData *mime)
    {
        QGuiApplication::clipboard()->setMimeData(mime);
        return terminal->pasteFrom(QClipboard::Clipboard);
    }

    // Drops `urls` on the terminal area as a drag from a file manager does.
    bool dropOnTerminal(const QList<QUrl> &urls)
    {
        QQuickItem *area = m_app->item(QStringLiteral("terminalDropArea"));
        if (!area)
            return false;
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_app->window(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_app->window(), &drop);
        return drop.isAccepted();
    }

    // The current transfer's end: "attached", or the failure's text.
    QString transferOutcome()
    {
        AttachmentTransfers *transfers = model().attachments();
        const bool ended = TestWait::until(
            [&] {
                return transfers->attachmentTransfer()
                    && transfers->attachmentTransfer()->phase != AttachmentTransfer::Phase::Copying;
            },
            15000);
        if (!transfers->attachmentTransfer())
            return QStringLiteral("(none)");
        if (!ended)
            return QStringLiteral("(still copying)");
        return transfers->attachmentTransfer()->phase == AttachmentTransfer::Phase::Attached
            ? QStringLiteral("attached")
            : model().composer()->composerErrorText();
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }

    void cleanup() { m_app.reset(); }

    // Files copied in a file manager and pasted: staged, and typed as quoted
    // paths (never as file:// lines) that the shell reads.
    void pastedFilesAreStagedAndTypedQuoted()
    {
        const QString pane = showLocalShell();
        QVERIFY2(!pane.isEmpty(), qPrintable(m_app->report()));
        TerminalInputPath *terminal = attachedTerminal();
        QVERIFY(terminal);
        const QString plain = written(QStringLiteral("desk/a.txt"), "alpha-");
        const QString quoted = written(QStringLiteral("desk/it's b.txt"), "beta-end\n");

        auto *copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(plain), QUrl::fromLocalFile(quoted)});
        QVERIFY(paste(terminal, copied));
        QCOMPARE(transferOutcome(), QStringLiteral("attached"));

        const QString uploads = QDir(LocalPaneUploadStager::live().root()).filePath(
            LocalPaneUploadStager::paneFolderName(pane));
        const QRegularExpression typed(QStringLiteral("'%1/[0-9]+-[0-9A-F-]{36}/1-a\\.txt' '%1/[0-9]+-[0-9A-F-]{36}/2-it'\\\\''s b\\.txt'")
                                           .arg(QRegularExpression::escape(uploads)));
        QVERIFY2(TestWait::until([&] { return typed.match(screen(pane)).hasMatch(); }, 30000), qPrintable(screen(pane)));
        QVERIFY2(!screen(pane).contains(QLatin1String("file://")), qPrintable(screen(pane)));
        AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("C-a"),
                          QStringLiteral("cat "), QStringLiteral("Enter")});
        QVERIFY2(TestWait::until([&] { return screen(pane).contains(QLatin1String("alpha-beta-end")); }, 30000),
                 qPrintable(screen(pane)));
    }

    // An image pasted for this machine is a staged copy in the pane's
    // uploads: its typed path outlives the app's private paste folder.
    void pastedImageIsStagedInTheUploads()
    {
        const QString pane = showLocalShell();
        QVERIFY2(!pane.isEmpty(), qPrintable(m_app->report()));
        TerminalInputPath *terminal = attachedTerminal();
        QVERIFY(terminal);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        auto *copied = new QMimeData;
        copied->setImageData(image);
        QVERIFY(paste(terminal, copied));
        QCOMPARE(transferOutcome(), QStringLiteral("attached"));

        const QRegularExpression typed(QStringLiteral("'(%1/[^']+/1-image-1\\.png)'")
                                           .arg(QRegularExpression::escape(LocalPaneUploadStager::live().root())));
        QRegularExpressionMatch match;
        QVERIFY2(TestWait::until([&] { return (match = typed.match(screen(pane))).hasMatch(); }, 30000),
                 qPrintable(screen(pane)));
        // What the app removes when it quits.
        PastedImageFolder::shared().removeAll();
        QCOMPARE(QImage(match.captured(1)).size(), QSize(40, 20));
    }

    void dropsOnAnotherMachinesPane()
    {
        RelayPanePeer panes(m_app->relay());
        RelayAuthTokenStore::save(AccountTestSupport::tokenFor(7));
        panes.setBearerToken(RelayAuthTokenStore::read()->toUtf8());
        PaneEntry pane;
        pane.paneId = QStringLiteral("%1");
        pane.label = QStringLiteral("work:0.0");
        pane.sessionName = QStringLiteral("work");
        pane.windowId = QStringLiteral("@1");
        pane.windowName = QStringLiteral("main");
        pane.zav = QStringLiteral("claude");
        pane.agentKind = QStringLiteral("claude");
        panes.setRoster(studioId, nlohmann::json::array({pane.toJson()}));
        panes.setContent(studioId, QStringLiteral("%1"), QStringLiteral("studio\n"));
        // Image sends are slow: two quick drops overlap. Each reply counts the images it got.
        int imagesSent = 0;
        m_app->relay().on("POST", "/api/upload-image", [&](const RelayPeerRequest &request) {
            imagesSent += int(request.body.count("name=\"image\""));
            return RelayPeerReply::json(200, {{"ok", true}, {"paths", nlohmann::json::array()}}).afterMs(400);
        });
        m_app->context().accountSession.refresh();
        m_app->context().activeMachine.selectRemote(studioId, QStringLiteral("Studio"));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        QTRY_VERIFY_WITH_TIMEOUT(model().isRemote() && model().selectedPaneIdText() == QStringLiteral("%1"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->item(QStringLiteral("terminalDropArea")), 10000);

        // A named pipe, a writer waiting behind it: refused as unreadable, never opened.
        FedPipe pipe(TempHome::current()->path(QStringLiteral("outbox-pipe.txt")), QByteArray(100000, 'p'));
        QVERIFY(pipe.isValid());
        QVERIFY(dropOnTerminal({QUrl::fromLocalFile(pipe.path())}));
        QCOMPARE(transferOutcome(), model().attachments()->rejectionText(
                                        DroppedFileRejection::of(DroppedFileRejection::Kind::Unreadable)));
        QVERIFY(!pipe.wasOpened());
        QVERIFY(panes.uploads().isEmpty());

        // Two images dropped one right after the other: two images go, not three.
        QVERIFY(dropOnTerminal({QUrl::fromLocalFile(picture(QStringLiteral("outbox/one.png"), Qt::red))}));
        QVERIFY(dropOnTerminal({QUrl::fromLocalFile(picture(QStringLiteral("outbox/two.png"), Qt::blue))}));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->relay().count("POST", "/api/upload-image"), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->context().liveTerminalImages.pendingCount(), 0, 5000);
        QCOMPARE(imagesSent, 2);
    }
};

VORLIX_TEST_MAIN_APP(LiveTerminalAttachmentsAppTest)
#include "LiveTerminalAttachmentsAppTest.moc"
