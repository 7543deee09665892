#pragma once

#include <QQuickImageProvider>

#include <memory>

class WallpaperImageSlot;

// Serves the wallpaper's pictures to the views under "image://vorlix-wallpaper/":
// "current/<n>" is the wallpaper shown now (n changes with every new picture,
// so views load it again), "gallery/<id>" a gallery picture decoded to the
// size asked for. Loads run off the GUI thread.
class WallpaperImageProvider : public QQuickImageProvider {
public:
    static constexpr char providerId[] = "vorlix-wallpaper";

    explicit WallpaperImageProvider(std::shared_ptr<const WallpaperImageSlot> current);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    std::shared_ptr<const WallpaperImageSlot> m_current;
};
