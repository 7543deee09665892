#pragma once

#include "ColorTheme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The accent theme every view reads; only ThemeManager writes it. Before any
// manager exists it is slate.
class ThemeAccentBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString theme READ themeName NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
public:
    static ColorTheme theme();
    static void setTheme(ColorTheme theme);

    static ThemeAccentBridge *instance();
    static ThemeAccentBridge *create(QQmlEngine *, QJSEngine *);

    QString themeName() const { return colorThemeRawValue(theme()); }
    QColor accent() const { return colorThemeAccent(theme()); }

Q_SIGNALS:
    void themeChanged();

private:
    ThemeAccentBridge() = default;
};
