#pragma once

#include <QObject>
#include <QQmlEngine>

// What the status panel reads outside the daemon's status: the build facts
// of its header, and quitting.
class StatusPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(bool isLocalBuild READ isLocalBuild CONSTANT)
    Q_PROPERTY(QString buildSHA READ buildSHA CONSTANT)
public:
    using QObject::QObject;
    QString versionLabel() const;
    bool isLocalBuild() const;
    QString buildSHA() const;
    Q_INVOKABLE void quitApp();
    // The text of `key`, or `english` while no string table has the key.
    Q_INVOKABLE static QString text(const QString &key, const QString &english);
    // The quit row's title, "Quit Vorlix Desktop" in English.
    Q_INVOKABLE static QString quitTitle();
};
