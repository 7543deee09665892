/*
 * Answers whether jq, python3 and git can be used, asking only the functions of an Environment, so
 * the decision itself never touches the disk. realEnvironment fills those functions with lookups
 * through SafePathProbe and checks below the Vorlix home. probe then turns their answers into a
 * CrewDeps.
 */
#include "CrewDepsProbe.h"

#include "SafePathProbe.h"

#include <QDir>
#include <QFileInfo>

namespace CrewDepsProbe {

const QSet<QString> &developerToolsShims()
{
    static const QSet<QString> shims;
    return shims;
}

CrewDeps probe(const Environment &environment)
{
    CrewDeps deps;
    const auto bundled = environment.bundledJqPath();
    // A bundled jq counts only if the crew scripts also have the helper that uses it; otherwise a
    // jq found in the candidate folders is needed.
    deps.jqAvailable = (bundled && environment.crewScriptsUseBundledJq()) || !environment.resolve(QStringLiteral("jq")).isEmpty();
    deps.python3Available = developerToolAvailable(QStringLiteral("python3"), environment);
    deps.gitAvailable = developerToolAvailable(QStringLiteral("git"), environment);
    return deps;
}

bool developerToolAvailable(const QString &tool, const Environment &environment)
{
    for (const QString &candidate : environment.resolve(tool)) {
        // A path outside the shim set settles the matter at once. A shim counts only if the
        // developer folder holds the real tool; otherwise the next path is tried.
        if (!environment.shims.contains(candidate))
            return true;
        const auto dir = environment.developerDir();
        if (dir && environment.isExecutable(*dir + QStringLiteral("/usr/bin/") + tool))
            return true;
    }
    return false;
}

std::optional<QString> activeDeveloperDirectory() { return std::nullopt; }

// The lambdas copy vorlixHome because the returned Environment can outlive the caller's string.
Environment realEnvironment(const QString &vorlixHome)
{
    Environment environment;
    environment.resolve = [](const QString &tool) {
        QStringList found;
        for (const QString &dir : SafePathProbe::candidateDirectories(QDir::homePath())) {
            const QString path = dir + QLatin1Char('/') + tool;
            if (SafePathProbe::isExecutable(path))
                found.append(path);
        }
        return found;
    };
    environment.bundledJqPath = [vorlixHome]() -> std::optional<QString> {
        const QString path = vorlixHome + QStringLiteral("/bin/jq-bundled");
        if (SafePathProbe::isExecutable(path))
            return path;
        return std::nullopt;
    };
    environment.crewScriptsUseBundledJq = [vorlixHome] {
        return QFileInfo::exists(vorlixHome + QStringLiteral("/crew/bin/") + QLatin1String(crewJqHelperName));
    };
    environment.developerDir = activeDeveloperDirectory;
    environment.isExecutable = SafePathProbe::isExecutable;
    return environment;
}

} // namespace CrewDepsProbe
