/*
 * Looks for command-line tools in a fixed list of folders, extended by the installed nvm versions
 * of node. candidateDirectories supplies that list to the in-process lookups and, through
 * augmentedPATH, to the search by /usr/bin/which. The in-process lookups end in isExecutable; the
 * search by which goes through run, which refuses login shell flags and applies the time limit.
 */
#include "SafePathProbe.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace SafePathProbe {

namespace {

// Runs a child with output discarded; true only for exit status 0 within the time limit.
bool run(const QString &program, const QStringList &arguments, double timeoutSeconds,
         const std::optional<QProcessEnvironment> &environment)
{
    // Compares whole arguments, so a tool named "-l" is refused before any process starts.
    for (const QString &a : arguments) {
        if (forbiddenLoginShellFlags().contains(a))
            return false;
    }
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    if (environment)
        request.environment = DesktopIsolation::childEnvironment(*environment).toStringList();
    // A negative limit becomes 0, and fractions of a second survive as milliseconds: 1.5 gives
    // 1500.
    request.timeout = std::chrono::milliseconds(qint64(std::max(0.0, timeoutSeconds) * 1000));
    return SystemProcessRunner::shared().run(request).succeeded();
}

} // namespace

const QSet<QString> &forbiddenLoginShellFlags()
{
    static const QSet<QString> flags{QStringLiteral("-l"), QStringLiteral("--login")};
    return flags;
}

bool isExecutable(const QString &path)
{
    // encodeName converts the path to the bytes the file system uses, which the system call needs
    // for names outside ASCII.
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// The order matters to callers that take the first hit: folders in the home directory come before
// the system ones, and the nvm folders come last.
QStringList candidateDirectories(const QString &home)
{
    QStringList dirs{home + QStringLiteral("/.local/bin"),
                     home + QStringLiteral("/bin"),
                     home + QStringLiteral("/.npm-global/bin"),
                     home + QStringLiteral("/.bun/bin"),
                     home + QStringLiteral("/.cargo/bin"),
                     home + QStringLiteral("/.local/share/mise/shims"),
                     home + QStringLiteral("/.asdf/shims"),
                     home + QStringLiteral("/.fnm/current/bin"),
                     QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
                     QStringLiteral("/usr/local/bin"),
                     QStringLiteral("/usr/bin"),
                     QStringLiteral("/bin")};
    const QString nvm = home + QStringLiteral("/.nvm/versions/node");
    // Without an nvm folder the list is empty and nothing is added.
    QStringList versions = QDir(nvm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Gives a fixed order by comparing text, not version numbers: v18 comes before v20, but v10
    // also comes before v9.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    for (const QString &version : versions)
        dirs.append(nvm + QLatin1Char('/') + version + QStringLiteral("/bin"));
    return dirs;
}

bool existsInCandidateDirs(const QString &tool, const QString &home)
{
    // An absolute path is checked as it stands; joining it to the folders would make no sense.
    if (tool.startsWith(QLatin1Char('/')))
        return isExecutable(tool);
    for (const QString &dir : candidateDirectories(home)) {
        if (isExecutable(dir + QLatin1Char('/') + tool))
            return true;
    }
    return false;
}

bool isOnPath(const QString &tool, const QString &home)
{
    return existsInCandidateDirs(tool, home) || onPathViaWhich(tool, home, 2.0);
}

// The candidate folders go in front, so they win over the same tool in the caller's own PATH.
QString augmentedPATH(const QString &home, const std::optional<QString> &basePath)
{
    return (candidateDirectories(home) + QStringList{basePath.value_or(QString())}).join(QLatin1Char(':'));
}

// Returns the path of the first hit, with the candidate folders searched before those of
// pathValue. A missing pathValue only shortens the search.
std::optional<QString> executablePathWithoutProcess(const QString &tool, const QString &home,
                                                    const std::optional<QString> &pathValue)
{
    if (tool.startsWith(QLatin1Char('/'))) {
        if (isExecutable(tool))
            return tool;
        return std::nullopt;
    }
    const QStringList dirs = candidateDirectories(home)
        + pathValue.value_or(QString()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        if (dir.isEmpty())
            continue;
        const QString candidate = QDir(dir).filePath(tool);
        if (isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool onAugmentedPath(const QString &tool, const QString &home, const std::optional<QString> &pathValue)
{
    // Only a bare name is looked up; with a slash in it the joined path could lead out of the
    // folder being searched.
    if (tool.isEmpty() || tool.contains(QLatin1Char('/')))
        return false;
    // Skipping empty parts also drops the one augmentedPATH leaves at the end when pathValue is
    // missing.
    for (const QString &dir : augmentedPATH(home, pathValue).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = dir + QLatin1Char('/') + tool;
        // The isFile check is needed because access with X_OK also succeeds for a folder the user
        // may enter.
        if (QFileInfo(candidate).isFile() && isExecutable(candidate))
            return true;
    }
    return false;
}

bool onPathViaWhich(const QString &tool, const QString &home, double timeoutSeconds)
{
    // The child gets a copy of this process's environment in which only PATH is replaced here, so
    // the process itself keeps its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::optional<QString> base = environment.contains(QStringLiteral("PATH"))
        ? std::optional<QString>(environment.value(QStringLiteral("PATH")))
        : std::nullopt;
    environment.insert(QStringLiteral("PATH"), augmentedPATH(home, base));
    // which reports a hit through its exit status, so its output is not needed.
    return run(QStringLiteral("/usr/bin/which"), {tool}, timeoutSeconds, environment);
}

} // namespace SafePathProbe
