/*
 * Builds a temporary folder tree for a test process and points the environment at it, keeping each
 * variable's former value for the destructor. Changes made during the fixture's life go through
 * setEnv or unsetEnv, which call remember before they touch the variable, so the first value seen
 * is the one that comes back. The first instance alive becomes the current one; a second still
 * changes the environment but leaves that pointer alone.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {
TempHome *g_current = nullptr;
}

TempHome::TempHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/vorlix-test-XXXXXX"))
{
    // Without a folder m_dir.path() is empty, and path("home") would become "/home" on the real
    // machine, so the process ends here.
    if (!m_dir.isValid())
        qFatal("TempHome: could not create a temporary folder");
    QDir root(m_dir.path());
    for (const char *sub : {"home", "home/.vorlix", "xdg/config", "xdg/data", "xdg/state", "xdg/cache", "xdg/runtime", "tmux"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder open to its owner alone.
    for (const char *sub : {"xdg/runtime", "tmux"})
        QFile::setPermissions(path(QString::fromLatin1(sub)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    setEnv("HOME", home());
    setEnv("VORLIX_HOME", vorlixHome());
    unsetEnv("MOSSY_LANTERN_HOME");
    setEnv("XDG_CONFIG_HOME", path(QStringLiteral("xdg/config")));
    setEnv("XDG_DATA_HOME", path(QStringLiteral("xdg/data")));
    setEnv("XDG_STATE_HOME", path(QStringLiteral("xdg/state")));
    setEnv("XDG_CACHE_HOME", path(QStringLiteral("xdg/cache")));
    setEnv("XDG_RUNTIME_DIR", path(QStringLiteral("xdg/runtime")));
    // tmux's socket folder: the default server, and every server a test or
    // the daemon it starts finds by name, are the test's own.
    setEnv("TMUX_TMPDIR", path(QStringLiteral("tmux")));
    setEnv("VORLIX_TEST_HOST", QStringLiteral("1"));
    unsetEnv("CONTROL_TOKEN");
    unsetEnv("VORLIX_DESKTOP_STATE_DIR");
    // The app checks for updates as it starts: from a test, never on the internet.
    setEnv("VORLIX_UPDATE_URL_OVERRIDE", QString::fromLatin1(noUpdateCatalogue));
    if (!g_current)
        g_current = this;
}

TempHome::~TempHome()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
    if (g_current == this)
        g_current = nullptr;
}

QString TempHome::home() const { return path(QStringLiteral("home")); }
QString TempHome::vorlixHome() const { return path(QStringLiteral("home/.vorlix")); }
QString TempHome::tmuxSocketFolder() const { return path(QStringLiteral("tmux/tmux-%1").arg(::getuid())); }
QString TempHome::path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

// Keeps the first value only: TMUX_TMPDIR is set by the constructor and again by
// standInTmuxSocket, and the second call must not save the fixture's own path as the original.
// nullopt marks a variable that was unset, which differs from one set to nothing.
void TempHome::remember(const char *name)
{
    const QByteArray key(name);
    if (m_saved.contains(key))
        return;
    if (qEnvironmentVariableIsSet(name))
        m_saved.insert(key, qgetenv(name));
    else
        m_saved.insert(key, std::nullopt);
}

void TempHome::setEnv(const char *name, const QString &value)
{
    remember(name);
    qputenv(name, value.toLocal8Bit());
}

void TempHome::unsetEnv(const char *name)
{
    remember(name);
    qunsetenv(name);
}

TempHome *TempHome::current() { return g_current; }

QString TempHome::standInTmuxSocket()
{
    const QString sockets = path(QStringLiteral("tmux-sockets"));
    setEnv("TMUX_TMPDIR", sockets);
    const QString folder = sockets + QStringLiteral("/tmux-%1").arg(::getuid());
    QDir().mkpath(folder);
    // An empty plain file under the name tmux gives its default socket; no server listens on it.
    QFile socket(folder + QStringLiteral("/default"));
    socket.open(QIODevice::WriteOnly);
    return socket.fileName();
}
