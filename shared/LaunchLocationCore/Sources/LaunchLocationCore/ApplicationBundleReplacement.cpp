/*
 * Swaps one application file for another in three stages, which install runs in order: prepare
 * checks the signatures and moves the old file to the trash, the copy step fills the destination,
 * and finish writes the new signature or rolls back. The Prepared value carries what the later
 * stages need, including the signature bytes and the trash path. Errors travel as strings, where
 * empty means success. finish has to run after a failed copy too, since it is the stage that
 * restores the old file.
 */
#include "ApplicationBundleReplacement.h"

#include <Platform/OutsideFileReader.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>

namespace ApplicationBundleReplacement {

namespace {

QString refusal(const QString &path)
{
    return QStringLiteral("Refusing application replacement: %1 has no trusted release signature.").arg(path);
}

QString infoPath(const QString &trashFolder, const QString &name)
{
    return trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write does not
// leave a half-written file under the final name.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Moves by rename, else by copy and removal; false with the reason.
bool moveAside(const QString &from, const QString &to, QString *error)
{
    // A rename cannot cross file systems, which happens when the trash lies on another one than
    // the application. The copy below covers that case.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    QFile source(from);
    // QFile::copy does not overwrite, so it fails if the target name has been taken since it was
    // chosen.
    if (!source.copy(to)) {
        *error = source.errorString();
    } else if (!QFile::remove(from)) {
        *error = QStringLiteral("%1 could not be removed.").arg(from);
    } else {
        return true;
    }
    // The old copy stays where it was; the trash keeps no second one.
    if (QFileInfo::exists(from) && QFileInfo::exists(to))
        QFile::remove(to);
    return false;
}

} // namespace

QString trashCandidate(const QString &trashFolder, const QString &fileName)
{
    const QFileInfo name(fileName);
    // The base runs up to the last dot, so "My.App.AppImage" becomes "My.App 2.AppImage". A name
    // without a suffix just gets the number at its end.
    const QString base = name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    QString candidate = fileName;
    // A name must be free in both folders. A leftover .trashinfo without its file would otherwise
    // be overwritten and describe the wrong item.
    for (int counter = 2; QFileInfo::exists(trashFolder + QStringLiteral("/files/") + candidate)
                          || QFileInfo::exists(infoPath(trashFolder, candidate));
         ++counter)
        candidate = base + QLatin1Char(' ') + QString::number(counter) + suffix;
    return candidate;
}

Prepared prepare(const QString &source, const QString &destination, const QString &trashFolder,
                 const DaemonProvision::SignatureVerifier &verify)
{
    // The values follow the field order of Prepared: destination, trash folder, signature, trashed
    // path, error. Reordering the fields needs a change here.
    Prepared prepared{destination, trashFolder, {}, std::nullopt, {}};
    // The new file is checked before the old one is looked at, so a refused source leaves the
    // installed copy where it is.
    if (!DaemonProvision::hasTrustedReleaseSignature(source, verify)) {
        prepared.error = refusal(source);
        return prepared;
    }
    const OutsideFileReader::Result signature = OutsideFileReader::readNow(DaemonProvision::signaturePath(source), 4096);
    if (!signature.ok()) {
        prepared.error = refusal(source);
        return prepared;
    }
    // The bytes are kept in memory until finish, which writes them only after the copy has
    // succeeded.
    prepared.signature = signature.bytes;
    // exists follows links and is false for a link whose target is gone. The second test keeps
    // such a link from being taken for an empty place.
    if (!QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink()) {
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
            prepared.error = QStringLiteral("The folder %1 could not be created.").arg(QFileInfo(destination).absolutePath());
        // With nothing installed there is nothing to put aside, and trashedPath stays empty.
        return prepared;
    }

    if (!DaemonProvision::hasTrustedReleaseSignature(destination, verify)) {
        prepared.error = refusal(destination);
        return prepared;
    }
    if (!QDir().mkpath(trashFolder + QStringLiteral("/files")) || !QDir().mkpath(trashFolder + QStringLiteral("/info"))) {
        prepared.error = QStringLiteral("The trash folder %1 could not be created.").arg(trashFolder);
        return prepared;
    }
    const QString name = trashCandidate(trashFolder, QFileInfo(destination).fileName());
    const QString trashed = trashFolder + QStringLiteral("/files/") + name;
    // The path is percent-encoded except for its slashes, so a space is written as %20. The date
    // is local time without a zone.
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFileInfo(destination).absoluteFilePath(), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + '\n';
    // The record is written before the file moves, so the trashed file does not lie there without
    // its origin. If the move fails, the record is removed again.
    if (!writeFile(infoPath(trashFolder, name), info)) {
        prepared.error = QStringLiteral("The trash folder %1 could not be written.").arg(trashFolder);
        return prepared;
    }
    if (!moveAside(destination, trashed, &prepared.error)) {
        QFile::remove(infoPath(trashFolder, name));
        return prepared;
    }
    // The old copy's signature goes with it, so a copy put back still verifies.
    const QString oldSignature = DaemonProvision::signaturePath(destination);
    if (QFileInfo::exists(oldSignature))
        std::rename(QFile::encodeName(oldSignature).constData(),
                    QFile::encodeName(DaemonProvision::signaturePath(trashed)).constData());
    prepared.trashedPath = trashed;
    return prepared;
}

QString finish(const Prepared &prepared, const QString &copyError)
{
    const QString signature = DaemonProvision::signaturePath(prepared.destination);
    // The signature is written only if the copy succeeded, because && stops at a copy error.
    if (copyError.isEmpty() && writeFile(signature, prepared.signature))
        return {};
    // A partial copy goes; the old copy comes back, with its signature.
    if (QFileInfo::exists(prepared.destination))
        QFile::remove(prepared.destination);
    // This clears the name beside the destination, so the old signature can be renamed back to it
    // below.
    QFile::remove(signature);
    if (prepared.trashedPath && QFileInfo::exists(*prepared.trashedPath)) {
        const QString name = QFileInfo(*prepared.trashedPath).fileName();
        // The trash record is deleted only once the file is back. If the rename fails, the record
        // stays with the trashed file and still tells where it came from.
        if (std::rename(QFile::encodeName(*prepared.trashedPath).constData(),
                        QFile::encodeName(prepared.destination).constData()) == 0) {
            QFile::remove(infoPath(prepared.trashFolder, name));
            std::rename(QFile::encodeName(DaemonProvision::signaturePath(*prepared.trashedPath)).constData(),
                        QFile::encodeName(signature).constData());
        }
    }
    // An empty copyError at this point means the copy worked and writing the signature failed, so
    // that message is made here.
    return copyError.isEmpty() ? QStringLiteral("The signature could not be written beside %1.").arg(prepared.destination)
                               : copyError;
}

// `error` must point to a string, since it is written on every path. It is left empty on success.
std::optional<ApplicationBundleReplacementResult> install(const QString &source, const QString &destination,
                                                          const QString &trashFolder,
                                                          const DaemonProvision::SignatureVerifier &verify,
                                                          QString *error, const Copy &copy)
{
    const Prepared prepared = prepare(source, destination, trashFolder, verify);
    if (!prepared.error.isEmpty()) {
        *error = prepared.error;
        return std::nullopt;
    }
    QString copyError;
    // An empty function object tests false, so a caller that passes no copy gets a plain QFile
    // copy.
    if (copy) {
        copyError = copy(source, destination);
    } else {
        QFile from(source);
        if (!from.copy(destination))
            copyError = from.errorString();
    }
    *error = finish(prepared, copyError);
    if (!error->isEmpty())
        return std::nullopt;
    return ApplicationBundleReplacementResult{prepared.trashedPath};
}

} // namespace ApplicationBundleReplacement
