/*
 * Holds the terminal's wallpaper, its average luminance and its gallery id for QML, and keeps them
 * in step with the stored files. Slow work is posted to a storage queue; results return through
 * onMainThread(), and the publish methods change the members and signal. Two counters sort out
 * late answers: m_revision grows when the user sets, picks or clears a wallpaper, and a startup
 * load or gallery pick that finds it changed is dropped; m_imageGeneration grows with each
 * published picture and ties a luminance to its image.
 */
#include "MacTerminalWallpaperSettings.h"

#include "MacTerminalWallpaperStorage.h"
#include "MacWallpaperTransparency.h"
#include "WallpaperImageProvider.h"
#include "WallpaperImageSlot.h"
#include "WallpaperPhotoReader.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/QmlStores.h>
#include <Platform/OutsideFileReader.h>
#include <WireCore/ThreadHandOff.h>

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using Storage = MacTerminalWallpaperStorage;

// The startup read's result, filled on the queue and handed to the main thread as one value, so
// the two threads share no half-filled state.
struct MacTerminalWallpaperSettings::Loaded {
    std::optional<QImage> stored;
    std::optional<double> storedLuminance;
    std::optional<QString> selection;
    bool initialized = false;
    std::optional<QImage> fallback;
    std::optional<double> fallbackLuminance;
};

MacTerminalWallpaperSettings::MacTerminalWallpaperSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_synchronous(VorlixIdentity::isRunningInTestHost()),
      m_slot(std::make_shared<WallpaperImageSlot>()), m_gallery(new WallpaperGalleryModel(this)),
      m_storage(QString::fromLatin1(storageQueueLabel))
{
    // Posted even in a test host, so the object starts empty and loadFinished tells when its
    // values are in.
    m_storage.post([this] {
        Loaded loaded;
        loaded.stored = Storage::loadStoredImage();
        if (loaded.stored)
            loaded.storedLuminance = Storage::averageLuminance(*loaded.stored);
        loaded.selection = Storage::storedGallerySelection();
        loaded.initialized = Storage::hasBeenInitialized();
        // The bundled picture is for a first launch only: a store once initialized but now without
        // a picture stays empty.
        if (!loaded.stored && !loaded.initialized) {
            loaded.fallback = Storage::loadBundledDefault();
            if (loaded.fallback)
                loaded.fallbackLuminance = Storage::averageLuminance(*loaded.fallback);
        }
        onMainThread([this, loaded] { finishLoad(loaded); });
    });
}

MacTerminalWallpaperSettings::~MacTerminalWallpaperSettings() = default;

MacTerminalWallpaperSettings *MacTerminalWallpaperSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<MacTerminalWallpaperSettings>(engine);
}

QUrl MacTerminalWallpaperSettings::imageUrl() const
{
    if (m_image.isNull())
        return {};
    // QML loads a picture again only when its URL changes, so the generation is part of it: a new
    // picture turns .../current/3 into .../current/4.
    return QUrl(QStringLiteral("image://%1/current/%2")
                    .arg(QLatin1String(WallpaperImageProvider::providerId))
                    .arg(m_imageGeneration));
}

QQuickImageProvider *MacTerminalWallpaperSettings::createImageProvider() const
{
    return new WallpaperImageProvider(m_slot);
}

// Waits for an empty job: with jobs run in order, those posted earlier are done when it returns.
void MacTerminalWallpaperSettings::waitForStorage() { m_storage.postAndWait([] {}); }

void MacTerminalWallpaperSettings::runStorage(std::function<void()> work)
{
    // In a test host the files are already changed when the calling setter returns.
    if (m_synchronous)
        work();
    else
        m_storage.post(std::move(work));
}

void MacTerminalWallpaperSettings::onMainThread(std::function<void()> work)
{
    ThreadHandOff::post(this, std::move(work));
}

void MacTerminalWallpaperSettings::publishImage(const QImage &image)
{
    m_image = image;
    ++m_imageGeneration;
    // The slot is filled before the signal because QML may request the new URL as soon as it hears
    // of it.
    m_slot->set(image);
    Q_EMIT imageChanged();
}

void MacTerminalWallpaperSettings::publishLuminance(std::optional<double> luminance)
{
    m_luminance = luminance;
    Q_EMIT luminanceChanged();
}

void MacTerminalWallpaperSettings::publishSelection(std::optional<QString> id)
{
    m_selectedGalleryId = std::move(id);
    Q_EMIT selectedGalleryIdChanged();
}

