/*
 * Lays out a temporary folder tree on the first instance() call, then points the process's
 * environment variables into it, so code that reads them afterwards gets the private paths.
 */
#include "FuzzHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

const FuzzHome &FuzzHome::instance()
{
    // Destroyed at normal exit, which removes the folder; an abort skips that and leaves it
    // behind.
    static const FuzzHome home;
    return home;
}

FuzzHome::FuzzHome() : m_dir(QDir::tempPath() + QStringLiteral("/vorlix-fuzz-XXXXXX"))
{
    if (!m_dir.isValid())
        std::abort();
    const QDir root(m_dir.path());
    for (const char *sub : {"home/.vorlix", "xdg/config", "xdg/data", "xdg/state", "xdg/cache", "xdg/runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG specification wants the runtime folder open to its owner only, mode 0700.
    QFile::setPermissions(path(QStringLiteral("xdg/runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const auto set = [](const char *name, const QString &value) { qputenv(name, QFile::encodeName(value)); };
    set("HOME", home());
    set("VORLIX_HOME", vorlixHome());
    set("XDG_CONFIG_HOME", path(QStringLiteral("xdg/config")));
    set("XDG_DATA_HOME", path(QStringLiteral("xdg/data")));
    set("XDG_STATE_HOME", path(QStringLiteral("xdg/state")));
    set("XDG_CACHE_HOME", path(QStringLiteral("xdg/cache")));
    set("XDG_RUNTIME_DIR", path(QStringLiteral("xdg/runtime")));
    // No session bus: a bus that answers nowhere, so none is reached or started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path(QStringLiteral("no-bus"))));
    // Values inherited from the caller would otherwise survive, as nothing above replaces them.
    for (const char *name : {"MOSSY_LANTERN_HOME", "VORLIX_DESKTOP_STATE_DIR", "CONTROL_TOKEN"})
        qunsetenv(name);
}

void FuzzHome::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncating drops older content: 3 bytes over a 10-byte file leave 3. A failed write returns
    // -1, which never equals the size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}
