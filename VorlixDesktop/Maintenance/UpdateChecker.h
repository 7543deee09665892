#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app's update checker as its readers see it: the result of the last
// check. No check has run yet, so there is no result.
//
// `result` is a map whose "kind" is "" (no result), "updateAvailable"
// (with "version", "build", "dmgURL"), "upToDate" (with "build"), "failed"
// (with "message"), "checking" or "pendingRestart".
class UpdateChecker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)

public:
    // No default constructor: QML must use the shared instance from create().
    explicit UpdateChecker(QObject *parent);

    static UpdateChecker &shared();
    static UpdateChecker *create(QQmlEngine *, QJSEngine *);

    QVariantMap result() const { return m_result; }
    void setResult(const QVariantMap &result);

    // Checks the release catalog and publishes the outcome.
    Q_INVOKABLE void check();

signals:
    void resultChanged();

private:
    QVariantMap m_result;
};
