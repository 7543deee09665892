#include "MaintenanceCommands.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>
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

// Copies `from` beside `to`, then renames it over `to`.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        *why = QStringLiteral("No write access to %1").arg(QFileInfo(to).absolutePath());
        return false;
    }
    const QString staged = to + QStringLiteral(".incoming");
    QFile::remove(staged);
    if (!QFile::copy(from, staged)) {
        *why = QStringLiteral("Could not copy %1 to %2").arg(from, staged);
        return false;
    }
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(to).constData()) != 0) {
        *why = QStringLiteral("No write access to %1").arg(to);
        return false;
    }
    return true;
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
        out("Already on the newest build.\n");
        return 0;
    }
    const QString mode = text(*staged, "mode").isEmpty() ? QStringLiteral("install") : text(*staged, "mode");
    const qint64 build = staged->value("build", qint64(0));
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
    QString why;
    if (!replaceFile(text(*staged, "app"), QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage"), &why)) {
        err(why + QLatin1Char('\n'));
        return 1;
    }
    out("Installing the app (50%)\n");
    if (!replaceFile(text(*staged, "daemon"), DaemonPaths::installedBinary(), &why)) {
        err(why + QLatin1Char('\n'));
        return 1;
    }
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
