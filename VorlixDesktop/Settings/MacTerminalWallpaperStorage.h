#pragma once

#include "DesktopStateScope.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QSize>
#include <QString>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(wallpaperLog)

// The desktop state scope as the app reads it, and the terminal wallpaper's
// files and pictures in its state directory: the wallpaper itself (a JPEG of
// at most 2560 pixels a side and, as far as the qualities allow, 2 MiB), the
// chosen gallery picture's id and the marker that the wallpaper was dealt
// with once; the three gallery pictures shipped with the app; downsampling
// and the average luminance that tints the glass over the wallpaper.
//
// Static members only. The file operations block and are not safe to run on
// the same files at once: the wallpaper settings run them on one queue. They
// never fail to the caller: a false, a none or a log line.
class MacTerminalWallpaperStorage {
public:
    using Scope = DesktopStateScope;

    struct GalleryOption {
        QString id;
        QString resourceName;
        QString displayName;
        bool operator==(const GalleryOption &) const = default;
    };

    // A JPEG encoding and the quality it was made with.
    struct Encoded {
        QByteArray bytes;
        int quality = 0;
    };

    static constexpr char wallpaperFileName[] = "terminal-wallpaper.jpg";
    static constexpr char selectionFileName[] = ".wallpaper-gallery-selection";
    static constexpr char initializedFileName[] = ".wallpaper-initialized";
    static constexpr char defaultResourceName[] = "DefaultWallpaper";
    static constexpr int maxDimension = 2560;
    static constexpr qint64 maxEncodedBytes = 2 * 1024 * 1024;
    // The largest stored wallpaper read back (its encodings stay far below).
    static constexpr qint64 maxStoredFileBytes = 16 * 1024 * 1024;
    // Tried in this order; the first encoding within the size limit is kept.
    static constexpr int jpegQualities[] = {85, 70, 55, 40};

    // ---- the desktop state scope -------------------------------------------------
    // Worked out anew on every read. A refused instance does not come back:
    // the message goes to the log, standard error and the diagnostic log,
    // an alert shows it on the GUI thread, and the process exits with 1.
    static Scope scope();
    // The same for given process facts: the allowed scope, or the refusal.
    static Scope scope(const QProcessEnvironment &environment, bool isTest, qint64 pid, bool isProductionBuild);
    // The scope for the environment the process was started with, read before
    // launch safety picks a home: a refusal writes nothing under the home (no
    // diagnostic log) and shows its alert only where a display is.
    static Scope startingScope();
    // The installed-copy rule of launch safety, for this copy.
    static bool isProductionBuild();
    [[noreturn]] static void presentBlockedScopeFailureAndExit(const QString &message);
    // The folder of a scope, made when missing (a failure is left to the
    // file operations that follow).
    static QString stateDirectory(const Scope &scope);
    // This user's private temporary folder, which holds a test host's state.
    static QString temporaryFolder();

    // ---- the wallpaper's files ---------------------------------------------------
    // Downsamples, encodes and replaces the wallpaper file atomically; true when written.
    static bool save(const QImage &image);
    // Records that the wallpaper was dealt with, forgets the gallery choice and
    // removes the file: in production to the trash, else to a time-stamped
    // backup beside it, and only when both fail for good; elsewhere outright.
    static void deleteWallpaper();
    static void deleteWallpaper(const Scope &scope);
    // An empty id removes the choice.
    static void setSelectedGalleryId(const QString &id);
    static std::optional<QString> storedGallerySelection();
    // The wallpaper file was written once, or the wallpaper was removed once.
    static bool hasBeenInitialized();
    static void markInitialized();
    // The stored wallpaper, decoded; none when missing, unreadable or not a
    // regular file (a named pipe there is never waited on).
    static std::optional<QImage> loadStoredImage();

    // ---- pictures ------------------------------------------------------------------
    // The picture with its longer side at most `maxDimension` pixels (never enlarged).
    static QImage downsample(const QImage &image, int maxDimension);
    // 0 (black) to 1 (white): BT.709 weights over the area average of the
    // gamma-encoded colours, transparent parts counting as black.
    static std::optional<double> averageLuminance(const QImage &image);
    // The first encoding within `limit` bytes, else the last one made.
    static std::optional<Encoded> encodeJpeg(const QImage &image, qint64 limit = maxEncodedBytes);

    static const QList<GalleryOption> &galleryOptions();
    // A gallery picture by its exact id, decoded to fit `within` when given.
    static std::optional<QImage> loadGalleryImage(const QString &id, QSize within = {});
    static std::optional<QImage> loadBundledDefault();
    // Where a shipped picture is read from: the resource bundle on disk when
    // it holds the picture, else the app's built-in resources.
    static QString resourcePath(const QString &resourceName);

private:
    static Scope resolveOrRefuse(const QProcessEnvironment &environment, bool isTest, qint64 pid,
                                 bool isProductionBuild, bool diagnosticLog);
};
