/*
 * Feeds the photo reader real files from a temporary home and checks the picture it returns or
 * that it returns nothing. The accepted cases cover a huge claimed size, which must come back
 * scaled down, and a small picture, which must come back as it is. The refused cases share one
 * test whose data row names the kind of address to build.
 */
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Settings/MacTerminalWallpaperStorage.h>
#include <Settings/WallpaperPhotoReader.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <cmath>

#include <sys/stat.h>

namespace {

// A small JPEG whose header claims `size`: a decoder that believed it would
// need gigabytes for the whole picture.
QByteArray jpegClaiming(QSize size)
{
    // The real picture is only 64 by 48, so the file stays tiny whatever its header says.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    // FF C0 marks a baseline JPEG's frame header. After the marker come two bytes of length and
    // one of precision, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte
    // first. A width of 60000 is written as EA 60, a height of 40000 as 9C 40; two bytes hold at
    // most 65535.
    const int frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0)
        return {};
    bytes[frame + 5] = char(size.height() >> 8);
    bytes[frame + 6] = char(size.height() & 0xff);
    bytes[frame + 7] = char(size.width() >> 8);
    bytes[frame + 8] = char(size.width() & 0xff);
    return bytes;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TempHome::current()->path(name);
    // The file is closed when this function returns, so the bytes are written out before a caller
    // reads the path.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// A photo the user picks is read straight to the wallpaper's size under an
// allocation limit, and only from a local regular file.
class WallpaperPhotoReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gigapixelPhotoIsReadScaled()
    {
        const QString path = writeFile(QStringLiteral("huge.jpg"), jpegClaiming(QSize(60000, 40000)));
        const std::optional<QImage> image =
            WallpaperPhotoReader::read(QUrl::fromLocalFile(path), MacTerminalWallpaperStorage::maxDimension);
        QVERIFY(image);
        QCOMPARE(image->width(), 2560);
        // 40000 * 2560 / 60000 is 1706.67, so 1707 with one pixel allowed for rounding.
        QVERIFY(std::abs(image->height() - 1707) <= 1);
    }

    void smallPhotoKeepsItsSize()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = TempHome::current()->path(QStringLiteral("small.png"));
        QVERIFY(image.save(path));
        // 2560 is an upper limit, not a target: a smaller picture is not enlarged.
        QCOMPARE(WallpaperPhotoReader::read(QUrl::fromLocalFile(path), 2560)->size(), QSize(300, 200));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("not a picture") << "text";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a remote address") << "remote";
        QTest::newRow("missing") << "missing";
    }
    void refused()
    {
        QFETCH(QString, what);
        QUrl url;
        if (what == QLatin1String("text")) {
            url = QUrl::fromLocalFile(writeFile(QStringLiteral("notes.jpg"), "hello"));
        } else if (what == QLatin1String("folder")) {
            url = QUrl::fromLocalFile(TempHome::current()->root());
        } else if (what == QLatin1String("fifo")) {
            const QString path = TempHome::current()->path(QStringLiteral("pipe.jpg"));
            // Opening a pipe for reading normally waits for a writer, and none comes here, so a
            // reader that just opened it would hang instead of failing.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            url = QUrl::fromLocalFile(path);
        } else if (what == QLatin1String("remote")) {
            url = QUrl(QStringLiteral("https://127.0.0.1:9/photo.jpg"));
        } else {
            // Reached by the "missing" row: a well-formed local address with no file behind it.
            url = QUrl::fromLocalFile(TempHome::current()->path(QStringLiteral("nothing.jpg")));
        }
        QCOMPARE(WallpaperPhotoReader::read(url, 2560), std::nullopt);
    }
};

VORLIX_TEST_MAIN_GUI(WallpaperPhotoReaderTest)
#include "WallpaperPhotoReaderTest.moc"
