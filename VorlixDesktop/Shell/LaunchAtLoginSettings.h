#pragma once

#include "LoginItemService.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QQmlEngine>

#include <memory>
#include <optional>

class UserDefaults;

// The app's login-item registration: a start-up policy (on by default, an
// explicit "off" respected, a registration of another copy repaired), the
// settings switch, and the state and last error for display.
class LaunchAtLoginSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };
    Q_ENUM(Status)
    static constexpr const char *ownerPreferenceKey = "launchAtLogin.ownerPreference";
    static constexpr const char *recordedBundleURLKey = "launchAtLogin.recordedBundleURL";

    static LaunchAtLoginSettings *create(QQmlEngine *, QJSEngine *);
    LaunchAtLoginSettings(std::unique_ptr<LoginItemService> service, UserDefaults &defaults, QString currentBundleURL,
                          QObject *parent = nullptr);
    ~LaunchAtLoginSettings() override;

    static Status statusFromRaw(int raw);
    // The file this run of the app was started from ($APPIMAGE for an AppImage).
    static QString runningBundlePath();
    // Whether a copy at this URL is installed where the policy may register it.
    static bool isInstalledLocation(const QString &bundleURL, const QString &home);

    Status status() const { return m_status; }
    bool isEnabled() const { return m_status == Status::enabled; }
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    std::optional<bool> ownerPreference() const;

    Q_INVOKABLE void setEnabled(bool on);
    // Whether the start-up policy looks at this copy at all (an installed copy
    // not started beside another instance).
    bool policyApplies(const QProcessEnvironment &environment, const QString &home) const;
    void applyLaunchPolicy(const QProcessEnvironment &environment, const QString &home);
    // The user's yes, once registered, whose entry and record are both gone
    // since (an uninstall took them away): it holds no more.
    bool yesUndone() const;
    // Forgets the choice and the copy it was made for; the status is read again.
    void forgetChoice();

Q_SIGNALS:
    void statusChanged();
    void lastErrorChanged();

private:
    void performRegister();
    void refreshStatus();
    void setLastError(const std::optional<QString> &error);

    std::unique_ptr<LoginItemService> m_service;
    UserDefaults &m_defaults;
    QString m_currentBundleURL;
    Status m_status = Status::notRegistered;
    std::optional<QString> m_lastError;
};
