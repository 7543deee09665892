#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The wallpaper the app currently shows behind its windows: the photo and its
// average luminance. The appearance settings publish into it; the wallpaper
// environment of every window root defaults to it.
class SharedWallpaper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl image READ image NOTIFY changed)
    Q_PROPERTY(QVariant luminance READ luminanceValue NOTIFY changed)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
public:
    static SharedWallpaper *instance();
    static SharedWallpaper *create(QQmlEngine *, QJSEngine *);

    QUrl image() const { return m_image; }
    std::optional<double> luminance() const { return m_luminance; }
    QVariant luminanceValue() const { return m_luminance ? QVariant(*m_luminance) : QVariant(); }
    bool isActive() const { return !m_image.isEmpty(); }

    void set(const QUrl &image, std::optional<double> luminance);
    // From QML: `luminance` is a number, or undefined when not known.
    Q_INVOKABLE void setWallpaper(const QUrl &image, const QVariant &luminance);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    SharedWallpaper() = default;
    QUrl m_image;
    std::optional<double> m_luminance;
};
