/*
 * Decides which state directory this process may use, ends the process when the scope is refused,
 * and keeps the wallpaper, the gallery choice and a marker as separate files in that directory.
 * Saving goes through downsample, then encodeJpeg, then an atomic replace; loading reads the bytes
 * under a size limit first and decodes them from memory. Nothing is cached between calls: what one
 * call leaves for the next is the files themselves, so calls that touch the same files must not
 * overlap. Shipped pictures take a separate path, from an id to a resource name to a decoded
 * image.
 */
#include "MacTerminalWallpaperStorage.h"

#include <DesktopIsolationCore/StandardError.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/AppResourceBundle.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/XdgPaths.h>
#include <Supervision/DesktopLaunchSafety.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>

#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Q_LOGGING_CATEGORY(wallpaperLog, "com.quindarvel.vorlix.wallpaper-storage", QtInfoMsg)

namespace {

using Storage = MacTerminalWallpaperStorage;

// `name` is read as Latin-1, which suits the plain ASCII file name constants of the class.
QString fileIn(const QString &directory, const char *name)
{
    return QDir(directory).filePath(QLatin1String(name));
}

// Resolves the scope and creates the directory on each call, even when the caller only wants to
// read. A refused scope ends the process here, so any operation that builds its path this way may
// not return.
QString currentFile(const char *name)
{
    return fileIn(Storage::stateDirectory(Storage::scope()), name);
}

// "terminal-wallpaper.bak-<seconds>.jpg" beside the wallpaper.
QString backupPathFor(const QString &wallpaper)
{
    // completeBaseName drops only the last suffix, so the stamp lands between the name and ".jpg"
    // and the backup still opens as a picture.
    const QFileInfo info(wallpaper);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak-")
                               + QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral(".jpg"));
}

} // namespace

// ---- the desktop state scope -------------------------------------------------------

QString MacTerminalWallpaperStorage::temporaryFolder()
{
    // An empty answer means there is no private runtime folder; the system's temporary folder then
    // takes its place.
    const QString privateFolder = XdgPaths::privateRuntimeFolder(QStringLiteral("vorlix-desktop"));
    return privateFolder.isEmpty() ? QDir::tempPath() : privateFolder;
}

bool MacTerminalWallpaperStorage::isProductionBuild()
{
    return DesktopLaunchSafety::isInstalledCopy(AppVersionInfo::bundleIdentifier(), AppVersionInfo::buildChannel(),
                                                DesktopLaunchSafety::bundlePath(), VorlixIdentity::userHome());
}

MacTerminalWallpaperStorage::Scope MacTerminalWallpaperStorage::scope()
{
    const bool isTest = VorlixIdentity::isRunningInTestHost();
    // The && keeps a test host from ever being asked whether it is the installed copy: for it the
    // answer is false without a look at the bundle.
    return scope(QProcessEnvironment::systemEnvironment(), isTest, ::getpid(), !isTest && isProductionBuild());
}

MacTerminalWallpaperStorage::Scope MacTerminalWallpaperStorage::scope(const QProcessEnvironment &environment,
                                                                      bool isTest, qint64 pid, bool isProductionBuild)
{
    return resolveOrRefuse(environment, isTest, pid, isProductionBuild, true);
}

MacTerminalWallpaperStorage::Scope MacTerminalWallpaperStorage::startingScope()
{
    // Takes the same process facts as scope(); only the diagnostic log is switched off.
    const bool isTest = VorlixIdentity::isRunningInTestHost();
    return resolveOrRefuse(QProcessEnvironment::systemEnvironment(), isTest, ::getpid(), !isTest && isProductionBuild(),
                           false);
}

MacTerminalWallpaperStorage::Scope MacTerminalWallpaperStorage::resolveOrRefuse(const QProcessEnvironment &environment,
                                                                                bool isTest, qint64 pid,
                                                                                bool isProductionBuild,
                                                                                bool diagnosticLog)
{
    // Only a test host is given a temporary folder; for other processes the argument is empty.
    const Scope::Resolution resolution =
        Scope::resolve(environment, isTest, pid, isProductionBuild, isTest ? temporaryFolder() : QString());
    if (resolution.allowed)
        return *resolution.allowed;
    // The message is written out before the alert, because the alert waits for the user and the
    // process ends right after it. The last call is declared noreturn, which is why this path has
    // no return value.
    const QString &message = resolution.blocked;
    qCCritical(wallpaperLog, "%s", qPrintable(message));
    writeToStandardError((QLatin1Char('\n') + message + QLatin1Char('\n')).toUtf8());
    if (diagnosticLog)
        ZavDiagFile::logNow(QStringLiteral("MacTerminalWallpaperStorage BLOCKED: ") + message);
    presentBlockedScopeFailureAndExit(message);
}

