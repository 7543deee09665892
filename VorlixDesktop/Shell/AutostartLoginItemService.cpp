#include "AutostartLoginItemService.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/XdgPaths.h>
#include <Routing/AgentFilesHome.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <QFile>

#include <algorithm>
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
    // The entry is the app's own by its name: recorded as the app's, so
    // that the uninstall takes it away.
    const QByteArray contents = entryContents(m_executable);
    MutationObservation entry;
    entry.id = QString::fromLatin1(recordId);
    entry.locator = QStringLiteral("$file");
    entry.kind = QStringLiteral("insert");
    entry.afterValue = MutationValue::string(QString::fromUtf8(contents));
    entry.multiplicity = {0, 1};
    try {
        TrackedMutation(AgentFilesHome::base()).write(entryPath(), contents, {entry});
    } catch (const std::exception &e) {
        throw LoginItemError(QString::fromUtf8(e.what()));
    }
}

void AutostartLoginItemService::unregisterItem()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::loginItem))
        return;
    QFile entry(entryPath());
    if (entry.exists() && !entry.remove())
        throw LoginItemError(entry.errorString());
    // Its record goes with it, and the folder made for it once empty.
    try {
        TrackedMutation(AgentFilesHome::base()).putBack(entryPath());
    } catch (const std::exception &e) {
        throw LoginItemError(QString::fromUtf8(e.what()));
    }
}

bool AutostartLoginItemService::isRecorded() const
{
    try {
        const QString path = TrackedMutation::standardizedPath(entryPath());
        const QList<MutationRecord> records = TrackedMutation(AgentFilesHome::base()).records();
        return std::any_of(records.begin(), records.end(),
                           [&](const MutationRecord &r) { return r.target == path && r.id == QLatin1String(recordId); });
    } catch (const std::exception &) {
        // A manifest that cannot be read takes nothing away.
        return true;
    }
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
