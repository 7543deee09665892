#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

// The app's one in-process notification centre. Senders post a notification
// by name with an optional payload; observers connect to `posted` and pick the
// names they care about. Main thread only.
class AppSignalBus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Every change of the signed-in account, sign-out included.
    static constexpr char accountDidSignIn[] = "vorlix.accountDidSignIn";
    // The other built-in relay was promoted; payload: the new base URL text.
    static constexpr char relayEndpointDidChange[] = "VorlixRelayEndpointDidChange";
    static constexpr char registerThisMacRequested[] = "vorlix.registerThisMacRequested";
    static constexpr char pairWithCodeRequested[] = "vorlix.pairWithCodeRequested";
    static constexpr char localDaemonPaired[] = "vorlix.localDaemonPaired";

    static AppSignalBus &shared();
    static AppSignalBus *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void post(const QString &name, const QVariant &payload = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariant &payload);

private:
    // No default constructor: QML must use the shared instance from create().
    explicit AppSignalBus(QObject *parent);
};
