// What one delivery for a pane of another machine holds, tested against real
// files: the first failing test decides, a folder named like an image is a
// folder, an image is told by its type; and where a drop would go.
#include "DropTestFiles.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <TerminalViewerCore/DroppedFileRouting.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using Content = DroppedFileRouting::Content;
using RejectionKind = DroppedFileRejection::Kind;

// Registers Content with Qt's meta-type system, so the "expected" column can hold it as a value
// and QFETCH can take it back out with its own type.
Q_DECLARE_METATYPE(Content)

class DroppedFileRoutingTest : public QObject {
    Q_OBJECT

    QString m_dir;

    // The "dropped/" prefix has to stay the same folder that initTestCase stores in m_dir: files
    // are written through this helper but looked up under m_dir.
    static QString placed(const QString &name, const QByteArray &content)
    {
        return DropTestFiles::write(QStringLiteral("dropped/") + name, content);
    }

    // Encodes a real 4x4 PNG in memory, so the same bytes can be saved under a name with and
    // without an extension; only the content then says that both are images.
    static QByteArray pngBytes()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    // Runs once before the data functions, which build their paths from m_dir and make a folder
    // and a pipe inside it, so the directory has to exist by then.
    void initTestCase()
    {
        m_dir = TempHome::current()->path(QStringLiteral("dropped"));
        QVERIFY(QDir().mkpath(m_dir));
    }

