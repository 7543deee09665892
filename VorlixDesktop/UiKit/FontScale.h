/*
 * Gives QML and C++ one set of named fonts, so that sizes and weights are chosen here and not in
 * each view. Every getter is static and goes through make(), which starts from the system's fixed
 * font or the application font and then sets the size. Nothing is cached: each read builds a new
 * font. The properties are CONSTANT, so a QML binding is not told when the application font
 * changes; that font has to be set before QML first reads a token.
 */
#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Forward declarations are enough, as create() takes both only as unnamed pointers.
class QJSEngine;
class QQmlEngine;

// The font tokens: the UI font at fixed sizes (in points, drawn one point to
// one logical pixel) and weights; `mono` is the monospaced font.
class FontScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont sectionTitle READ sectionTitle CONSTANT)
    Q_PROPERTY(QFont subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QFont titleStatus READ titleStatus CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont bodyRegular READ bodyRegular CONSTANT)
    Q_PROPERTY(QFont paragraph READ paragraph CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont captionSemibold READ captionSemibold CONSTANT)
    Q_PROPERTY(QFont footnote READ footnote CONSTANT)
    Q_PROPERTY(QFont micro READ micro CONSTANT)
    Q_PROPERTY(QFont mono READ mono CONSTANT)
    Q_PROPERTY(QFont menuHeader READ menuHeader CONSTANT)
    Q_PROPERTY(QFont menuRow READ menuRow CONSTANT)
    Q_PROPERTY(QFont menuRowEmphasis READ menuRowEmphasis CONSTANT)
    Q_PROPERTY(QFont badge READ badge CONSTANT)
    Q_PROPERTY(QFont metric READ metric CONSTANT)
    Q_PROPERTY(QFont iconHero READ iconHero CONSTANT)
    Q_PROPERTY(QFont iconHeader READ iconHeader CONSTANT)
    Q_PROPERTY(QFont iconStatus READ iconStatus CONSTANT)
    Q_PROPERTY(QFont compactButton READ compactButton CONSTANT)
    Q_PROPERTY(QFont toast READ toast CONSTANT)
public:
    static QFont title() { return make(16, QFont::DemiBold, false); }
    static QFont sectionTitle() { return make(15, QFont::DemiBold, false); }
    static QFont subtitle() { return make(13, QFont::DemiBold, false); }
    // Equal to subtitle but a token of its own, so either can change without touching the other.
    static QFont titleStatus() { return make(13, QFont::DemiBold, false); }
    static QFont body() { return make(12, QFont::Medium, false); }
    static QFont bodyRegular() { return make(12, QFont::Normal, false); }
    static QFont paragraph() { return make(13, QFont::Normal, false); }
    static QFont caption() { return make(11, QFont::Medium, false); }
    static QFont captionSemibold() { return make(11, QFont::DemiBold, false); }
    static QFont footnote() { return make(10, QFont::Normal, false); }
    static QFont micro() { return make(9, QFont::Bold, false); }
    // The weight passed here has no effect: make() sets a weight only on fonts that are not
    // monospaced, so this one keeps the system font's weight.
    static QFont mono() { return make(11, QFont::Normal, true); }
    static QFont menuHeader() { return make(14, QFont::DemiBold, false); }
    static QFont menuRow() { return make(13, QFont::Normal, false); }
    static QFont menuRowEmphasis() { return make(13, QFont::Medium, false); }
    static QFont badge() { return make(10, QFont::DemiBold, false); }
    static QFont metric() { return make(10, QFont::Medium, false); }
    static QFont iconHero() { return make(36, QFont::Normal, false); }
    static QFont iconHeader() { return make(26, QFont::Normal, false); }
    static QFont iconStatus() { return make(20, QFont::Normal, false); }
    static QFont compactButton() { return make(10, QFont::DemiBold, false); }
    static QFont toast() { return make(11, QFont::DemiBold, false); }

    // Called by the QML engine, which owns the result; C++ needs no instance, since the getters
    // are static.
    static FontScale *create(QQmlEngine *, QJSEngine *) { return new FontScale; }

private:
    // The size goes to setPixelSize, so 16 means 16 logical pixels whatever the screen's DPI.
    static QFont make(int size, QFont::Weight weight, bool monospaced);
};
