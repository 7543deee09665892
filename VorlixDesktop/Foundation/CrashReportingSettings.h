#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The crash-report sharing switch as the views see it. Read from the file once,
// when created; `toggle()` stores the new value first and publishes it only
// when it was stored.
class CrashReportingSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    explicit CrashReportingSettings(QObject *parent = nullptr);

    // The app-wide instance, created on first use on the calling thread.
    static CrashReportingSettings &shared();
    static CrashReportingSettings *create(QQmlEngine *, QJSEngine *);

    bool isEnabled() const { return m_isEnabled; }
    // Why the last change could not be stored; empty after a stored change.
    QString saveError() const { return m_saveError; }

    // Flips the switch; false when it could not be stored (nothing changes then).
    Q_INVOKABLE bool toggle();

signals:
    void isEnabledChanged();
    void saveErrorChanged();

private:
    void setSaveError(const QString &error);

    bool m_isEnabled = true;
    QString m_saveError;
};
