#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The tmux installation as its readers see it, idle until a setup starts.
//
// `state` is a map whose "kind" is "idle", "installing", "done",
// "needsHomebrew" or "failed"; all but idle carry a "message" shown as is.
class TmuxSetupManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)

public:
    // No default constructor: QML must use the shared instance from create().
    explicit TmuxSetupManager(QObject *parent);

    static TmuxSetupManager &shared();
    static TmuxSetupManager *create(QQmlEngine *, QJSEngine *);

    QVariantMap state() const { return m_state; }
    void setState(const QVariantMap &state);

    // Back to idle (the "Try Again" path).
    Q_INVOKABLE void resetToIdle();
    // Looks again for an installed tmux.
    Q_INVOKABLE void refresh();
    // Installs tmux; starts only while idle.
    Q_INVOKABLE void setup();

signals:
    void stateChanged();

private:
    QVariantMap m_state;
};
