#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <UiKit/Tone.h>

class QJSEngine;
class QQmlEngine;

// How the setup pages draw a status: the symbol and the tone of a readiness
// row's status ("pending", "active", "waiting", "done", "failed").
class SetupLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SetupLook *create(QQmlEngine *, QJSEngine *);

    // "circle.dashed", a spinner's stand-in, "iphone.slash",
    // "checkmark.circle.fill", "exclamationmark.triangle.fill".
    Q_INVOKABLE static QString rowSymbol(const QString &status);
    // Muted, accent, ok or warn.
    Q_INVOKABLE static Tone::Value rowTone(const QString &status);

private:
    SetupLook() = default;
};
