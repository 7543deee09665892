#pragma once

#include "WallpaperEnvironmentAttached.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The wallpaper environment values, read and set in QML as attached properties.
class WallpaperEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WallpaperEnvironment is read through its attached properties")
    QML_ATTACHED(WallpaperEnvironmentAttached)
public:
    static WallpaperEnvironmentAttached *qmlAttachedProperties(QObject *object)
    {
        return new WallpaperEnvironmentAttached(object);
    }
};
