// Drops and pastes onto a real tmux pane of the reference daemon: the items
// are copied into the pane's uploads and their quoted paths typed into the
// pane's terminal input (attached through the daemon), where a shell uses
// them; pasted images are staged from a private folder that goes afterwards;
// a large folder asks first; a pane switched before the typing gets nothing.
#include "DropTestFiles.h"
#include "TerminalTestDaemon.h"
#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/PastedImageFolder.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminalCore/TerminalTransportClient.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/LargeFolderQuestion.h>
#include <TerminalViewer/LocalPaneUploadStager.h>
#include <TerminalViewer/TerminalFileDropHandler.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

class TerminalFileDropHandlerTest : public QObject {
    Q_OBJECT

    TerminalTestDaemon m_daemon;
    QString m_pane;
    QString m_otherPane;
    std::unique_ptr<ViewerModelWorld> m_world;
    std::unique_ptr<TerminalViewerModel> m_model;
    std::unique_ptr<ImageAttachmentController> m_images;
    std::unique_ptr<MacRealTerminalWebViewCoordinator> m_coordinator;
    std::unique_ptr<TerminalInputPath> m_input;
    std::unique_ptr<LocalPaneUploadStager> m_stager;
    std::unique_ptr<TerminalFileDropHandler> m_handler;
    QStringList m_typed;

    QString screen() const
    {
        return QString::fromUtf8(DaemonFixture::tmux(
            {QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"), QStringLiteral("-t"), m_pane}));
    }

    bool screenShows(const QRegularExpression &pattern) const
    {
        return TestWait::until([&] { return pattern.match(screen()).hasMatch(); }, 15000);
    }

    void type(const QByteArray &bytes) { m_coordinator->transport()->sendInput(bytes); }

    static QString sourceFile(const QString &name, const QByteArray &content)
    {
        return DropTestFiles::write(QStringLiteral("desk/") + name, content);
    }

    // The batch folders of a pane under the staging root.
    QStringList batches(const QString &paneId) const
    {
        return QDir(m_stager->root() + QLatin1Char('/') + LocalPaneUploadStager::paneFolderName(paneId))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    static std::unique_ptr<QMimeData> filesDrop(const QStringList &paths)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        return mime;
    }

    static QImage picture(Qt::GlobalColor colour)
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // Waits for the current transfer to end; true when it ended attached.
    bool transferAttached()
    {
        const bool ended = TestWait::until(
            [&] {
                return !m_model->attachments()->attachmentTransfer()
                       || m_model->attachments()->attachmentTransfer()->phase != AttachmentTransfer::Phase::Copying;
            },
            15000);
        if (!ended) {
            qWarning("transfer still copying");
            return false;
        }
        if (m_model->attachments()->attachmentTransfer()
            && m_model->attachments()->attachmentTransfer()->phase == AttachmentTransfer::Phase::Attached)
            return true;
        qWarning("transfer not attached: %s", qPrintable(m_model->composer()->composerErrorText()));
        return false;
    }

    // A folder whose content measures over 100 MiB (a sparse file).
    QString largeFolder() const
    {
        const QString folder = TempHome::current()->path(QStringLiteral("desk/large"));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/disk.img"));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(TerminalFileDropHandler::largeFolderBytes + 1))
            qFatal("cannot make the large folder");
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
        m_pane = m_daemon.spawnShell();
        m_otherPane = m_daemon.spawnShell();
        QVERIFY(m_pane.startsWith(QLatin1Char('%')) && m_otherPane.startsWith(QLatin1Char('%')));

        TerminalTestDaemon::AttachedInput attached = TerminalTestDaemon::attachInput(m_pane, false);
        m_coordinator = std::move(attached.coordinator);
        m_input = std::move(attached.input);
        QVERIFY(attached.ready);
        type("exec bash --norc --noprofile -i\r");
        QVERIFY2(screenShows(QRegularExpression(QStringLiteral("bash-[0-9.]+[#$]\\s*$"),
                                                QRegularExpression::MultilineOption)),
                 qPrintable(screen()));

        m_world = std::make_unique<ViewerModelWorld>();
        m_model = m_world->makeModel();
        m_model->select(m_pane, false);
        // Raw mode: the pane shows in the live terminal, which takes the paths.
        m_model->setChatModeActive(false);
        // The live terminal of the pane takes the typed paths, as the terminal column registers it.
        m_model->registerAttachmentInput(QUuid::createUuid(),
                                         {AttachmentInput::Kind::Terminal, m_pane, [this](const QString &text) {
                                              m_typed << text;
                                              return m_input->insertAttachmentPath(text);
                                          }});
        m_images = std::make_unique<ImageAttachmentController>(*m_model->client());
        m_stager = std::make_unique<LocalPaneUploadStager>(TempHome::current()->path(QStringLiteral("instance/uploads")));
        m_handler = std::make_unique<TerminalFileDropHandler>();
        m_handler->setViewerModel(m_model.get());
        m_handler->setImageController(m_images.get());
        m_handler->setStager(m_stager.get());
        m_handler->setLanguage(&m_world->language);
        QCOMPARE(m_handler->destination(), TerminalFileDropHandler::Destination::Local);
    }

    void init()
    {
        m_model->select(m_pane, false);
        m_typed.clear();
        type("\x03");
        type("clear\r");
    }

    void cleanupTestCase()
    {
        m_handler.reset();
        m_input.reset();
        if (m_coordinator)
            m_coordinator->teardown();
        m_coordinator.reset();
        if (m_model)
            m_model->stop();
    }

    // Two files dropped on the pane: both are copied in one batch and their
    // quoted paths typed, one space apart; the shell reads them by those paths.
    void droppedFilesAreTypedIntoThePane()
    {
        const QString plain = sourceFile(QStringLiteral("a.txt"), "alpha-");
        const QString quoted = sourceFile(QStringLiteral("it's b.txt"), "beta-end\n");
        type("cat ");
        QVERIFY(screenShows(QRegularExpression(QStringLiteral("cat $"), QRegularExpression::MultilineOption)));

        QVERIFY(m_handler->handleMime(*filesDrop({plain, quoted})));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->name, QStringLiteral("2 files"));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->isRemote, false);
        QVERIFY(transferAttached());

        const QStringList batch = batches(m_pane);
        QCOMPARE(batch.size(), 1);
        const QString folder = m_stager->root() + QLatin1Char('/') + LocalPaneUploadStager::paneFolderName(m_pane)
            + QLatin1Char('/') + batch.first();
        const QString first = folder + QStringLiteral("/1-a.txt");
        const QString second = folder + QStringLiteral("/2-it's b.txt");
        QCOMPARE(m_typed, QStringList{QStringLiteral("'%1' '%2'").arg(first, QString(second).replace(
                                                                               QStringLiteral("'"), QStringLiteral("'\\''")))});
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(second).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);

        type("\r");
        QVERIFY2(screenShows(QRegularExpression(QStringLiteral("^alpha-beta-end$"), QRegularExpression::MultilineOption)),
                 qPrintable(screen()));
    }

