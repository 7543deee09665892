#include "LaunchLocationGuard.h"

#include <Foundation/LanguageManager.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>

#include <stdexcept>

std::optional<QString> LaunchLocationGuard::moveDestination(const QString &appImagePath, const QString &home)
{
    if (appImagePath.isEmpty() || home.isEmpty() || !QDir::isAbsolutePath(appImagePath))
        return std::nullopt;
    const QString path = QDir::cleanPath(appImagePath);
    if (!path.endsWith(QLatin1String(".AppImage"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString downloads = QDir::cleanPath(home) + QStringLiteral("/Downloads/");
    if (!path.startsWith(downloads))
        return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    return QDir::cleanPath(home) + QStringLiteral("/Applications/") + name;
}

void LaunchLocationGuard::move(const QString &appImagePath, const QString &destination)
{
    QFile source(appImagePath);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(source.errorString().toStdString());
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        throw std::runtime_error("The Applications folder could not be created.");
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly))
        throw std::runtime_error(target.errorString().toStdString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            throw std::runtime_error(source.errorString().toStdString());
        if (target.write(chunk) != chunk.size())
            throw std::runtime_error(target.errorString().toStdString());
    }
    if (!target.commit())
        throw std::runtime_error(target.errorString().toStdString());
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Waits up to about 10 s for this process to end, then starts the new copy.
    static const QString script = QStringLiteral(
        "i=0; while [ \"$i\" -lt 100 ]; do "
        "if ! kill -0 \"$1\" 2>/dev/null; then exec \"$2\"; fi; "
        "i=$((i+1)); sleep 0.1; done; exit 1");
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), script, QStringLiteral("vorlix-relaunch"),
                                  QString::number(QCoreApplication::applicationPid()), destination}))
        throw std::runtime_error("The installed copy could not be started.");
    QCoreApplication::quit();
}

bool LaunchLocationGuard::checkAndOfferMove(const QString &appImagePath, const QString &home)
{
    const auto destination = moveDestination(appImagePath, home);
    if (!destination)
        return false;
    LanguageManager &language = LanguageManager::shared();
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Vorlix Desktop"),
                    language.L(QStringLiteral("macos.launch_location_guard.move_vorlix_to_applications")));
    ask.setInformativeText(QStringLiteral(
        "Vorlix is running from Downloads. Move it to Applications for updates and reliable background operation."));
    QPushButton *moveButton = ask.addButton(language.L(QStringLiteral("launch_location.move")), QMessageBox::AcceptRole);
    ask.addButton(language.L(QStringLiteral("launch_location.not_now")), QMessageBox::RejectRole);
    ask.setDefaultButton(moveButton);
    ask.exec();
    if (ask.clickedButton() != moveButton)
        return false;
    try {
        move(appImagePath, *destination);
        return true;
    } catch (const std::exception &error) {
        QMessageBox failed(QMessageBox::Warning, QStringLiteral("Vorlix Desktop"),
                           language.L(QStringLiteral("macos.launch_location_guard.couldn_t_move_vorlix")));
        failed.setInformativeText(QString::fromStdString(error.what()));
        failed.exec();
        return false;
    }
}
