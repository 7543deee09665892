#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

class QJSEngine;
class QQmlEngine;

// The readable ink of a kind or status colour on an Inbox card: the colour
// mixed towards the primary text colour, in 40 steps, until its contrast with
// the card (white in the light appearance, a dark panel in the dark one)
// reaches 5.5, or the text colour itself. Pure maths; QML asks it for the
// current appearance (singleton `CardInk` of `Vorlix.Inbox`).
class CardInk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CardInk *create(QQmlEngine *, QJSEngine *) { return new CardInk; }

    // `base` mixed towards `textPrimary`; opaque sRGB.
    static QColor readable(const QColor &base, const QColor &textPrimary, bool dark);
    // The sRGB relative luminance (WCAG) of components in [0, 1].
    static double luminance(const std::array<double, 3> &rgb);

    Q_INVOKABLE QColor ink(const QColor &base, const QColor &textPrimary, bool dark) const
    {
        return readable(base, textPrimary, dark);
    }
};