    // Pasted images for this machine: staged as image-1.png and image-2.png
    // from a private folder that is gone once they are in the uploads.
    void pastedImagesAreStagedFromAFolderThatGoes()
    {
        type("wc -c ");
        AsyncWait::wait(m_handler->stagePastedImages({picture(Qt::red), picture(Qt::blue)}));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->name, QStringLiteral("2 images"));
        QVERIFY(transferAttached());
        QVERIFY(m_handler->pasteFolders().isEmpty());
        QDirIterator left(PastedImageFolder::privateBase(), {QStringLiteral("vorlix-paste-*")}, QDir::Dirs);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
        QCOMPARE(m_typed.size(), 1);
        QVERIFY2(m_typed.first().contains(QLatin1String("/1-image-1.png' '"))
                     && m_typed.first().endsWith(QLatin1String("/2-image-2.png'")),
                 qPrintable(m_typed.first()));
        type("\r");
        QVERIFY2(screenShows(QRegularExpression(QStringLiteral("\\d+ total"))), qPrintable(screen()));

        // A paste from the clipboard: an image is taken, text is left to the terminal.
        QMimeData image;
        image.setImageData(picture(Qt::green));
        QVERIFY(m_handler->handleLocalPaste(&image));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->name, QStringLiteral("image.png"));
        QVERIFY(transferAttached());
        QMimeData words;
        words.setText(QStringLiteral("just words"));
        QVERIFY(!m_handler->handleLocalPaste(&words));
    }

    // What a drop takes: files and images; plain text is not taken and opens
    // no transfer. Image data beside a file counts in the name but stays out.
    void whatADropTakes()
    {
        const std::optional<AttachmentTransfer> before = m_model->attachments()->attachmentTransfer();
        QMimeData words;
        words.setText(QStringLiteral("echo hi"));
        QVERIFY(!m_handler->handleMime(words));
        QCOMPARE(m_model->attachments()->attachmentTransfer(), before);

        const QString file = sourceFile(QStringLiteral("c.txt"), "gamma");
        auto mixed = filesDrop({file});
        mixed->setImageData(picture(Qt::yellow));
        QVERIFY(m_handler->handleMime(*mixed));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->name, QStringLiteral("2 files"));
        QVERIFY(transferAttached());
        QCOMPARE(m_typed.size(), 1);
        QVERIFY2(m_typed.first().endsWith(QLatin1String("/1-c.txt'")), qPrintable(m_typed.first()));
    }

    // Over 100 MiB of folder content asks first: declined, the transfer goes
    // without a message and nothing is copied; with nobody to ask it fails.
    void largeFolderAsksFirst()
    {
        const QString folder = largeFolder();
        const QStringList before = batches(m_pane);
        m_model->failAttachmentTransfer(m_model->beginAttachmentTransfer(QStringLiteral("earlier")), QString());

        AsyncWait::wait(m_handler->deliver({QUrl::fromLocalFile(folder)}));
        QCOMPARE(m_model->attachments()->attachmentTransfer()->phase, AttachmentTransfer::Phase::Failed);
        QCOMPARE(m_model->composer()->composerErrorText(), QStringLiteral("Couldn't attach: No active window"));

        QStringList asked;
        auto answering = connect(m_handler.get(), &TerminalFileDropHandler::largeFolderQuestion, this,
                                 [&](LargeFolderQuestion *question) {
                                     asked << question->title() + QLatin1Char('|') + question->body();
                                     question->answer(false);
                                 });
        AsyncWait::wait(m_handler->deliver({QUrl::fromLocalFile(folder)}));
        disconnect(answering);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QLatin1String("100")) && asked.first().contains(QLatin1String("MB")),
                 qPrintable(asked.first()));
        QCOMPARE(m_model->attachments()->attachmentTransfer(), std::nullopt);
        QCOMPARE(batches(m_pane), before);
        QVERIFY(m_typed.isEmpty());
    }

    // Links inside a folder multiply a small tree: past 10,000 entries as
    // the copy would meet them, it asks first, saying how many; declined,
    // nothing is copied or typed.
    void foldersMultipliedByLinksAskFirst()
    {
        const QString folder = TempHome::current()->path(QStringLiteral("desk/linked"));
        DropTestFiles::linkedFolders(folder, 5, 10);
        const QStringList before = batches(m_pane);
        QStringList asked;
        auto answering = connect(m_handler.get(), &TerminalFileDropHandler::largeFolderQuestion, this,
                                 [&](LargeFolderQuestion *question) {
                                     asked << question->body();
                                     question->answer(false);
                                 });
        AsyncWait::wait(m_handler->deliver({QUrl::fromLocalFile(folder)}));
        disconnect(answering);
        QCOMPARE(asked.size(), 1);
        // level-1 … level-5, reached 10, 100, 1,000 and 10,000 times over.
        QVERIFY2(asked.first().contains(QLatin1String("23,456")), qPrintable(asked.first()));
        QCOMPARE(m_model->attachments()->attachmentTransfer(), std::nullopt);
        QCOMPARE(batches(m_pane), before);
        QVERIFY(m_typed.isEmpty());
    }

    // The pane is fixed when a delivery is queued: switched before its turn,
    // the copies are made but nothing is typed into the other pane.
    void paneSwitchedBeforeTypingGetsNothing()
    {
        const QString folder = largeFolder();
        const QStringList before = batches(m_pane);
        QPointer<LargeFolderQuestion> open;
        auto holding = connect(m_handler.get(), &TerminalFileDropHandler::largeFolderQuestion, this,
                               [&](LargeFolderQuestion *question) { open = question; });
        auto first = m_handler->deliver({QUrl::fromLocalFile(folder)});
        QTRY_VERIFY(open);
        const QString file = sourceFile(QStringLiteral("d.txt"), "delta");
        auto second = m_handler->deliver({QUrl::fromLocalFile(file)});
        m_model->select(m_otherPane, false);
        open->answer(false);
        AsyncWait::wait(std::move(first));
        AsyncWait::wait(std::move(second));
        disconnect(holding);

        QCOMPARE(m_model->attachments()->attachmentTransfer()->phase, AttachmentTransfer::Phase::Failed);
        QCOMPARE(m_model->composer()->composerErrorText(),
                 m_world->language.L(QStringLiteral("macos.local_upload.not_inserted_pane_changed")));
        QVERIFY(m_typed.isEmpty());
        QStringList added = batches(m_pane);
        for (const QString &old : before)
            added.removeOne(old);
        QCOMPARE(added.size(), 1);
        QVERIFY(QFileInfo::exists(m_stager->root() + QLatin1Char('/') + LocalPaneUploadStager::paneFolderName(m_pane)
                                  + QLatin1Char('/') + added.first() + QStringLiteral("/1-d.txt")));
    }
};

VORLIX_TEST_MAIN_GUI(TerminalFileDropHandlerTest)
#include "TerminalFileDropHandlerTest.moc"
