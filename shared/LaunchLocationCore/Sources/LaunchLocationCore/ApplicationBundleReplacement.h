#pragma once

#include "ApplicationBundleReplacementResult.h"

#include <DaemonProvisionCore/ReleaseSignature.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Replaces the installed AppImage with a new one without losing it. Only a
// release build replaces a release build: the new file and an installed one
// must both carry a detached Ed25519 release signature ("<file>.sig") that
// verifies, or nothing on disk changes. The installed copy goes to the
// user's trash (freedesktop: files/ and info/<name>.trashinfo) under the
// first free name ("VorlixDesktop.AppImage", "VorlixDesktop 2.AppImage", …),
// the new one is copied in with its signature, and a copy that fails puts the
// old one back.
namespace ApplicationBundleReplacement {

// Copies `from` to `to`; empty on success, else why not.
using Copy = std::function<QString(const QString &from, const QString &to)>;

// The state between putting the old copy aside and copying the new one in.
struct Prepared {
    QString destination;
    QString trashFolder;
    QByteArray signature;                 // the new copy's, written beside it at the end
    std::optional<QString> trashedPath;   // the old copy, when there was one
    QString error;                        // set: refused or failed, nothing changed
};

// `trashFolder`: the user's trash ($XDG_DATA_HOME/Trash).
Prepared prepare(const QString &source, const QString &destination, const QString &trashFolder,
                 const DaemonProvision::SignatureVerifier &verify);
// After the copy: its error (empty on success). On success the signature is
// written beside the new copy; on failure a partial copy is removed and the
// old copy comes back from the trash. The error, or empty.
QString finish(const Prepared &prepared, const QString &copyError);

// prepare, copy, finish in one; the result or, in `error`, why not.
std::optional<ApplicationBundleReplacementResult> install(const QString &source, const QString &destination,
                                                          const QString &trashFolder,
                                                          const DaemonProvision::SignatureVerifier &verify,
                                                          QString *error, const Copy &copy = {});

// The first free trash name for `fileName`.
QString trashCandidate(const QString &trashFolder, const QString &fileName);

} // namespace ApplicationBundleReplacement
