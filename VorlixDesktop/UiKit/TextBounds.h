#pragma once

#include "BoundedText.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// BoundedText for views that are handed a plain string: the bounded form of
// a text, and the short head that names an outside text for assistive
// technology (`Accessible.name: TextBounds.name(text)`).
class TextBounds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE BoundedText bounded(const QString &text) const { return BoundedText(text); }
    Q_INVOKABLE QString name(const QString &text) const { return BoundedText::head(text, BoundedText::kNameLimit); }
    // `format` ("… %1$@ of %2$@ …", a translated text) filled with how much
    // of the text shows and how long it is.
    Q_INVOKABLE QString cutNote(const QString &format, const BoundedText &text) const;
};
