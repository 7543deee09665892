/*
 * Offers to move a running AppImage to its install path, carries out the move and hands over to
 * the new copy. checkAndOfferMove asks moveDestination whether there is anything to do, then the
 * user, then awaits move. move prepares the replacement, copies, finishes the replacement, starts
 * a waiting shell and quits the app, in that order. It reports through its string: empty means the
 * hand-over is under way, other text is shown to the user as the reason for the failure.
 */
#include "LaunchLocationGuard.h"

#include "AppImageInstall.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>
#include <LaunchLocationCore/ApplicationBundleReplacement.h>
#include <LaunchLocationCore/LaunchLocationCore.h>
#include <Platform/ProcessRunner.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

std::optional<QString> LaunchLocationGuard::moveDestination(const QString &appImagePath, const QString &home)
{
    // A relative path is refused because it would depend on the working directory; no value means
    // that no move is offered.
    if (appImagePath.isEmpty() || home.isEmpty() || !QDir::isAbsolutePath(appImagePath))
        return std::nullopt;
    const QString path = QDir::cleanPath(appImagePath);
    if (!path.endsWith(QLatin1String(".AppImage"), Qt::CaseInsensitive))
        return std::nullopt;
    // A copy that already counts as installed is not offered a move, so the relaunched app does
    // not ask again.
    if (LaunchLocationCore::classify(path, QDir::cleanPath(home), std::nullopt) == LaunchLocation::installed)
        return std::nullopt;
    return LaunchLocationCore::canonicalInstallPath(QDir::cleanPath(home));
}

// The parameters are taken by value because the coroutine suspends during the copy, when a
// caller's reference could already be gone.
QCoro::Task<QString> LaunchLocationGuard::move(QString appImagePath, QString destination)
{
    auto progress = std::make_unique<QProgressDialog>(
        LanguageManager::text(QStringLiteral("launch_location.moving")), QString(), 0, 100);
    progress->setWindowTitle(QStringLiteral("Vorlix Desktop"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(0);
    // Keeps the dialog open at 100, since the copy is still read back and compared after the last
    // byte is written.
    progress->setAutoClose(false);
    progress->setValue(0);
    QPointer<QProgressDialog> shown(progress.get());
    // Only a signed release build replaces the installed one, which is kept in the trash.
    static const DaemonProvision::SignatureVerifier verify =
        DaemonProvision::ed25519Verifier(DaemonProvision::releasePublicKey());
    const ApplicationBundleReplacement::Prepared prepared = ApplicationBundleReplacement::prepare(
        appImagePath, destination,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"), verify);
    // Nothing has been copied yet at this point; returning also destroys the dialog through its
    // unique_ptr.
    if (!prepared.error.isEmpty())
        co_return prepared.error;
    const AppImageInstall::Result result =
        co_await AppImageInstall::run(appImagePath, destination, progress.get(), [shown](qint64 done, qint64 total) {
            // A total of 0 means the size is unknown and must not be divided by. Multiplying first
            // keeps the fraction: 1 of 3 gives 33, where dividing first would give 0.
            if (shown && total > 0)
                shown->setValue(int(done * 100 / total));
        });
    progress.reset();
    // finish runs after success and failure alike. When the copy is installed, result.error only
    // says why the original stayed, so an empty string is passed instead and the text is just
    // logged below.
    if (const QString error = ApplicationBundleReplacement::finish(prepared, result.installed ? QString() : result.error);
        !error.isEmpty())
        co_return error;
    if (!result.error.isEmpty())
        ZavDiagFile::log(QStringLiteral("LAUNCH-LOCATION installed; the original stays: ") + result.error);
    // Waits up to about 10 s for this process to end, then starts the new copy.
    static const QString script = QStringLiteral(
        "i=0; while [ \"$i\" -lt 100 ]; do "
        "if ! kill -0 \"$1\" 2>/dev/null; then exec \"$2\"; fi; "
        "i=$((i+1)); sleep 0.1; done; exit 1");
    ProcessRequest starter;
    starter.program = QStringLiteral("/bin/sh");
    // After -c and the script, the next argument becomes $0, the process id $1 and the destination
    // $2. Passed this way, a path with spaces or quotes needs no escaping. kill -0 sends no signal
    // and only tests whether the process can be signalled.
    starter.arguments = {QStringLiteral("-c"), script, QStringLiteral("vorlix-relaunch"),
                         QString::number(QCoreApplication::applicationPid()), destination};
    // Checked before quitting: if the shell does not start, this copy keeps running and the reason
    // is returned.
    if (!SystemProcessRunner::shared().startDetached(starter).isEmpty())
        co_return QStringLiteral("The installed copy could not be started.");
    QCoreApplication::quit();
    co_return QString();
}

QCoro::Task<bool> LaunchLocationGuard::checkAndOfferMove(QString appImagePath, QString home)
{
    const auto destination = moveDestination(appImagePath, home);
    if (!destination)
        co_return false;
    {
        // The block destroys the question before the move opens its progress dialog.
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Vorlix Desktop"),
                        LanguageManager::text(QStringLiteral("macos.launch_location_guard.move_vorlix_to_applications")));
        ask.setInformativeText(QStringLiteral(
            "Vorlix is running from Downloads. Move it to Applications for updates and reliable background operation."));
        QPushButton *moveButton =
            ask.addButton(LanguageManager::text(QStringLiteral("launch_location.move")), QMessageBox::AcceptRole);
        ask.addButton(LanguageManager::text(QStringLiteral("launch_location.not_now")), QMessageBox::RejectRole);
        ask.setDefaultButton(moveButton);
        ask.exec();
        // Closing the dialog without a button also counts as a no.
        if (ask.clickedButton() != moveButton)
            co_return false;
    }
    const QString error = co_await move(appImagePath, *destination);
    if (error.isEmpty())
        co_return true;
    QMessageBox failed(QMessageBox::Warning, QStringLiteral("Vorlix Desktop"),
                       LanguageManager::text(QStringLiteral("macos.launch_location_guard.couldn_t_move_vorlix")));
    failed.setInformativeText(error);
    failed.exec();
    co_return false;
}
