/*
 * Picks a package manager's command by matching the distribution's names against a fixed table.
 * The one-argument installCommand() finds the os-release text and passes it to the other, which
 * does the matching.
 */
#include "DistributionPackageCommand.h"

#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QStringList>

namespace {

QString field(const QString &text, const QString &name)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The "=" is part of the match, so looking for ID does not stop at an ID_LIKE line.
        if (!trimmed.startsWith(name + QLatin1Char('=')))
            continue;
        QString value = trimmed.mid(name.size() + 1);
        // The outer quotes are dropped, so ID_LIKE="rhel fedora" gives two names once split.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

} // namespace

namespace DistributionPackageCommand {

QString installCommand(const QString &osReleaseText, const QString &package)
{
    // The distribution's own ID comes first, so it is tried before the families it resembles.
    const QStringList ids = (field(osReleaseText, QStringLiteral("ID")) + QLatin1Char(' ')
                             + field(osReleaseText, QStringLiteral("ID_LIKE")))
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const struct {
        const char *id;
        const char *command;
    } table[] = {{"debian", "sudo apt install %1"},     {"ubuntu", "sudo apt install %1"},
                 {"fedora", "sudo dnf install %1"},     {"rhel", "sudo dnf install %1"},
                 {"centos", "sudo dnf install %1"},     {"arch", "sudo pacman -S %1"},
                 {"opensuse", "sudo zypper install %1"}, {"suse", "sudo zypper install %1"},
                 {"alpine", "sudo apk add %1"},         {"void", "sudo xbps-install %1"},
                 {"gentoo", "sudo emerge %1"},          {"nixos", "nix-env -iA nixos.%1"}};
    // The order of the names decides, not that of the table: ID=linuxmint has no row, so
    // ID_LIKE="ubuntu debian" settles it at "ubuntu".
    for (const QString &id : ids) {
        for (const auto &row : table) {
            // The hyphen lets "opensuse-leap" match "opensuse" while a longer word that merely
            // begins the same way does not.
            if (id == QLatin1String(row.id) || id.startsWith(QLatin1String(row.id) + QLatin1Char('-')))
                return QString::fromLatin1(row.command).arg(package);
        }
    }
    return QStringLiteral("sudo apt install %1").arg(package);
}

QString installCommand(const QString &package)
{
    // The first file that can be read decides, even if its distribution is not recognised.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        // /etc/os-release is a link to /usr/lib/os-release on most systems.
        if (const OutsideFileReader::Result read = OutsideFileReader::readNow(QString::fromLatin1(path), 64 * 1024); read.ok())
            return installCommand(QString::fromUtf8(read.bytes), package);
    }
    return installCommand(QString(), package);
}

} // namespace DistributionPackageCommand
