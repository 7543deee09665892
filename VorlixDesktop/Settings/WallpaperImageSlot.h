#pragma once

#include <QImage>
#include <QMutex>

// The wallpaper picture the views are shown, readable from the image
// provider's threads while the settings replace it on the GUI thread.
class WallpaperImageSlot {
public:
    void set(const QImage &image)
    {
        QMutexLocker lock(&m_mutex);
        m_image = image;
    }
    QImage image() const
    {
        QMutexLocker lock(&m_mutex);
        return m_image;
    }

private:
    mutable QMutex m_mutex;
    QImage m_image;
};
