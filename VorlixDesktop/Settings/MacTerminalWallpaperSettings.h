#pragma once

#include "WallpaperGalleryModel.h"

#include <Foundation/SerialWorkQueue.h>

#include <QCoro/QCoroTask>

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QQuickImageProvider;
class UserDefaults;
class WallpaperImageSlot;

// The one model of the terminal wallpaper: the picture, its average
// luminance and, for a gallery picture, its id. It publishes at once on the
// GUI thread and does every file and image step on one serial queue, in
// request order. At its creation it loads what the last run left, puts the
// default picture in place on a first launch and runs the one-time
// transparency migrations; a change by the user before that load ends drops
// the load. A gallery result is dropped when a later change was made, a
// photo's luminance when the picture has been replaced. Under a test host
// setting and clearing a wallpaper do their file work at once, in the call.
class MacTerminalWallpaperSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The picture for views ("image://vorlix-wallpaper/current/<n>"), empty without one.
    Q_PROPERTY(QUrl image READ imageUrl NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    // A number from 0 to 1, or undefined when not known.
    Q_PROPERTY(QVariant luminance READ luminanceValue NOTIFY luminanceChanged)
    // The gallery picture shown, "" for a photo of the user's or none.
    Q_PROPERTY(QString selectedGalleryId READ selectedGalleryIdText NOTIFY selectedGalleryIdChanged)
    Q_PROPERTY(WallpaperGalleryModel *gallery READ gallery CONSTANT)
    // What the last run left has been published (or dropped for a change made first).
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadFinished)

public:
    static constexpr char storageQueueLabel[] = "com.quindarvel.vorlix.wallpaper-storage";
    static constexpr char firstLaunchGalleryId[] = "lake";

    // `defaults` (the instance's preferences store) must outlive the model.
    explicit MacTerminalWallpaperSettings(UserDefaults &defaults, QObject *parent = nullptr);
    ~MacTerminalWallpaperSettings() override;

    static MacTerminalWallpaperSettings *create(QQmlEngine *engine, QJSEngine *);

    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    QUrl imageUrl() const;
    std::optional<double> luminance() const { return m_luminance; }
    QVariant luminanceValue() const { return m_luminance ? QVariant(*m_luminance) : QVariant(); }
    std::optional<QString> selectedGalleryId() const { return m_selectedGalleryId; }
    QString selectedGalleryIdText() const { return m_selectedGalleryId.value_or(QString()); }
    // The user's changes since start.
    int revision() const { return m_revision; }
    bool isLoaded() const { return m_loaded; }
    WallpaperGalleryModel *gallery() const { return m_gallery; }

    // A photo of the user's becomes the wallpaper.
    void setWallpaper(const QImage &image);
    // A gallery picture becomes the wallpaper (an unknown id changes nothing
    // published, but still drops a gallery request that is under way).
    Q_INVOKABLE void selectGalleryOption(const QString &id);
    Q_INVOKABLE void clearWallpaper();
    // The file the user picked: read off the GUI thread within the photo
    // reader's limits, then set; a file that does not decode changes nothing.
    Q_INVOKABLE void setWallpaperFromFile(const QUrl &file);
    QCoro::Task<bool> setWallpaperFromFileTask(QUrl file);

    // The views' provider of the wallpaper's pictures (the engine takes it).
    QQuickImageProvider *createImageProvider() const;
    // Returns once the file work asked for so far is done.
    void waitForStorage();

Q_SIGNALS:
    void imageChanged();
    void luminanceChanged();
    void selectedGalleryIdChanged();
    // The start-up load was published (or dropped for a change made first).
    void loadFinished();

private:
    struct Loaded;

    void finishLoad(const Loaded &loaded);
    // Runs file work on the queue, or at once under a test host.
    void runStorage(std::function<void()> work);
    // Hands `work` back to the GUI thread while this model lives.
    void onMainThread(std::function<void()> work);
    void publishImage(const QImage &image);
    void publishLuminance(std::optional<double> luminance);
    void publishSelection(std::optional<QString> id);

    UserDefaults &m_defaults;
    const bool m_synchronous;
    std::shared_ptr<WallpaperImageSlot> m_slot;
    WallpaperGalleryModel *m_gallery;
    QImage m_image;
    // Changes with every picture published, for identity and the views' address.
    quint64 m_imageGeneration = 0;
    std::optional<double> m_luminance;
    std::optional<QString> m_selectedGalleryId;
    int m_revision = 0;
    bool m_loaded = false;
    // Last: it finishes its work before anything above goes.
    SerialWorkQueue m_storage;
};
