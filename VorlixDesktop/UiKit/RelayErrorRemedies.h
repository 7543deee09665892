#pragma once

#include <DeviceApprovalCore/RelayErrorAction.h>

#include <QObject>
#include <QString>

// Where the remedies of a relay error go: the pages they open and the
// registration of this Mac they ask for. The app connects them to its router
// and its supervisor.
class RelayErrorRemedies : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Selects a main-window surface by id ("setup-status", "sign-in", "devices").
    void present(const QString &surfaceId) { Q_EMIT surfaceRequested(surfaceId); }
    // Registers this Mac again, on the setup page.
    void registerThisMac()
    {
        Q_EMIT registerThisMacRequested();
        present(QStringLiteral("setup-status"));
    }
    // Runs the remedy of the rule with this code (as a failure row's button
    // does); nothing for an unknown code or a rule whose action is a retry.
    void performRemedy(const QString &code);
    // Runs a relay error rule's remedy; a retry is the caller's own.
    void perform(RelayErrorAction action)
    {
        switch (action) {
        case RelayErrorAction::FinishMacSetup: present(QStringLiteral("setup-status")); break;
        case RelayErrorAction::RegisterThisMac: registerThisMac(); break;
        case RelayErrorAction::SignIn: present(QStringLiteral("sign-in")); break;
        case RelayErrorAction::OpenDevices: present(QStringLiteral("devices")); break;
        case RelayErrorAction::TryAgain: break;
        }
    }

Q_SIGNALS:
    void surfaceRequested(const QString &surfaceId);
    void registerThisMacRequested();
};