namespace {

// A display someone looks at: not the offscreen or minimal platform.
bool hasVisibleDisplay()
{
    // Matching the start of the name also covers a platform given with options, such as
    // "offscreen:size=800x600".
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal")))
        return false;
    // One non-empty variable is enough. Creating a QApplication with no display to connect to
    // would abort the process instead of letting it exit with code 1.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

void MacTerminalWallpaperStorage::presentBlockedScopeFailureAndExit(const QString &message)
{
    // Before the app's own application object, one is made for the alert.
    static int argc = 1;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not temporaries.
    static char name[] = "VorlixDesktop";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QApplication> forAlert;
    if (!QCoreApplication::instance() && hasVisibleDisplay())
        forAlert = std::make_unique<QApplication>(argc, argv);
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Widgets may only be used on the thread of the application object. The cast gives null for a
    // plain QCoreApplication or none at all, and those cases go on to the silent exit below.
    if (application && QThread::currentThread() == application->thread()) {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Critical);
        alert.setWindowTitle(QStringLiteral("Vorlix Desktop"));
        alert.setText(LanguageManager::text(QStringLiteral("macos.mac_terminal_wallpaper_storage.vorlix_cannot_start_safely")));
        alert.setInformativeText(message);
        alert.setTextFormat(Qt::PlainText);
        alert.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
        alert.exec();
        // std::exit does not unwind the stack, so the alert and an application object made above
        // are not destroyed on the way out.
        std::exit(1);
    }
    // _Exit does not promise to flush stdio buffers, so the message has to be pushed out first.
    std::fflush(stderr);
    // Off the GUI thread the other threads may still run: no exit handlers.
    std::_Exit(1);
}

QString MacTerminalWallpaperStorage::stateDirectory(const Scope &scope)
{
    // Only the production scope uses the user's application support folder; every other kind
    // brings its own directory.
    const QString directory = scope.kind() == Scope::Kind::production
        ? XdgPaths::applicationSupportFolder(QStringLiteral("vorlix-desktop"))
        : scope.directory();
    QDir().mkpath(directory);
    return directory;
}

// ---- the wallpaper's files -----------------------------------------------------------

bool MacTerminalWallpaperStorage::save(const QImage &image)
{
    // A null picture comes back null from downsample and stops here, before the stored file is
    // touched.
    const QImage small = downsample(image, maxDimension);
    if (small.isNull()) {
        qCCritical(wallpaperLog, "MacTerminalWallpaperStorage: bitmap rep creation failed");
        return false;
    }
    const std::optional<Encoded> encoded = encodeJpeg(small);
    if (!encoded) {
        qCCritical(wallpaperLog, "MacTerminalWallpaperStorage: jpeg encode failed");
        return false;
    }
    // QSaveFile writes to a temporary file and renames it at commit, so a short write or a failed
    // commit leaves the previous wallpaper as it was. The conditions must keep this order: open,
    // full write, commit.
    QSaveFile file(currentFile(wallpaperFileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded->bytes) != encoded->bytes.size() || !file.commit()) {
        qCCritical(wallpaperLog, "MacTerminalWallpaperStorage: write failed: %s", qPrintable(file.errorString()));
        return false;
    }
    qCInfo(wallpaperLog, "MacTerminalWallpaperStorage: saved %lld bytes", static_cast<long long>(encoded->bytes.size()));
    return true;
}

void MacTerminalWallpaperStorage::deleteWallpaper() { deleteWallpaper(scope()); }

void MacTerminalWallpaperStorage::deleteWallpaper(const Scope &scope)
{
    // The marker is written before the file goes. If the process stopped in between with the order
    // reversed, neither file would exist and hasBeenInitialized would answer as on a first launch.
    // Marker and choice are also dealt with when there is no wallpaper to remove.
    markInitialized();
    setSelectedGalleryId({});
    const QString wallpaper = fileIn(stateDirectory(scope), wallpaperFileName);
    if (!QFileInfo::exists(wallpaper))
        return;
    // State outside production is removed outright, so test runs do not fill the user's trash.
    if (scope.kind() != Scope::Kind::production) {
        QFile::remove(wallpaper);
        qCInfo(wallpaperLog, "MacTerminalWallpaperStorage: removed wallpaper (non-production scope)");
        return;
    }
    QFile file(wallpaper);
    if (file.moveToTrash()) {
        qCInfo(wallpaperLog, "MacTerminalWallpaperStorage: moved wallpaper to Trash (recoverable)");
        return;
    }
    qCCritical(wallpaperLog, "MacTerminalWallpaperStorage: trashItem failed: %s \u2014 falling back to .bak",
               qPrintable(file.errorString()));
    // Reached only when the trash refused the file. The rename stays in the same directory, so it
    // needs no copy to another volume.
    const QString backup = backupPathFor(wallpaper);
    QFile moving(wallpaper);
    if (moving.rename(backup)) {
        qCInfo(wallpaperLog, "MacTerminalWallpaperStorage: kept backup at %s", qPrintable(QFileInfo(backup).fileName()));
        return;
    }
    qCCritical(wallpaperLog, "MacTerminalWallpaperStorage: backup failed: %s \u2014 UNLINKING, this is unrecoverable",
               qPrintable(moving.errorString()));
    QFile::remove(wallpaper);
}

void MacTerminalWallpaperStorage::setSelectedGalleryId(const QString &id)
{
    // The id is stored as it is, without a check against galleryOptions; an unknown one simply
    // finds no picture in loadGalleryImage. If the write fails, commit discards the new data and
    // the earlier choice stays.
    const QString path = currentFile(selectionFileName);
    if (id.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(id.toUtf8());
        file.commit();
    }
}

std::optional<QString> MacTerminalWallpaperStorage::storedGallerySelection()
{
    // A named pipe or anything else put there is no choice, and no wait.
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(currentFile(selectionFileName), 4096, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    const QByteArray &bytes = read.bytes;
    // fromUtf8 replaces invalid bytes with U+FFFD, so encoding the text again shows the damage: a
    // lone byte FF comes back as EF BF BD and differs. Nothing is trimmed, so a trailing newline
    // would become part of the id.
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 count as no choice.
    if (text.isEmpty() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

bool MacTerminalWallpaperStorage::hasBeenInitialized()
{
    // Either file is enough: save writes no marker, so the wallpaper itself stands as the evidence
    // until deleteWallpaper leaves the marker in its place.
    const QString directory = stateDirectory(scope());
    return QFileInfo::exists(fileIn(directory, wallpaperFileName))
        || QFileInfo::exists(fileIn(directory, initializedFileName));
}

void MacTerminalWallpaperStorage::markInitialized()
{
    // Only the existence of the file counts, so it stays empty, and one already there is not
    // touched.
    QFile marker(currentFile(initializedFileName));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.close();
}

std::optional<QImage> MacTerminalWallpaperStorage::loadStoredImage()
{
    // Only a regular file of the app's own size: a named pipe put there
    // would hold this queue, and every later wallpaper change behind it.
    const OutsideFileReader::Result read = OutsideFileReader::readNow(
        currentFile(wallpaperFileName), maxStoredFileBytes, OutsideFileReader::Links::Refuse);
    // A missing file is the normal case without a wallpaper and stays out of the log; other
    // reasons are logged.
    if (!read.ok()) {
        if (!read.missing())
            qCInfo(wallpaperLog, "MacTerminalWallpaperStorage: stored wallpaper not read: %s", qPrintable(read.describe()));
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The file is ours and small; a bigger one was not written by us.
    const QSize size = reader.size();
    // The size comes from the image header, before any pixels are decoded. Setting the scaled size
    // first avoids returning a full-size picture: 5120 by 2880 is read as 2560 by 1440.
    if (size.isValid() && std::max(size.width(), size.height()) > maxDimension)
        reader.setScaledSize(size.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// ---- pictures --------------------------------------------------------------------------

QImage MacTerminalWallpaperStorage::downsample(const QImage &image, int maxDimension)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width < 1 || height < 1)
        return image;
    // The longer side sets the scale. For 4000 by 3000 and a limit of 2560 it is 0.64, giving 2560
    // by 1920. A scale of 1 or more returns the picture unchanged, in its own format.
    const double scale = double(maxDimension) / double(std::max(width, height));
    if (scale >= 1.0)
        return image;
    // At least one pixel is kept: 10000 by 1 scales by 0.256, and the height would otherwise round
    // to 0 and give a null image.
    const int newWidth = std::max(1, int(std::lround(width * scale)));
    const int newHeight = std::max(1, int(std::lround(height * scale)));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<double> MacTerminalWallpaperStorage::averageLuminance(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // Premultiplied colours are already scaled by alpha, so a fully transparent pixel adds nothing
    // to the sums yet still counts in the area.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        // Each row is summed exactly in integers and only then added to the floating-point totals.
        quint64 r = 0, g = 0, b = 0;
        for (int x = 0; x < pixels.width(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
        red += double(r);
        green += double(g);
        blue += double(b);
    }
    // Including 255 in the divisor brings each channel to the range 0 to 1. The weights add up to
    // 1, so all white gives 1, pure green 0.7152, and half white with half black 0.5.
    const double count = double(pixels.width()) * double(pixels.height()) * 255.0;
    return 0.2126 * (red / count) + 0.7152 * (green / count) + 0.0722 * (blue / count);
}

std::optional<MacTerminalWallpaperStorage::Encoded> MacTerminalWallpaperStorage::encodeJpeg(const QImage &image,
                                                                                          qint64 limit)
{
    if (image.isNull())
        return std::nullopt;
    // JPEG has no alpha: transparent parts are black, as the luminance counts them.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    // Holds the latest successful encoding, so there is a result even when none meets the limit.
    // If quality 85 gives 3 MiB and 70 gives 1.8 MiB, the one at 70 is returned and 55 is not
    // tried. A quality that fails to encode is skipped; if all fail, the result is none.
    std::optional<Encoded> remembered;
    for (const int quality : jpegQualities) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(opaque))
            continue;
        remembered = Encoded{bytes, quality};
        if (bytes.size() <= limit)
            break;
    }
    return remembered;
}

const QList<MacTerminalWallpaperStorage::GalleryOption> &MacTerminalWallpaperStorage::galleryOptions()
{
    // The ids are what the selection file stores, so changing one would make a choice saved
    // earlier match nothing. The list is built once, and the returned reference stays valid while
    // the process runs.
    static const QList<GalleryOption> options{
        {QStringLiteral("lake"), QStringLiteral("DefaultWallpaper"), QStringLiteral("Alpine Lake")},
        {QStringLiteral("canyon"), QStringLiteral("DefaultWallpaperCanyon"), QStringLiteral("Desert Canyon")},
        {QStringLiteral("forest"), QStringLiteral("DefaultWallpaperForest"), QStringLiteral("Misty Forest")},
    };
    return options;
}

QString MacTerminalWallpaperStorage::resourcePath(const QString &resourceName)
{
    const QString fileName = resourceName + QStringLiteral(".jpg");
    // A picture missing from the bundle falls through to the built-in one. That path is returned
    // without a check; a wrong name shows up later as a failed decode.
    if (const std::optional<QString> bundle = AppResourceBundle::resolved()) {
        const QString onDisk = QDir(*bundle).filePath(fileName);
        if (QFileInfo(onDisk).isFile())
            return onDisk;
    }
    return QStringLiteral(":/Vorlix/Settings/wallpapers/") + fileName;
}

namespace {

std::optional<QImage> loadResource(const QString &resourceName, QSize within)
{
    QImageReader reader(MacTerminalWallpaperStorage::resourcePath(resourceName));
    const QSize size = reader.size();
    // Shrinks when either side is larger than the box, and keeps the proportions so that the
    // result covers it: 4000 by 2000 for a box of 200 by 200 becomes 400 by 200. An invalid
    // `within`, the default QSize, means full size.
    if (within.isValid() && size.isValid() && (size.width() > within.width() || size.height() > within.height()))
        reader.setScaledSize(size.scaled(within, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> MacTerminalWallpaperStorage::loadGalleryImage(const QString &id, QSize within)
{
    // The comparison is exact and case-sensitive, and an empty or unknown id ends in none.
    for (const GalleryOption &option : galleryOptions()) {
        if (option.id == id)
            return loadResource(option.resourceName, within);
    }
    return std::nullopt;
}

std::optional<QImage> MacTerminalWallpaperStorage::loadBundledDefault()
{
    // The empty braces make an invalid QSize, so the default picture is decoded at its full size.
    return loadResource(QLatin1String(defaultResourceName), {});
}