    // Creates the files the rows speak about as well as the rows themselves. "gone.png" is
    // deliberately absent from the files made here, which is what its row tests.
    void classify_data()
    {
        QTest::addColumn<QStringList>("items");  // file names under the folder, or URLs with a scheme
        QTest::addColumn<Content>("expected");
        // Builds the URL exactly as classify() does for a plain name, so the URL inside the
        // expected Content equals the one passed in.
        const auto file = [this](const QString &name) { return QUrl::fromLocalFile(m_dir + QLatin1Char('/') + name); };
        const auto rejected = [](RejectionKind kind) { return Content::rejected(DroppedFileRejection::of(kind)); };

        placed(QStringLiteral("shot.png"), pngBytes());
        placed(QStringLiteral("shot-without-extension"), pngBytes());
        placed(QStringLiteral("notes.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        placed(QStringLiteral("README"), "plain words\n");
        QDir(m_dir).mkpath(QStringLiteral("album.png"));
        // mkfifo takes the path as native bytes, hence encodeName. EEXIST is accepted because a
        // pipe already at that path serves the rows just as well.
        const QByteArray pipe = QFile::encodeName(m_dir + QStringLiteral("/pipe.png"));
        if (::mkfifo(pipe.constData(), 0600) != 0 && errno != EEXIST)
            qFatal("cannot make the named pipe");
        // The link's own name ends in .txt while its target is a pipe, so the row using it passes
        // only if the link is followed before the kind of file is judged.
        QFile::link(m_dir + QStringLiteral("/pipe.png"), m_dir + QStringLiteral("/link-to-pipe.txt"));

        // No URL at all expects the same rejection as two URLs: one delivery has to hold exactly
        // one.
        QTest::newRow("nothing") << QStringList{} << rejected(RejectionKind::MultipleFiles);
        QTest::newRow("two readable files") << QStringList{QStringLiteral("shot.png"), QStringLiteral("README")}
                                            << rejected(RejectionKind::MultipleFiles);
        QTest::newRow("web address") << QStringList{QStringLiteral("https://example.com/shot.png")}
                                     << rejected(RejectionKind::NotLocalFile);
        QTest::newRow("deleted file") << QStringList{QStringLiteral("gone.png")} << rejected(RejectionKind::FileGone);
        QTest::newRow("folder named like an image") << QStringList{QStringLiteral("album.png")}
                                                    << rejected(RejectionKind::Folder);
        // Never read as files: a pipe holds the reader, a device may never end.
        QTest::newRow("named pipe") << QStringList{QStringLiteral("pipe.png")} << rejected(RejectionKind::Unreadable);
        QTest::newRow("link to a named pipe") << QStringList{QStringLiteral("link-to-pipe.txt")}
                                              << rejected(RejectionKind::Unreadable);
        // Written as a full URL because it lies outside m_dir; the "://" makes classify() parse it
        // instead of putting the folder in front. It is still a local file URL, so it gets past
        // the NotLocalFile test and is refused for what it is.
        QTest::newRow("device") << QStringList{QStringLiteral("file:///dev/urandom")} << rejected(RejectionKind::Unreadable);
        QTest::newRow("png") << QStringList{QStringLiteral("shot.png")} << Content::image(file(QStringLiteral("shot.png")));
        QTest::newRow("png without extension") << QStringList{QStringLiteral("shot-without-extension")}
                                               << Content::image(file(QStringLiteral("shot-without-extension")));
        QTest::newRow("pdf") << QStringList{QStringLiteral("notes.pdf")} << Content::file(file(QStringLiteral("notes.pdf")));
        QTest::newRow("text without extension") << QStringList{QStringLiteral("README")}
                                                << Content::file(file(QStringLiteral("README")));
    }

    void classify()
    {
        QFETCH(QStringList, items);
        QFETCH(Content, expected);
        QList<QUrl> urls;
        for (const QString &item : items)
            urls.append(item.contains(QLatin1String("://")) ? QUrl(item)
                                                            : QUrl::fromLocalFile(m_dir + QLatin1Char('/') + item));
        QCOMPARE(DroppedFileRouting::classify(urls), expected);
    }

    // Readability comes after the folder test and before the type.
    void unreadableImage()
    {
        // Permission bits do not stop root from reading, so the file below would count as readable
        // and the comparison would fail.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = placed(QStringLiteral("locked.png"), pngBytes());
        // Leaves the owner write permission only. The bytes are still a valid PNG, so the answer
        // Unreadable shows that the image type did not decide first.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QCOMPARE(DroppedFileRouting::classify({QUrl::fromLocalFile(path)}),
                 Content::rejected(DroppedFileRejection::of(RejectionKind::Unreadable)));
    }

    // A file of exactly the limit goes; one byte more is refused with both sizes.
    void uploadLimit()
    {
        // The literal is 3 * 1024 * 1024. Spelling it out makes a change of the constant fail
        // here, where the rest of the test would simply follow the new value.
        const qint64 limit = DroppedFileRouting::uploadLimitBytes;
        QCOMPARE(limit, qint64(3145728));
        const QString atLimit = placed(QStringLiteral("at-limit.bin"), QByteArray(limit, 'a'));
        const QString over = placed(QStringLiteral("over.bin"), QByteArray(limit + 1, 'a'));
        QCOMPARE(DroppedFileRouting::uploadSizeRejection(QUrl::fromLocalFile(atLimit)), std::nullopt);
        const auto refused = DroppedFileRouting::uploadSizeRejection(QUrl::fromLocalFile(over));
        QCOMPARE(refused, std::optional(DroppedFileRejection::tooLarge(limit + 1)));
        // Guards the comparison above: if equality looked only at the kind of rejection, a wrong
        // size would pass there unnoticed.
        QVERIFY(refused != std::optional(DroppedFileRejection::tooLarge(limit + 2)));
        // A fixed locale keeps the size texts independent of the machine's settings. The count is
        // checked next because QCOMPARE leaves the function on a mismatch, which keeps sizes[0]
        // and sizes[1] in range.
        const QStringList sizes = refused->arguments(QLocale(QLocale::English));
        QCOMPARE(sizes.size(), 2);
        QVERIFY2(sizes[0].endsWith(QLatin1String("MB")) && sizes[1].endsWith(QLatin1String("MB")),
                 qPrintable(sizes.join(QLatin1String(" / "))));
    }

    // The four rows are all combinations of the two flags: both unset is local, both set is
    // remote, and either one alone leaves no usable destination. The enum travels as int, so it
    // needs no meta-type registration.
    void destination_data()
    {
        QTest::addColumn<bool>("remoteSource");
        QTest::addColumn<bool>("remoteDaemonId");
        QTest::addColumn<int>("expected");
        using D = DroppedFileRouting::Destination;
        QTest::newRow("this machine") << false << false << int(D::Local);
        QTest::newRow("another machine") << true << true << int(D::Remote);
        QTest::newRow("source without daemon id") << true << false << int(D::Unavailable);
        QTest::newRow("daemon id without source") << false << true << int(D::Unavailable);
    }

    void destination()
    {
        QFETCH(bool, remoteSource);
        QFETCH(bool, remoteDaemonId);
        QFETCH(int, expected);
        QCOMPARE(int(DroppedFileRouting::destination(remoteSource, remoteDaemonId)), expected);
    }
};

VORLIX_TEST_MAIN_GUI(DroppedFileRoutingTest)
#include "DroppedFileRoutingTest.moc"
