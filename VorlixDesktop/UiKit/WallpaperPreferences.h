#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class UserDefaults;

// The stored wallpaper settings the glass surfaces read live: the wallpaper
// transparency and blur radius and the terminal background transparency.
// Writes made through it redraw every surface at once; `reload()` picks up
// writes made elsewhere.
class WallpaperPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double transparency READ transparency WRITE setTransparency NOTIFY changed)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)
    Q_PROPERTY(double terminalCanvasScrimOpacity READ terminalCanvasScrimOpacity NOTIFY changed)
    Q_PROPERTY(double dimAmount READ dimAmount NOTIFY changed)
    Q_PROPERTY(double terminalTransparency READ terminalTransparency NOTIFY changed)
    Q_PROPERTY(double terminalDimAmount READ terminalDimAmount NOTIFY changed)
public:
    explicit WallpaperPreferences(UserDefaults &defaults, QObject *parent = nullptr);

    static WallpaperPreferences *shared();
    static WallpaperPreferences *create(QQmlEngine *, QJSEngine *);

    double transparency() const;
    bool setTransparency(double value);
    double blurRadius() const;
    bool setBlurRadius(double value);
    double terminalCanvasScrimOpacity() const;
    // The backdrop dim multiplier for the current transparency.
    double dimAmount() const;
    // The terminal background's transparency and the dim of the backdrop behind terminal text.
    double terminalTransparency() const;
    double terminalDimAmount() const;

    Q_INVOKABLE void reload() { Q_EMIT changed(); }

    static inline const QString transparencyKey = QStringLiteral("mossyLantern.macWallpaperTransparency");
    static inline const QString terminalTransparencyKey = QStringLiteral("mossyLantern.macTerminalBgTransparency");
    static inline const QString blurRadiusKey = QStringLiteral("mossyLantern.macWallpaperBlurRadius");

Q_SIGNALS:
    void changed();

private:
    double number(const QString &key, double fallback) const;

    UserDefaults &m_defaults;
};
