/*
 * Fills a home folder with configuration as a user might keep it: files in a dotfiles folder
 * reached through relative symlinks, and a tmux configuration as a plain file. The constructor
 * writes the dotfiles before linking to them, and link() records each link for brokenLinks() to
 * check later. Other helpers put awkward files in place, append to files and read back contents
 * and modes, while secretsReadableByOthers() searches the home for exposed copies of the secret. A
 * setup step that cannot write, link or make its file ends the program through qFatal().
 */
#include "RealUserHome.h"

#include "TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

const QByteArray RealUserHome::claudeSettingsText = QByteArray(R"json({
  "env": {
    "ANTHROPIC_API_KEY": ")json") + RealUserHome::secret + R"json("
  },
  "model": "opus",
  "permissions": {
    "allow": ["Bash(ls)"],
    "defaultMode": "plan"
  }
}
)json";

// Hard to edit line by line: "[profiles]" inside the multi-line string looks like a table header,
// and approval_policy stands both at the top level and in a table.
const QByteArray RealUserHome::codexConfigText = QByteArray(R"toml(# Codex, as I like it
model = "o3"
notes = """
Things to remember:
[profiles] are for work, not for play
"""
approval_policy = "on-request"  # ask before running anything

[profiles.safe]
approval_policy = "untrusted"
sandbox_mode = "read-only"

[mcp_servers.search]
command = "search-mcp"
env = { API_KEY = ")toml") + RealUserHome::secret + R"toml(" }
)toml";

const QByteArray RealUserHome::allowlistText = R"({"ports": [{"label": "docs", "port": 8000}]}
)";

const QByteArray RealUserHome::tmuxConfigText = "# my own tmux\nset -g prefix C-a\n";

namespace {

// Whatever is at `path` goes (a folder too); its folder is made.
void clearPlace(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // isDir() follows links, hence the second check: a link to a folder is removed itself, and the
    // folder it leads to keeps its contents.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    QFile::remove(path);
}

// The file ends with mode 0600 whatever the umask, so secretsReadableByOthers() does not report
// the files set up here.
void writePrivate(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("RealUserHome: cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

} // namespace

RealUserHome::RealUserHome() : RealUserHome(TempHome::current()->home(), TempHome::current()->vorlixHome()) {}

RealUserHome::RealUserHome(QString home, QString vorlixHome) : m_home(std::move(home)), m_vorlixHome(std::move(vorlixHome))
{
    QDir().mkpath(dotfile(QStringLiteral(".git")));
    writePrivate(dotfile(QStringLiteral("claude/settings.json")), claudeSettingsText);
    writePrivate(dotfile(QStringLiteral("codex/config.toml")), codexConfigText);
    writePrivate(dotfile(QStringLiteral("vorlix/port-allowlist.json")), allowlistText);
    link(QStringLiteral(".claude/settings.json"), QStringLiteral("claude/settings.json"));
    link(QStringLiteral(".codex/config.toml"), QStringLiteral("codex/config.toml"));
    // link() takes a path relative to the home, but the allowlist lives in m_vorlixHome, so its
    // path is converted first.
    link(QDir(m_home).relativeFilePath(allowlist()), QStringLiteral("vorlix/port-allowlist.json"));
    writePrivate(tmuxConfig(), tmuxConfigText);
}

QString RealUserHome::path(const QString &relative) const { return m_home + QLatin1Char('/') + relative; }
QString RealUserHome::claudeSettings() const { return path(QStringLiteral(".claude/settings.json")); }
QString RealUserHome::codexConfig() const { return path(QStringLiteral(".codex/config.toml")); }
QString RealUserHome::allowlist() const { return m_vorlixHome + QStringLiteral("/port-allowlist.json"); }
QString RealUserHome::tmuxConfig() const { return path(QStringLiteral(".config/tmux/tmux.conf")); }
QString RealUserHome::dotfile(const QString &name) const { return path(QStringLiteral("dotfiles/") + name); }

void RealUserHome::link(const QString &relativeLink, const QString &dotfileName)
{
    // Relative, as stow makes them: "../dotfiles/claude/settings.json".
    const QString at = path(relativeLink);
    QDir().mkpath(QFileInfo(at).absolutePath());
    const QString held = QFileInfo(at).absoluteDir().relativeFilePath(dotfile(dotfileName));
    // symlink() fails when the name is already taken.
    QFile::remove(at);
    if (::symlink(QFile::encodeName(held).constData(), QFile::encodeName(at).constData()) != 0)
        qFatal("RealUserHome: cannot link %s", qPrintable(at));
    m_links.append({at, held});
}

void RealUserHome::placeFifo(const QString &path)
{
    // mkfifo() fails on an existing path. Opening the pipe to read blocks until a writer comes, so
    // contents() would hang on it.
    clearPlace(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("RealUserHome: cannot make a named pipe at %s", qPrintable(path));
}

void RealUserHome::placeHugeFile(const QString &path, qint64 bytes)
{
    clearPlace(path);
    QFile file(path);
    // resize() gives the file its length without writing the bytes; what follows the "{" reads as
    // zeros.
    if (!file.open(QIODevice::WriteOnly) || !file.write("{") || !file.resize(bytes))
        qFatal("RealUserHome: cannot make %s", qPrintable(path));
}

void RealUserHome::editLater(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Append mode writes through a symlink into its target, so an edit leaves the link in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size())
        qFatal("RealUserHome: cannot edit %s", qPrintable(path));
}

QByteArray RealUserHome::contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty one both give an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int RealUserHome::modeOf(const QString &path)
{
    struct stat info {};
    // stat() follows links, so a link gives its target's mode; -1 means the path could not be
    // examined.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QStringList RealUserHome::secretsReadableByOthers() const
{
    QStringList found;
    QDirIterator it(m_home, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        struct stat info {};
        // lstat() does not follow links, so a dotfile is judged at its own path only, and a pipe
        // is skipped before contents() could block on it. 044 covers reading by group and others:
        // 0640 is searched, 0600 is not.
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || (info.st_mode & 044) == 0)
            continue;
        if (contents(file).contains(secret))
            found << QStringLiteral("%1 (%2)").arg(file, QString::number(info.st_mode & 0777, 8));
    }
    return found;
}

QStringList RealUserHome::brokenLinks() const
{
    QStringList broken;
    for (const auto &[at, held] : m_links) {
        // symLinkTarget() gives an absolute path, so the recorded text is resolved the same way:
        // "/h/.claude" and "../dotfiles/claude/settings.json" make
        // "/h/dotfiles/claude/settings.json". A link replaced by a regular file, as a save by
        // renaming does, is reported too.
        if (!QFileInfo(at).isSymLink() || QFile::symLinkTarget(at) != QDir::cleanPath(QFileInfo(at).absolutePath() + QLatin1Char('/') + held))
            broken << at;
    }
    return broken;
}
