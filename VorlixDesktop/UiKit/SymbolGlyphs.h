#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The kit's symbols: a symbol name (the names the pages pass, such as
// "checkmark" or "exclamationmark.triangle") drawn as a glyph of the UI font.
class SymbolGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static QString glyphFor(const QString &symbolName);
    // Every name with a glyph of its own (others draw a bullet).
    static QStringList symbolNames();
    Q_INVOKABLE QString glyph(const QString &symbolName) const { return glyphFor(symbolName); }
    static SymbolGlyphs *create(QQmlEngine *, QJSEngine *) { return new SymbolGlyphs; }
};
