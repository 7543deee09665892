#pragma once

#include "InheritedAttached.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// `WallpaperEnvironment.*` on any item: whether the wallpaper look is active,
// the photo, its luminance (undefined when unknown), a page's tint override
// (undefined unless set) and the photo layer glass blurs. A value set on an
// item holds below it; unset values come from the shared wallpaper.
class WallpaperEnvironmentAttached : public InheritedAttached {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ isActive WRITE setActive RESET resetActive NOTIFY activeChanged)
    Q_PROPERTY(QUrl image READ image WRITE setImage RESET resetImage NOTIFY imageChanged)
    Q_PROPERTY(QVariant luminance READ luminance WRITE setLuminance RESET resetLuminance NOTIFY luminanceChanged)
    Q_PROPERTY(QVariant pageGlassTintOverride READ pageGlassTintOverride WRITE setPageGlassTintOverride RESET resetPageGlassTintOverride NOTIFY pageGlassTintOverrideChanged)
    Q_PROPERTY(QQuickItem *photoLayer READ photoLayer WRITE setPhotoLayer RESET resetPhotoLayer NOTIFY photoLayerChanged)
public:
    explicit WallpaperEnvironmentAttached(QObject *owner);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    void resetActive();
    QUrl image() const { return m_image; }
    void setImage(const QUrl &image);
    void resetImage();
    QVariant luminance() const { return m_luminance; }
    void setLuminance(const QVariant &luminance);
    void resetLuminance();
    QVariant pageGlassTintOverride() const { return m_tintOverride; }
    void setPageGlassTintOverride(const QVariant &value);
    void resetPageGlassTintOverride();
    QQuickItem *photoLayer() const { return m_photoLayer; }
    void setPhotoLayer(QQuickItem *layer);
    void resetPhotoLayer();

    // The luminance as a number, when one is known.
    std::optional<double> luminanceValue() const;

Q_SIGNALS:
    void activeChanged();
    void imageChanged();
    void luminanceChanged();
    void pageGlassTintOverrideChanged();
    void photoLayerChanged();

protected:
    void resolve() override;

private:
    std::optional<bool> m_setActive;
    std::optional<QUrl> m_setImage;
    std::optional<QVariant> m_setLuminance;
    std::optional<QVariant> m_setTintOverride;
    std::optional<QPointer<QQuickItem>> m_setPhotoLayer;

    bool m_active = false;
    QUrl m_image;
    QVariant m_luminance;
    QVariant m_tintOverride;
    QPointer<QQuickItem> m_photoLayer;
};
