#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app's update installer as its readers see it, idle until an
// installation starts.
//
// `state` is a map whose "kind" is "idle", "installing" (with "progress"),
// "failed" (with "output"), "upToDate" or "pendingRestart";
// `progressFraction` is a number from 0 to 1, or null when unknown.
class UpdateInstaller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)
    Q_PROPERTY(QVariant progressFraction READ progressFraction NOTIFY progressFractionChanged)
    Q_PROPERTY(bool isPermsError READ isPermsError NOTIFY stateChanged)

public:
    // No default constructor: QML must use the shared instance from create().
    explicit UpdateInstaller(QObject *parent);

    static UpdateInstaller &shared();
    static UpdateInstaller *create(QQmlEngine *, QJSEngine *);

    QVariantMap state() const { return m_state; }
    QVariant progressFraction() const { return m_progressFraction; }
    // A failed installation whose output names a write-permission problem.
    bool isPermsError() const;

    void setState(const QVariantMap &state);
    void setProgressFraction(const QVariant &fraction);

    // Downloads and installs the available update (asking first unless
    // `skipConfirm`); acts only while idle.
    Q_INVOKABLE void install(bool skipConfirm);
    // Back to idle: output and progress cleared.
    Q_INVOKABLE void reset();
    // Relaunches the installed app once this process has ended.
    Q_INVOKABLE void restartToFinishUpdate();

signals:
    void stateChanged();
    void progressFractionChanged();

private:
    QVariantMap m_state;
    QVariant m_progressFraction;
};
