#pragma once

#include <QColor>

#include <algorithm>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Colour arithmetic for views: a colour with its opacity multiplied, the
// text colour that reads on a fill.
class VovevColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static QColor withOpacity(const QColor &color, double factor)
    {
        QColor c = color;
        c.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
        return c;
    }
    Q_INVOKABLE QColor opacity(const QColor &color, double factor) const { return withOpacity(color, factor); }
    Q_INVOKABLE QColor textOn(const QColor &fill) const;
    static VovevColor *create(QQmlEngine *, QJSEngine *) { return new VovevColor; }
};
