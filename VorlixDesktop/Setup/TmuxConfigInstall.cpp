#include "TmuxConfigInstall.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool presentAsEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

TmuxConfigInstall::TmuxConfigInstall(QString home, QString recordPath)
    : m_home(std::move(home)), m_recordPath(std::move(recordPath))
{
}

bool TmuxConfigInstall::userConfigExists() const { return QFileInfo::exists(linkPath()); }
bool TmuxConfigInstall::configFileExists() const { return QFileInfo::exists(configPath()); }
bool TmuxConfigInstall::pluginManagerPresent() const { return presentAsEntry(pluginManagerPath()); }

std::optional<QString> TmuxConfigInstall::writeWhole(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> TmuxConfigInstall::moveAside(const QString &path, Record &record) const
{
    if (!presentAsEntry(path))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString backup = path + QStringLiteral(".vorlix-backup-") + stamp;
    for (int n = 2; presentAsEntry(backup); ++n)
        backup = path + QStringLiteral(".vorlix-backup-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
        return QStringLiteral("%1: %2").arg(path, systemError());
    record.backups.append({path, backup});
    return saveRecord(record);
}

std::optional<QString> TmuxConfigInstall::write(const QByteArray &configuration, const QByteArray &script)
{
    Record record = readRecord();
    if (!QDir().mkpath(QFileInfo(scriptPath()).absolutePath()))
        return QStringLiteral("%1: could not create the folder").arg(QFileInfo(scriptPath()).absolutePath());
    // A link that leads nowhere is not a configuration, but it holds the name.
    const QFileInfo link(linkPath());
    for (const QString &path : {configPath(), scriptPath()}) {
        if (!record.created.contains(path)) {
            if (auto error = moveAside(path, record))
                return error;
        }
    }
    if (link.isSymLink() && !link.exists()) {
        if (auto error = moveAside(linkPath(), record))
            return error;
    }
    for (const QString &path : {configPath(), scriptPath()}) {
        if (!record.created.contains(path))
            record.created.append(path);
    }
    if (auto error = saveRecord(record))
        return error;
    if (auto error = writeWhole(configPath(), configuration))
        return error;
    if (auto error = writeWhole(scriptPath(), script))
        return error;
    if (!QFile::setPermissions(scriptPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther))
        return QStringLiteral("%1: could not make it executable").arg(scriptPath());
    if (::symlink(QFile::encodeName(configPath()).constData(), QFile::encodeName(linkPath()).constData()) != 0)
        return QStringLiteral("%1: %2").arg(linkPath(), systemError());
    record.created.append(linkPath());
    return saveRecord(record);
}

std::optional<QString> TmuxConfigInstall::rewriteConfiguration(const QByteArray &configuration)
{
    return writeWhole(configPath(), configuration);
}

void TmuxConfigInstall::recordPluginManager()
{
    Record record = readRecord();
    if (!record.created.contains(pluginManagerPath()))
        record.created.append(pluginManagerPath());
    saveRecord(record);
}

bool TmuxConfigInstall::canRevert() const
{
    return QFileInfo::exists(m_recordPath);
}

std::optional<QString> TmuxConfigInstall::revert()
{
    const Record record = readRecord();
    for (auto it = record.created.crbegin(); it != record.created.crend(); ++it) {
        const QString &path = *it;
        const QFileInfo info(path);
        if (path == linkPath()) {
            // Only the link the setup made; a file the user put there since stays.
            if (info.isSymLink() && info.symLinkTarget() == configPath() && !QFile::remove(path))
                return QStringLiteral("%1: could not remove the link").arg(path);
        } else if (info.isDir() && !info.isSymLink()) {
            if (!QDir(path).removeRecursively())
                return QStringLiteral("%1: could not remove the folder").arg(path);
        } else if (presentAsEntry(path) && !QFile::remove(path)) {
            return QStringLiteral("%1: could not remove it").arg(path);
        }
    }
    for (auto it = record.backups.crbegin(); it != record.backups.crend(); ++it) {
        const auto &[original, backup] = *it;
        if (!presentAsEntry(backup) || presentAsEntry(original))
            continue;
        if (::rename(QFile::encodeName(backup).constData(), QFile::encodeName(original).constData()) != 0)
            return QStringLiteral("%1: %2").arg(original, systemError());
    }
    if (QFileInfo::exists(m_recordPath) && !QFile::remove(m_recordPath))
        return QStringLiteral("%1: could not remove the record").arg(m_recordPath);
    return std::nullopt;
}

TmuxConfigInstall::Record TmuxConfigInstall::readRecord() const
{
    Record record;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QByteArray bytes = file.read(1024 * 1024);
    const nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!value.is_object())
        return record;
    for (const auto &path : value.value("created", nlohmann::json::array())) {
        if (path.is_string())
            record.created.append(QString::fromStdString(path.get<std::string>()));
    }
    for (const auto &entry : value.value("backups", nlohmann::json::array())) {
        if (entry.is_object() && entry.value("path", nlohmann::json()).is_string()
            && entry.value("backup", nlohmann::json()).is_string())
            record.backups.append({QString::fromStdString(entry["path"].get<std::string>()),
                                   QString::fromStdString(entry["backup"].get<std::string>())});
    }
    return record;
}

std::optional<QString> TmuxConfigInstall::saveRecord(const Record &record) const
{
    nlohmann::json created = nlohmann::json::array();
    for (const QString &path : record.created)
        created.push_back(path.toStdString());
    nlohmann::json backups = nlohmann::json::array();
    for (const auto &[original, backup] : record.backups)
        backups.push_back({{"path", original.toStdString()}, {"backup", backup.toStdString()}});
    if (!QDir().mkpath(QFileInfo(m_recordPath).absolutePath()))
        return QStringLiteral("%1: could not create the folder").arg(QFileInfo(m_recordPath).absolutePath());
    return writeWhole(m_recordPath,
                      QByteArray::fromStdString(nlohmann::json{{"created", created}, {"backups", backups}}.dump(2)));
}
