#pragma once

#include "MacTerminalWallpaperScrim.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The wallpaper surface numbers for QML. Roles are given by their raw names
// ("card", "lane", …; light roles "page", "sidebarChrome", "sidebarBand");
// a luminance is a number, or undefined when unknown.
class SurfaceTokensBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WallpaperSurfaceTokens)
    QML_SINGLETON
    Q_PROPERTY(QColor cardGlassDarkFill READ cardGlassDarkFill CONSTANT)
public:
    static SurfaceTokensBridge *create(QQmlEngine *, QJSEngine *) { return new SurfaceTokensBridge; }

    QColor cardGlassDarkFill() const;

    Q_INVOKABLE double scrim(const QString &role, const QVariant &luminance, double transparency) const;
    Q_INVOKABLE double scaledTint(double base, double floor, double transparency) const;
    Q_INVOKABLE double islandScrimCrossover(double luminance) const;
    Q_INVOKABLE double cardGlassScrimCrossover(double luminance) const;
    Q_INVOKABLE double terminalScrimCrossover(double luminance) const;
    Q_INVOKABLE double dimAmount(double transparency) const;
    // The gradient of a wallpaper backdrop; `overrideFlatOpacity` a number
    // for a flat scrim, else undefined.
    Q_INVOKABLE MacTerminalWallpaperScrim backdropScrim(const QVariant &luminance, double dimAmount,
                                                        bool appliesTerminalTextFloor,
                                                        const QVariant &overrideFlatOpacity) const;

    // Tint opacity of the dark wallpaper card glass: base 0.62 over the
    // crossover floor shifted to 0.55 at full luminance (unknown counts as 1).
    Q_INVOKABLE double cardGlassTintOpacity(const QVariant &luminance, double transparency) const;
    // Black opacity behind a wallpaper island (0.55 when the luminance is unknown).
    Q_INVOKABLE double islandScrimOpacity(const QVariant &luminance, double transparency) const;
    // Light-scheme wash of the wallpaper-adaptive surface for a light role.
    Q_INVOKABLE double lightWashOpacity(const QString &lightRole, const QVariant &luminance, double transparency) const;
};
