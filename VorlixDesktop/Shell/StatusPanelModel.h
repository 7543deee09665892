#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// What the status panel reads and does beside its injected stores: the build
// facts of its header, the status decision over the poller's flags, and the
// actions that open the main window, the browser or the file manager.
class StatusPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(bool isLocalBuild READ isLocalBuild CONSTANT)
    Q_PROPERTY(QString buildSHA READ buildSHA CONSTANT)
    Q_PROPERTY(QString buildTime READ buildTime CONSTANT)
    Q_PROPERTY(QString downloadURL READ downloadURL CONSTANT)
    Q_PROPERTY(QString agentSetupURL READ agentSetupURL CONSTANT)
    Q_PROPERTY(bool inTestHost READ inTestHost CONSTANT)
    // Where the app is installed ("~/Applications/VorlixDesktop.AppImage").
    Q_PROPERTY(QString installedAppPath READ installedAppPath CONSTANT)

public:
    using QObject::QObject;

    static constexpr const char *permissionOnboardingSeenKey = "com.quindarvel.vorlix-status.permissionOnboardingSeen";

    QString version() const;
    QString versionLabel() const;
    bool isLocalBuild() const;
    QString buildSHA() const;
    QString buildTime() const;
    QString downloadURL() const;
    QString agentSetupURL() const;
    bool inTestHost() const;
    QString installedAppPath() const;

    // Four digits HHMM become HH:MM; anything else comes back unchanged.
    Q_INVOKABLE static QString formattedBuildTime(const QString &buildTime);

    // The status decision over the poller's published flags: { label, detail
    // (localisation keys; detail may be empty), tone ("reconnecting",
    // "running", "amber", "error"), preflightBlocked }.
    Q_INVOKABLE static QVariantMap status(QObject *poller);

    // The text of `key`, or `english` while no string table has the key.
    Q_INVOKABLE static QString text(const QString &key, const QString &english);
    // The quit row's title, "Quit Vorlix Desktop" in English.
    Q_INVOKABLE static QString quitTitle();

    // Shows the main window on a surface and brings the app forward.
    Q_INVOKABLE static void showSurface(const QString &surfaceID);
    // The first time the panel is ever shown: the Setup surface, 0.6 s later.
    Q_INVOKABLE static void openPermissionsGuidanceIfNeeded();

    // http(s) addresses only, in the desktop's browser.
    Q_INVOKABLE static bool openWebPage(const QString &url);
    // Shows the file selected in the desktop's file manager (its folder when
    // the file manager cannot be asked).
    Q_INVOKABLE static void revealInFileManager(const QString &path);
    Q_INVOKABLE static void copyText(const QString &text);
    // The daemon's executable in the home folder.
    Q_INVOKABLE static QString daemonBin();
};
