#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The tmux installation as its readers see it, idle until a setup starts.
// All states but Idle carry a message shown as is.
class TmuxSetupManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)

public:
    // NeedsPackageManager: tmux can only come from the distribution's package
    // manager, which the app cannot drive here.
    enum class Kind { Idle, Installing, Done, NeedsPackageManager, Failed };
    Q_ENUM(Kind)

    struct State {
        Kind kind = Kind::Idle;
        QString message;
        bool operator==(const State &) const = default;
    };

    // No default constructor: QML takes the app's instance from create().
    explicit TmuxSetupManager(QObject *parent);
    static TmuxSetupManager *create(QQmlEngine *engine, QJSEngine *);

    const State &state() const { return m_state; }
    Kind kind() const { return m_state.kind; }
    QString message() const { return m_state.message; }
    void setState(const State &state);

    // Back to idle (the "Try Again" path).
    Q_INVOKABLE void resetToIdle();
    // Looks again for an installed tmux.
    Q_INVOKABLE void refresh();
    // Installs tmux; starts only while idle.
    Q_INVOKABLE void setup();

signals:
    void stateChanged();

private:
    State m_state;
};
