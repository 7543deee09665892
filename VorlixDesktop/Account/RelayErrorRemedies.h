#pragma once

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

Q_SIGNALS:
    void surfaceRequested(const QString &surfaceId);
    void registerThisMacRequested();
};
