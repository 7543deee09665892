#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

// Installs distribution packages on the user's behalf through the session's
// package installer, which asks the user itself (authorisation, progress).
class PackageInstaller {
public:
    struct Outcome {
        bool installed = false;
        // Why it did not install ("" when it did).
        QString error;
    };

    virtual ~PackageInstaller() = default;
    // Whether the session offers an installer at all.
    virtual bool available() = 0;
    // Installs the packages by name; ends within the installer's time limit.
    virtual QCoro::Task<Outcome> install(QStringList packageNames) = 0;
};
