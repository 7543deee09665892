#pragma once

#include <QObject>
#include <QQmlEngine>

class UserDefaults;

// Whether the main window opens by itself at launch ("openViewerWindowOnLaunch",
// default on), and whether that already happened in this run.
class WindowLaunchSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
public:
    static constexpr const char *key = "openViewerWindowOnLaunch";
    static WindowLaunchSettings *create(QQmlEngine *, QJSEngine *);
    explicit WindowLaunchSettings(UserDefaults &defaults, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool hasAutoOpenedThisLaunch = false;
    // Due: enabled and not yet opened automatically in this run.
    bool shouldAutoOpen() const { return m_enabled && !hasAutoOpenedThisLaunch; }

Q_SIGNALS:
    void isEnabledChanged();

private:
    UserDefaults &m_defaults;
    bool m_enabled = true;
};
