#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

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
    using QObject::QObject;
    static AccountSignOut *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static void signOut();
};
