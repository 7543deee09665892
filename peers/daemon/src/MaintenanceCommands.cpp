#include "MaintenanceCommands.h"

#include "DaemonPaths.h"

#include <DaemonProvisionCore/ReleaseSignature.h>
#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace MaintenanceCommands {
namespace {

void out(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    QTextStream(stderr) << text << Qt::flush;
}

std::optional<nlohmann::json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0600)
{
    return AtomicFileWriter::ensureFolder(QFileInfo(path).absolutePath(), 0700)
        && AtomicFileWriter::write(path, bytes, mode);
}

QString signatureOf(const QString &path) { return DaemonProvision::signaturePath(path); }

void removeWithSignature(const QString &path)
{
    QFile::remove(path);
    QFile::remove(signatureOf(path));
}

bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// One file of a release on its way in: `from` is copied with its signature
// beside `to` as "<to>.incoming", and only a copy whose release signature
// verifies is kept. `label` names the file in messages.
bool stageCopy(const QString &label, const QString &from, const QString &to, QString *why)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        *why = QStringLiteral("No write access to %1").arg(QFileInfo(to).absolutePath());
        return false;
    }
    const QFileInfo source(from);
    if (!source.isFile() || source.size() == 0) {
        *why = QStringLiteral("The %1 of this release is missing or empty: %2").arg(label, from);
        return false;
    }
    const QString staged = to + QStringLiteral(".incoming");
    removeWithSignature(staged);
    if (!QFile::copy(from, staged) || !QFile::copy(signatureOf(from), signatureOf(staged))) {
        const bool unsigned_ = !QFileInfo::exists(signatureOf(from));
        removeWithSignature(staged);
        *why = unsigned_ ? QStringLiteral("The %1 of this release is not signed: %2").arg(label, from)
                         : QStringLiteral("Could not copy %1 to %2").arg(from, staged);
        return false;
    }
    if (!DaemonProvision::hasTrustedReleaseSignature(staged)) {
        removeWithSignature(staged);
        *why = QStringLiteral("The %1 of this release has no valid release signature: %2").arg(label, from);
        return false;
    }
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    return true;
}

// Puts the file kept by putInPlace back.
void putBack(const QString &to)
{
    const QString previous = to + QStringLiteral(".previous");
    removeWithSignature(to);
    if (QFileInfo::exists(previous)) {
        renameOver(previous, to);
        renameOver(signatureOf(previous), signatureOf(to));
    }
}

// Puts a staged copy and its signature in place; the file it replaces is
// kept as "<to>.previous" (with its signature) until both are in. On a
// failure the file that was there is there again.
bool putInPlace(const QString &to, QString *why)
{
    const QString previous = to + QStringLiteral(".previous");
    const QString incoming = to + QStringLiteral(".incoming");
    removeWithSignature(previous);
    const bool hadOne = QFileInfo::exists(to);
    if (hadOne && !renameOver(to, previous)) {
        *why = QStringLiteral("No write access to %1").arg(to);
        return false;
    }
    if (QFileInfo::exists(signatureOf(to)))
        renameOver(signatureOf(to), signatureOf(previous));
    if (renameOver(incoming, to) && renameOver(signatureOf(incoming), signatureOf(to)))
        return true;
    *why = QStringLiteral("No write access to %1").arg(to);
    putBack(to);
    return false;
}

// The build this computer runs now: the app states it when it runs the tool.
std::optional<qint64> runningBuild()
{
    bool ok = false;
    const qint64 build = qEnvironmentVariable("VORLIX_APP_BUILD").toLongLong(&ok);
    return ok ? std::optional<qint64>(build) : std::nullopt;
}

} // namespace

int update(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        err(QStringLiteral("usage: vorlix update\n"));
        return 64;
    }
    const QString home = DaemonPaths::home();
    const std::optional<nlohmann::json> staged = readJson(home + QStringLiteral("/update-staging/release.json"));
    if (!staged || !staged->is_object()) {
        // Nothing known to install is no proof of being current: say so.
        err(QStringLiteral("No release is staged for installation (%1/update-staging/release.json is missing or "
                           "unreadable); this tool installs only a staged release. Nothing was changed.\n")
                .arg(home));
        return 1;
    }
    const QString mode = text(*staged, "mode").isEmpty() ? QStringLiteral("install") : text(*staged, "mode");
    const auto buildField = staged->find("build");
    const qint64 build = buildField != staged->end() && buildField->is_number_integer() ? buildField->get<qint64>() : 0;
    if (mode == QLatin1String("fail")) {
        out("Checking the release (5%)\n");
        QThread::msleep(300);
        err(QStringLiteral("No write access to %1/Applications\n").arg(QDir::homePath()));
        return 1;
    }
    // A line cut in the middle of "…", as a pipe may deliver it.
    out("Downloading Vorlix Desktop \xE2\x80");
    QThread::msleep(50);
    out("\xA6 (10%)\n");
    if (mode == QLatin1String("hang")) {
        for (int i = 0; i < 6000; ++i)
            QThread::msleep(100);
        return 1;
    }
    const std::optional<qint64> running = runningBuild();
    if (build <= 0 || (running && build <= *running)) {
        err(QStringLiteral("Refusing build %1: it is not newer than the installed build %2.\n")
                .arg(build)
                .arg(running ? QString::number(*running) : QStringLiteral("0")));
        return 1;
    }
    // Both files are staged and verified before either is replaced, and
    // either both are in place at the end or neither.
    const QString app = QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
    const QString daemon = DaemonPaths::installedBinary();
    QString why;
    if (!stageCopy(QStringLiteral("app"), text(*staged, "app"), app, &why)
        || !stageCopy(QStringLiteral("daemon"), text(*staged, "daemon"), daemon, &why)) {
        removeWithSignature(app + QStringLiteral(".incoming"));
        removeWithSignature(daemon + QStringLiteral(".incoming"));
        err(why + QStringLiteral("\nNothing was changed.\n"));
        return 1;
    }
    out("Verified the release signatures (40%)\n");
    if (!putInPlace(app, &why)) {
        removeWithSignature(daemon + QStringLiteral(".incoming"));
        err(why + QStringLiteral("\nNothing was changed.\n"));
        return 1;
    }
    out("Installing the app (50%)\n");
    if (!putInPlace(daemon, &why)) {
        putBack(app);
        err(why + QStringLiteral("\nThe previous app and daemon were put back.\n"));
        return 1;
    }
    removeWithSignature(app + QStringLiteral(".previous"));
    removeWithSignature(daemon + QStringLiteral(".previous"));
    out("Installing the daemon (90%)\n");
    if (mode == QLatin1String("no-marker")) {
        out("Done (100%)\n");
        return 0;
    }
    if (!writeFile(home + QStringLiteral("/update-needs-restart"), QByteArray::number(build) + '\n', 0644)) {
        err(QStringLiteral("No write access to %1\n").arg(home));
        return 1;
    }
    QFile::remove(home + QStringLiteral("/update-staging/release.json"));
    out("Installed build " + QByteArray::number(build) + ". Restart Vorlix Desktop to finish (100%)\n");
    return 0;
}

} // namespace MaintenanceCommands