void MacTerminalWallpaperSettings::finishLoad(const Loaded &loaded)
{
    // The user set, chose or removed a wallpaper first: that stands, and the
    // migrations wait for another run.
    m_loaded = true;
    if (m_revision != 0) {
        Q_EMIT loadFinished();
        return;
    }
    publishImage(loaded.stored.value_or(QImage()));
    publishLuminance(loaded.storedLuminance);
    publishSelection(loaded.selection);
    MacWallpaperTransparency::migrateIfNeeded(m_defaults, loaded.storedLuminance);
    MacWallpaperTransparency::seedTerminalAxisIfNeeded(m_defaults);
    if (!loaded.stored && !loaded.initialized && loaded.fallback) {
        const QImage fallback = *loaded.fallback;
        publishImage(fallback);
        // Saved together with its id below, so a later launch finds it as a stored gallery choice.
        m_storage.post([fallback] { Storage::save(fallback); });
        publishLuminance(loaded.fallbackLuminance);
        const QString id = QLatin1String(firstLaunchGalleryId);
        m_storage.post([id] { Storage::setSelectedGalleryId(id); });
        publishSelection(id);
    }
    Q_EMIT loadFinished();
}

void MacTerminalWallpaperSettings::setWallpaper(const QImage &image)
{
    // A null image is ignored before the revision grows, so a pending gallery pick still applies.
    if (image.isNull())
        return;
    ++m_revision;
    runStorage([image] {
        Storage::save(image);
        Storage::setSelectedGalleryId({});
    });
    publishImage(image);
    if (m_synchronous) {
        publishLuminance(Storage::averageLuminance(image));
    } else {
        // Taken after publishImage() raised it. If this picture is 5 and another becomes 6 while
        // it is measured, the late luminance is dropped.
        const quint64 generation = m_imageGeneration;
        m_storage.post([this, image, generation] {
            const std::optional<double> luminance = Storage::averageLuminance(image);
            onMainThread([this, generation, luminance] {
                // Only for the very picture still shown.
                if (m_imageGeneration == generation)
                    publishLuminance(luminance);
            });
        });
    }
    publishSelection(std::nullopt);
}

void MacTerminalWallpaperSettings::selectGalleryOption(const QString &id)
{
    const int token = ++m_revision;
    m_storage.post([this, id, token] {
        const std::optional<QImage> picture = Storage::loadGalleryImage(id);
        if (!picture)
            return;
        const std::optional<double> luminance = Storage::averageLuminance(*picture);
        onMainThread([this, id, token, picture, luminance] {
            // Pick A with token 3, then B with 4: A's result finds 4 and ends here, before
            // anything is shown or saved.
            if (m_revision != token)
                return;
            publishImage(*picture);
            publishLuminance(luminance);
            publishSelection(id);
            const QImage image = *picture;
            m_storage.post([image, id] {
                Storage::save(image);
                Storage::setSelectedGalleryId(id);
            });
        });
    });
}

void MacTerminalWallpaperSettings::clearWallpaper()
{
    // Keeps a gallery pick that is still loading from bringing a picture back after the removal.
    ++m_revision;
    runStorage([] { Storage::deleteWallpaper(); });
    publishImage(QImage());
    publishLuminance(std::nullopt);
    publishSelection(std::nullopt);
}

// The task starts at once and runs on without its handle; its success flag is dropped here.
void MacTerminalWallpaperSettings::setWallpaperFromFile(const QUrl &file) { setWallpaperFromFileTask(file); }

// The URL is taken by value since the coroutine can outlive the caller's argument. False means the
// file is not local, could not be read or decoded, or this object was deleted meanwhile.
QCoro::Task<bool> MacTerminalWallpaperSettings::setWallpaperFromFileTask(QUrl file)
{
    QPointer<MacTerminalWallpaperSettings> self(this);
    if (!file.isLocalFile())
        co_return false;
    // The user's file, read on the outside-file reader's own pool; decoded
    // off the GUI thread.
    const OutsideFileReader::Result read =
        co_await OutsideFileReader::read(file.toLocalFile(), WallpaperPhotoReader::maxFileBytes);
    if (!self || !read.ok())
        co_return false;
    const QByteArray bytes = read.bytes;
    const std::optional<QImage> picture = co_await QtConcurrent::run(
        [bytes] { return WallpaperPhotoReader::decode(bytes, MacTerminalWallpaperStorage::maxDimension); });
    if (!self || !picture)
        co_return false;
    self->setWallpaper(*picture);
    co_return true;
}
