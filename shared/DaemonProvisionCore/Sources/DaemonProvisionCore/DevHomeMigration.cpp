/*
 * Finds and undoes two leftovers of development runs. migrateIfPoisoned reads the production unit
 * file, lets poisoned judge its VORLIX_HOME, then stops the unit and deletes the file.
 * bootoutStaleTestJobs lists the loaded units, traces each test unit's program back to its
 * development home, and stops those whose home has no creator marker. Both rely on devHomeRoot to
 * tell development homes from others, and both leave things alone when a value can't be read or
 * parsed.
 */
#include "DevHomeMigration.h"

#include "ServiceDefinition.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/XdgPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unistd.h>

namespace DevHomeMigration {

namespace {

std::optional<QString> readUtf8(const QString &path)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 1024 * 1024);
    if (!read.ok())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(read.bytes);
    // Bytes that aren't valid UTF-8 are treated like an unreadable file, so callers never act on
    // text with replacement characters in it.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool sameFolder(const QString &a, const QString &b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

} // namespace

QString devHomeRoot(const QString &homeDirectory)
{
    // The XDG locations describe this process's own account, so they apply only when that home is
    // asked for. Any other home gets the default folder below it; productionUnitPath follows the
    // same rule.
    const QString data = sameFolder(homeDirectory, XdgPaths::homeDirectory()) ? XdgPaths::dataHome()
                                                                             : homeDirectory + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QLatin1Char('/') + QLatin1String(devHomeRootName));
}

QString productionUnitPath(const QString &homeDirectory)
{
    const QString config = sameFolder(homeDirectory, XdgPaths::homeDirectory()) ? XdgPaths::configHome()
                                                                               : homeDirectory + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/systemd/user/") + QLatin1String(DesktopIsolation::daemonPlistFileName));
}

std::optional<QString> readCreatorMarker(const QString &devHome)
{
    return readUtf8(devHome + QLatin1Char('/') + QLatin1String(creatorMarkerName));
}

std::optional<QString> unitEnvironmentValue(const QString &key, const QString &unitText)
{
    std::optional<QString> found;
    for (const QString &raw : unitText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("Environment=")))
            continue;
        // Skips the 12 characters of "Environment=". One line may hold several assignments, so
        // "Environment=A=1 B=2" is searched word by word; a line that can't be split is passed
        // over.
        const auto words = DaemonProvision::unitWords(line.mid(12), false);
        if (!words)
            continue;
        for (const QString &w : *words) {
            if (w.startsWith(key + QLatin1Char('=')))
                found = w.mid(key.size() + 1);  // the last assignment wins, as in systemd
        }
    }
    return found;
}

