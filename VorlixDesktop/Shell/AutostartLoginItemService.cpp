#include "AutostartLoginItemService.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/XdgPaths.h>

#include <QFile>
#include <QSettings>

AutostartLoginItemService::AutostartLoginItemService(QString executable) : m_executable(std::move(executable)) {}

QString AutostartLoginItemService::entryPath()
{
    return XdgPaths::configHome() + QStringLiteral("/autostart/vorlix-desktop.desktop");
}

QByteArray AutostartLoginItemService::entryContents(const QString &executable)
{
    // Exec quoting: the path in double quotes, with ", `, $ and \ escaped.
    // TryExec names the file itself: a session skips the entry once the
    // program is gone (the package removed), instead of failing to start it.
    QString plain = executable;
    plain.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // In a desktop entry's string value a backslash is itself escaped.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vorlix Desktop\n"
                                  "TryExec=%1\n"
                                  "Exec=\"%2\"\n"
                                  "Icon=vorlix-desktop\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(plain, quoted);
    return text.toUtf8();
}

void AutostartLoginItemService::registerItem()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::loginItem))
        return;
    if (m_executable.contains(u'\n') || m_executable.contains(u'\r') || m_executable.isEmpty())
        throw LoginItemError(QStringLiteral("The app's path cannot be written to an autostart entry."));
    const auto result = AtomicFileWriter::write(entryPath(), entryContents(m_executable), 0644, 0755);
    if (!result)
        throw LoginItemError(result.errorText);
}

void AutostartLoginItemService::unregisterItem()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::loginItem))
        return;
    QFile entry(entryPath());
    if (entry.exists() && !entry.remove())
        throw LoginItemError(entry.errorString());
}

int AutostartLoginItemService::rawStatus() const
{
    if (!QFile::exists(entryPath()))
        return 0;
    QSettings entry(entryPath(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const bool hidden = entry.value(QStringLiteral("Hidden")).toString() == QLatin1String("true");
    const bool disabled = entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() == QLatin1String("false");
    return hidden || disabled ? 0 : 1;
}
