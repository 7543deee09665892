#pragma once

#include "ActionableFailure.h"

#include <Foundation/RelayFailure.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class RelayErrorRemedies;

// The one presentation of a failure: what the actionable failure row (or a
// page's failed state) shows for a RelayFailure — its wording now, and the
// button a relay error rule offers (its remedy, or a retry when the caller
// has one) — and the remedies those buttons run. The app hands it its
// remedies; without them the buttons of remedies do nothing.
class ActionableFailureResolver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Not default-constructible: QML takes the app's instance from create().
    explicit ActionableFailureResolver(RelayErrorRemedies *remedies, QObject *parent = nullptr);
    static ActionableFailureResolver *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE ActionableFailure resolve(const RelayFailure &failure, bool hasRetry) const;
    // A failure known only by its text (a reply's or a tool's error field).
    Q_INVOKABLE ActionableFailure resolveText(const QString &raw, bool hasRetry) const;
    Q_INVOKABLE void performRemedy(const QString &code) const;

private:
    QPointer<RelayErrorRemedies> m_remedies;
};
