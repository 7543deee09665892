/*
 * Resolves five wallpaper values for one item and signals those that changed. Each value has an
 * optional slot for what was set on this object and a plain member for the effective result that
 * the getters return. Setters and resetters touch the slot and then invalidate from here;
 * resolve() combines the slots of this object and its ancestors with the shared wallpaper. A
 * change of the shared wallpaper invalidates all of these objects.
 */
#include "WallpaperEnvironmentAttached.h"

#include "SharedWallpaper.h"

#include <cmath>

namespace {

// A number, or an invalid variant for "none".
QVariant normalisedNumber(const QVariant &value)
{
    // Undefined, null, non-numeric, NaN and infinite input all end as the invalid variant.
    // Anything else is stored as a double, so an integer 1 and a 1.0 compare equal in the setters.
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return {};
    return number;
}

} // namespace

WallpaperEnvironmentAttached::WallpaperEnvironmentAttached(QObject *owner) : InheritedAttached(owner)
{
    registerKind(&staticMetaObject);
    // The connection is made once per process, not per object. Its context is the shared wallpaper
    // rather than this object, so it survives the destruction of whichever attached object
    // happened to be created first.
    static bool followed = false;
    if (!followed) {
        followed = true;
        QObject::connect(SharedWallpaper::instance(), &SharedWallpaper::changed, SharedWallpaper::instance(),
                         [] { invalidateAll(); });
    }
    resolve();
}

// The slot tells "not set" from "set to none": a normalised luminance of none is still an explicit
// value and hides an inherited one, while the resetter empties the slot and lets inheritance apply
// again. Setting an equal value or resetting an empty slot returns early, without an invalidation.
#define VORLIX_EXPLICIT_SETTER(Setter, Resetter, slot, Type, normalise)                            \
    void WallpaperEnvironmentAttached::Setter(const Type &value)                                   \
    {                                                                                              \
        const Type normalised = normalise(value);                                                  \
        if (slot && *slot == normalised)                                                           \
            return;                                                                                \
        slot = normalised;                                                                         \
        invalidateFromHere();                                                                      \
    }                                                                                              \
    void WallpaperEnvironmentAttached::Resetter()                                                  \
    {                                                                                              \
        if (!slot)                                                                                 \
            return;                                                                                \
        slot.reset();                                                                              \
        invalidateFromHere();                                                                      \
    }

template <typename T>
static T same(const T &value) { return value; }

void WallpaperEnvironmentAttached::setActive(bool active)
{
    if (m_setActive == active)
        return;
    m_setActive = active;
    invalidateFromHere();
}

void WallpaperEnvironmentAttached::resetActive()
{
    if (!m_setActive)
        return;
    m_setActive.reset();
    invalidateFromHere();
}

VORLIX_EXPLICIT_SETTER(setImage, resetImage, m_setImage, QUrl, same<QUrl>)
VORLIX_EXPLICIT_SETTER(setLuminance, resetLuminance, m_setLuminance, QVariant, normalisedNumber)
VORLIX_EXPLICIT_SETTER(setPageGlassTintOverride, resetPageGlassTintOverride, m_setTintOverride, QVariant, normalisedNumber)

void WallpaperEnvironmentAttached::setPhotoLayer(QQuickItem *layer)
{
    // A null layer is also an explicit value: it fills the slot, so this item has no layer even if
    // an ancestor sets one. Only the reset reopens inheritance.
    if (m_setPhotoLayer && *m_setPhotoLayer == layer)
        return;
    m_setPhotoLayer = QPointer<QQuickItem>(layer);
    invalidateFromHere();
}

void WallpaperEnvironmentAttached::resetPhotoLayer()
{
    if (!m_setPhotoLayer)
        return;
    m_setPhotoLayer.reset();
    invalidateFromHere();
}

std::optional<double> WallpaperEnvironmentAttached::luminanceValue() const
{
    if (!m_luminance.isValid())
        return std::nullopt;
    return m_luminance.toDouble();
}

void WallpaperEnvironmentAttached::resolve()
{
    auto active = m_setActive;
    auto image = m_setImage;
    auto luminance = m_setLuminance;
    auto tint = m_setTintOverride;
    auto layer = m_setPhotoLayer;
    // The locals start with this object's own slots and each is filled only while empty, so an own
    // value wins, then the first one met on the walk. The cast relies on the walk handing over
    // only objects of this kind.
    walkAncestors([&](InheritedAttached *same, QObject *) {
        if (auto *env = static_cast<WallpaperEnvironmentAttached *>(same)) {
            if (!active) active = env->m_setActive;
            if (!image) image = env->m_setImage;
            if (!luminance) luminance = env->m_setLuminance;
            if (!tint) tint = env->m_setTintOverride;
            if (!layer) layer = env->m_setPhotoLayer;
        }
        return active && image && luminance && tint && layer;
    });
    const SharedWallpaper *shared = SharedWallpaper::instance();
    // value_or looks only at whether a slot was filled, so an explicit false or an explicit "no
    // luminance" beats the shared wallpaper. Tint override and photo layer have no shared
    // counterpart and fall back to none and null.
    const bool newActive = active.value_or(shared->isActive());
    const QUrl newImage = image.value_or(shared->image());
    const QVariant newLuminance = luminance.value_or(shared->luminanceValue());
    const QVariant newTint = tint.value_or(QVariant());
    QQuickItem *newLayer = layer.value_or(QPointer<QQuickItem>()).data();

    // Each member is updated just before its own signal. A handler of activeChanged therefore
    // still reads the previous image, luminance, tint and layer if those are changing in the same
    // pass.
    if (newActive != m_active) {
        m_active = newActive;
        Q_EMIT activeChanged();
    }
    if (newImage != m_image) {
        m_image = newImage;
        Q_EMIT imageChanged();
    }
    if (newLuminance != m_luminance) {
        m_luminance = newLuminance;
        Q_EMIT luminanceChanged();
    }
    if (newTint != m_tintOverride) {
        m_tintOverride = newTint;
        Q_EMIT pageGlassTintOverrideChanged();
    }
    if (newLayer != m_photoLayer) {
        m_photoLayer = newLayer;
        Q_EMIT photoLayerChanged();
    }
}
