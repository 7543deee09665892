/*
 * Decides which tokens a glass button is drawn with and leaves the drawing and the actual colours
 * to its user. The static functions work on the enums, and the invokable ones wrap them for QML,
 * taking and returning plain integers. There is no state, so the same arguments give the same
 * answer.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The glass button's look as a pure decision: which token fills it, strokes
// its border and colours its label for a kind and an interaction state.
class GlassButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // QML passes these as integers, so Prominent is 0 and Quiet is 1.
    enum Kind { Prominent, Quiet };
    Q_ENUM(Kind)
    enum RowControl { NoRowControl, TextRowControl, IconRowControl };
    Q_ENUM(RowControl)
    enum Fill { HoverFill, PressedFill, AccentFill, AccentTintFill };
    Q_ENUM(Fill)
    enum Border { HairlineBorder, AccentBorder, NoBorder };
    Q_ENUM(Border)
    enum Foreground { MutedForeground, PrimaryForeground, BaseForeground };
    Q_ENUM(Foreground)

    static constexpr double accentTintOpacity = 0.22;
    static constexpr double accentBorderOpacity = 0.45;

    static Fill fillFor(Kind kind, bool enabled, bool pressed, bool hovering);
    static Border borderFor(Kind kind, bool pressed);
    static Foreground foregroundFor(Kind kind, bool enabled);

    Q_INVOKABLE int fill(int kind, bool enabled, bool pressed, bool hovering) const
    {
        // The cast does not check its range: any kind other than Prominent is filled as Quiet is.
        return fillFor(Kind(kind), enabled, pressed, hovering);
    }
    Q_INVOKABLE int border(int kind, bool pressed) const { return borderFor(Kind(kind), pressed); }
    Q_INVOKABLE int foreground(int kind, bool enabled) const { return foregroundFor(Kind(kind), enabled); }

    static GlassButtonStyle *create(QQmlEngine *, QJSEngine *) { return new GlassButtonStyle; }
};
