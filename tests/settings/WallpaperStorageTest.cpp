/*
 * Runs the wallpaper store on real files and checks what saving, choosing and deleting leave on
 * disk, and tests scaling, JPEG encoding and brightness averaging on pictures made in memory.
 * init() empties the test scope's state directory and the trash before each test function and each
 * data row, so nothing a case leaves there reaches the next. stateFile() gives the paths the
 * checks look at, in the scope the plain Storage calls work in. One case passes the production
 * scope instead, because deletion there takes another route.
 */
#include "support/TestMain.h"

#include <Settings/MacTerminalWallpaperStorage.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {

using Storage = MacTerminalWallpaperStorage;

QString stateFile(const char *name)
{
    return QDir(Storage::stateDirectory(Storage::scope())).filePath(QLatin1String(name));
}

// A photo-like picture that does not compress away: gradients under noise.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run, so the encoded sizes the tests compare
    // don't vary from run to run.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(90));
            // The sums can pass 255 and wrap instead of saturating: at the right edge of a
            // 6000-pixel row the gradient is 254, and with noise 89 the sum 343 becomes 87. The
            // wraps add hard jumps that JPEG compresses badly.
            line[x] = qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256, (noise * 3) % 256);
        }
    }
    return image;
}

} // namespace

// The wallpaper's files in the state directory of the test scope, the JPEG
// within 2560 pixels and 2 MiB, and the luminance that tints the glass.
class WallpaperStorageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QDir(Storage::stateDirectory(Storage::scope())).removeRecursively();
        // A trashed wallpaper left from an earlier run would satisfy the check in
        // productionDeleteGoesToTheTrash() by itself. The path is cleared both as a plain file and
        // as a folder, since QFile::remove() does not remove a directory tree.
        const QString trash = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Trash"));
        QFile::remove(trash);
        QDir(trash).removeRecursively();
    }

    void largePhotoIsStoredWithinBothLimits()
    {
        const QImage big = photo(6000, 4000);
        // Measured on the full-size photo before saving, as the reference for the decoded JPEG
        // further down.
        const double luminance = *Storage::averageLuminance(big);
        QVERIFY(Storage::save(big));
        QFile file(stateFile(Storage::wallpaperFileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() <= Storage::maxEncodedBytes);
        QImageReader reader(file.fileName());
        QCOMPARE(QByteArray(reader.format()), QByteArray("jpeg"));
        // The longer side sets the scale: 4000 * 2560 / 6000 is 1706.67, which rounds to 1707.
        QCOMPARE(reader.size(), QSize(2560, 1707));
        const QImage stored = reader.read();
        // The stored picture keeps the photo's brightness.
        QVERIFY(std::abs(*Storage::averageLuminance(stored) - luminance) < 0.03);
        QVERIFY(Storage::hasBeenInitialized());
    }

    void downsample_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("5120x2880 halves") << QSize(5120, 2880) << QSize(2560, 1440);
        // A picture already within the limit is not enlarged.
        QTest::newRow("1000x800 kept") << QSize(1000, 800) << QSize(1000, 800);
        // Here the height is the longer side: 3000 * 2560 / 9000 is 853.33, so the width becomes
        // 853.
        QTest::newRow("tall") << QSize(3000, 9000) << QSize(853, 2560);
        // The scaled height would be 10 * 2560 / 100000 = 0.256, which rounds to 0. It has to stay
        // at 1, because a QImage with a zero side is a null image.
        QTest::newRow("a sliver keeps one pixel") << QSize(100000, 10) << QSize(2560, 1);
    }
    void downsample()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QCOMPARE(Storage::downsample(image, Storage::maxDimension).size(), expected);
    }

    void encodingStepsDownToFitTheLimit()
    {
        const QImage noisy = photo(1200, 900);
        const std::optional<Storage::Encoded> best = Storage::encodeJpeg(noisy);
        QVERIFY(best);
        // 85 is the quality tried first, so this picture must fit the default limit without
        // stepping down; the size taken next is then the size at 85.
        QCOMPARE(best->quality, 85);
        const qint64 at85 = best->bytes.size();
        // A limit just under the first encoding takes a later quality.
        const std::optional<Storage::Encoded> smaller = Storage::encodeJpeg(noisy, at85 - 1);
        QVERIFY(smaller);
        QVERIFY(smaller->quality < 85);
        QVERIFY(smaller->bytes.size() <= at85 - 1);
        // No quality fits: the last one made is kept.
        QCOMPARE(Storage::encodeJpeg(noisy, 10)->quality, 40);
    }

    void luminance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("expected");
        QTest::newRow("white") << QColor(Qt::white) << 1.0;
        QTest::newRow("black") << QColor(Qt::black) << 0.0;
        // The colour channels are full white here, so a result of 0 shows that alpha is taken into
        // account and not just the channels.
        QTest::newRow("transparent counts as black") << QColor(255, 255, 255, 0) << 0.0;
        QTest::newRow("pure green, BT.709") << QColor(0, 255, 0) << 0.7152;
        QTest::newRow("pure red") << QColor(255, 0, 0) << 0.2126;
    }
    void luminance()
    {
        QFETCH(QColor, color);
        QFETCH(double, expected);
        // The format needs an alpha channel: in RGB32 the transparent row would be filled as
        // opaque white and average 1.0.
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(color);
        // The tolerance leaves no room for rounding to 8 bits. Pure green rounded to a grey level
        // would be 182 / 255 = 0.7137, already 0.0015 away from 0.7152.
        QVERIFY(std::abs(*Storage::averageLuminance(image) - expected) < 1e-9);
    }

    void halfWhiteHalfBlackAveragesTheArea()
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::black);
        // The painter is a temporary, so it ends painting at the end of this statement, before the
        // image is read. It covers 32 of 64 columns, exactly half the area.
        QPainter(&image).fillRect(0, 0, 32, 64, Qt::white);
        QVERIFY(std::abs(*Storage::averageLuminance(image) - 0.5) < 1e-9);
        // A null image has no average at all, which keeps it apart from a black one, whose average
        // is 0.0.
        QCOMPARE(Storage::averageLuminance(QImage()), std::nullopt);
    }

    void deleteInTestScopeUnlinksAndMarks()
    {
        // Confirms the clean start; without it the same call after the delete would prove nothing.
        QVERIFY(!Storage::hasBeenInitialized());
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(Storage::save(image));
        Storage::setSelectedGalleryId(QStringLiteral("canyon"));
        QCOMPARE(Storage::storedGallerySelection(), std::optional<QString>(QStringLiteral("canyon")));
        Storage::deleteWallpaper();
        QVERIFY(!QFileInfo::exists(stateFile(Storage::wallpaperFileName)));
        // The marker outlives the wallpaper and the selection, so a deleted wallpaper can still be
        // told from a state directory never used before.
        QVERIFY(QFileInfo::exists(stateFile(Storage::initializedFileName)));
        QVERIFY(!QFileInfo::exists(stateFile(Storage::selectionFileName)));
        QVERIFY(Storage::hasBeenInitialized());
        // No backups beside it.
        QCOMPARE(QDir(Storage::stateDirectory(Storage::scope())).entryList({QStringLiteral("*.bak-*")}, QDir::Files),
                 QStringList());
    }

    // No picture is saved here, so the marker can't be a leftover of a save as it could be in the
    // case above. The gallery choice is dropped even though there is no wallpaper file to delete.
    void deleteWithoutWallpaperStillMarks()
    {
        Storage::setSelectedGalleryId(QStringLiteral("lake"));
        Storage::deleteWallpaper();
        QVERIFY(QFileInfo::exists(stateFile(Storage::initializedFileName)));
        QCOMPARE(Storage::storedGallerySelection(), std::nullopt);
    }

    void selection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The column is a plain QString, so "-" stands for std::nullopt and is translated in
        // selection().
        QTest::addColumn<QString>("expected");  // "-": none
        QTest::newRow("an id") << QByteArray("forest") << "forest";
        QTest::newRow("not trimmed") << QByteArray(" lake\n") << " lake\n";
        QTest::newRow("empty") << QByteArray() << "-";
        // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so the file counts as no selection
        // instead of yielding replacement characters.
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe") << "-";
    }
    void selection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFile file(stateFile(Storage::selectionFileName));
        // init() has removed the state directory and QFile creates no parent folders, so this open
        // succeeds only if resolving the path through stateDirectory() has brought the directory
        // back.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the store reads the file through its own
        // handle.
        file.close();
        QCOMPARE(Storage::storedGallerySelection(),
                 expected == QLatin1String("-") ? std::nullopt : std::optional<QString>(expected));
        // A null id clears the choice by removing the file, whatever the file held, the
        // undecodable bytes included.
        Storage::setSelectedGalleryId(QString());
        QVERIFY(!file.exists());
    }

    void productionDeleteGoesToTheTrash()
    {
        const DesktopStateScope production = DesktopStateScope::production();
        const QString wallpaper =
            QDir(Storage::stateDirectory(production)).filePath(QLatin1String(Storage::wallpaperFileName));
        QFile file(wallpaper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four bytes that are no picture are enough, since deleting has to work on the file and
        // not on its contents.
        file.write("jpeg");
        file.close();
        Storage::deleteWallpaper(production);
        QVERIFY(!QFileInfo::exists(wallpaper));
        // The freedesktop.org trash keeps the files themselves in the "files" folder of Trash,
        // under the user's data directory.
        const QString trashed = QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                                    .filePath(QStringLiteral("Trash/files/terminal-wallpaper.jpg"));
        QVERIFY(QFileInfo::exists(trashed));
    }

    void gallery()
    {
        const auto &options = Storage::galleryOptions();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0), (Storage::GalleryOption{"lake", "DefaultWallpaper", "Alpine Lake"}));
        QCOMPARE(options.at(1).id, QStringLiteral("canyon"));
        QCOMPARE(options.at(2).displayName, QStringLiteral("Misty Forest"));
        // Each listed id must lead to an image that loads, so an option added without its picture
        // fails here, with the id as the message.
        for (const auto &option : options)
            QVERIFY2(Storage::loadGalleryImage(option.id), qPrintable(option.id));
        // Ids match by exact case: "Lake" is not "lake".
        QCOMPARE(Storage::loadGalleryImage(QStringLiteral("Lake")), std::nullopt);
        // The bundled default is compared with the first gallery picture by dimensions, not by
        // pixels.
        QCOMPARE(Storage::loadBundledDefault()->size(), Storage::loadGalleryImage(QStringLiteral("lake"))->size());
    }
};

VORLIX_TEST_MAIN_GUI(WallpaperStorageTest)
#include "WallpaperStorageTest.moc"
