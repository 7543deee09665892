#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The agents' permission-mode switch ("Non-blocking Agents") as its readers
// see it. Off until the agents' own configuration is read.
class AgentPermissionManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    // No default constructor: QML takes the app's instance from create().
    explicit AgentPermissionManager(QObject *parent);

    static AgentPermissionManager *create(QQmlEngine *, QJSEngine *);

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);

    // Flips the agents' permission mode in their configuration files.
    Q_INVOKABLE void toggle();

signals:
    void isEnabledChanged();

private:
    bool m_isEnabled = false;
};