// Gives a result only if every condition holds: the unit sets VORLIX_HOME, that home lies below
// the development root, it has no creator marker, no canonical daemon is installed, and its label
// is a test label.
std::optional<Poisoned> poisoned(const QString &unitText, const QString &homeDirectory,
                                 const CreatorMarker &creatorMarker, bool canonicalDaemonInstalled)
{
    const auto home = unitEnvironmentValue(QStringLiteral("VORLIX_HOME"), unitText);
    if (!home)
        return std::nullopt;
    const QString standardized = VorlixIdentity::standardizedPath(*home);
    const QString root = devHomeRoot(homeDirectory);
    // The added slash rules out the root itself and siblings that merely begin with the same name,
    // such as "<root>2". Standardising first keeps ".." parts from passing as a path inside.
    if (!standardized.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    if (creatorMarker(standardized) || canonicalDaemonInstalled)
        return std::nullopt;
    const QString label = DesktopIsolation::scopedLaunchLabel(standardized, homeDirectory);
    if (!label.startsWith(QLatin1String(testLabelPrefix)))
        return std::nullopt;
    return Poisoned{label, standardized};
}

std::optional<Poisoned> migrateIfPoisoned(const QString &homeDirectory, const RunLaunchctl &runLaunchctl)
{
    const QString unitPath = productionUnitPath(homeDirectory);
    const auto text = readUtf8(unitPath);
    if (!text)
        return std::nullopt;
    const QString canonical = homeDirectory + QStringLiteral("/.vorlix/bin/vorlix");
    // isFile is needed beside access, because a folder that may be entered also passes X_OK.
    const bool canonicalInstalled = QFileInfo(canonical).isFile() && ::access(QFile::encodeName(canonical).constData(), X_OK) == 0;
    const auto found = poisoned(*text, homeDirectory, readCreatorMarker, canonicalInstalled);
    if (!found)
        return std::nullopt;
    // Nothing is stopped or removed before this point. The stop goes first, while the unit file
    // that defines the job is still in place.
    runLaunchctl({QStringLiteral("stop"), DesktopIsolation::unitName(QLatin1String(DesktopIsolation::productionLaunchLabel))});
    QFile::remove(unitPath);
    return found;
}

QStringList loadedTestLabels(const QString &listOutput)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QStringList labels;
    for (const QString &line : listOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Looks at each field because list-units can put a status mark before the unit name. The
        // break takes one label per line, so a description repeating the name adds no duplicate.
        for (const QString &field : line.split(blanks, Qt::SkipEmptyParts)) {
            if (field.startsWith(QLatin1String(testLabelPrefix)) && field.endsWith(QLatin1String(".service"))) {
                labels.append(field.chopped(int(qstrlen(".service"))));
                break;
            }
        }
    }
    return labels;
}

std::optional<QString> launchdProgram(const QString &showOutput)
{
    for (const QString &raw : showOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("ExecStart=")))
            continue;
        // systemd prints "ExecStart={ path=/a/b ; argv[]=... }". Here "path=" is at 12 and " ;" at
        // 21, so 21 - 12 - 5 = 4 characters are taken: "/a/b". Without a " ;" the rest of the line
        // is used.
        const qsizetype at = line.indexOf(QLatin1String("path="));
        if (at < 0)
            return std::nullopt;
        const qsizetype end = line.indexOf(QLatin1String(" ;"), at);
        const QString path = line.mid(at + 5, end < 0 ? -1 : end - at - 5).trimmed();
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    return std::nullopt;
}

std::optional<QString> devHome(const QString &program, const QString &root)
{
    const QString standardized = VorlixIdentity::standardizedPath(program);
    if (!standardized.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Keeps only the first folder below the root: with root /d/Dev, the program /d/Dev/h1/bin/x
    // belongs to the home /d/Dev/h1.
    const QString component = standardized.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    if (component.isEmpty())
        return std::nullopt;
    return root + QLatin1Char('/') + component;
}

QStringList bootoutStaleTestJobs(const QString &homeDirectory, const CreatorMarker &creatorMarker,
                                 const RunLaunchctl &runLaunchctl)
{
    const QString root = devHomeRoot(homeDirectory);
    // --all brings in inactive units as well, and --plain with --no-legend leaves out the tree
    // drawing and the header and footer lines.
    const auto listed = runLaunchctl({QStringLiteral("list-units"), QStringLiteral("--all"), QStringLiteral("--plain"),
                                      QStringLiteral("--no-legend")});
    QStringList stopped;
    for (const QString &label : loadedTestLabels(listed.output)) {
        const QString unit = DesktopIsolation::unitName(label);
        const auto shown = runLaunchctl({QStringLiteral("show"), unit, QStringLiteral("--property=ExecStart")});
        if (shown.status != 0)
            continue;
        const auto program = launchdProgram(shown.output);
        const auto home = program ? devHome(*program, root) : std::nullopt;
        // A unit is left running when its program is unknown or lies outside the development root,
        // or when its home carries a creator marker.
        if (!home || creatorMarker(*home))
            continue;
        runLaunchctl({QStringLiteral("stop"), unit});
        // The returned list names the units a stop was sent to.
        stopped.append(label);
    }
    return stopped;
}

} // namespace DevHomeMigration
