#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AccountSession;
class MainWindowRouter;
class QJSEngine;
class QQmlEngine;

// Signing out from the navigation rail: the stored account token goes, the
// session forgets the account, and the Account Board shows. Nothing else is
// stopped or reset; this computer keeps working locally.
class AccountSignOut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    AccountSignOut(AccountSession &session, MainWindowRouter &router, QObject *parent = nullptr);
    static AccountSignOut *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE void signOut();

Q_SIGNALS:
    // After every sign-out (the app cancels what waits for the account).
    void signedOut();

private:
    AccountSession &m_session;
    MainWindowRouter &m_router;
};
