/*
 * Finds a text by trying one language's table in each folder in turn and returning the first hit,
 * so a key missing from an earlier folder falls through to a later one. load keeps a process-wide
 * cache, guarded by one mutex, in front of parseTable. Tables are handed out as shared pointers to
 * const data, so a lookup keeps its table alive even if another thread replaces the cache entry
 * meanwhile.
 */
#include "StringTables.h"

#include "AppResourceBundle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace {

constexpr qint64 kMaxTableBytes = 8 * 1024 * 1024;

// A null table is cached as well: it records that the path gave nothing usable, so a broken file
// on disk is not parsed and warned about again until its size or time changes.
struct CachedTable {
    qint64 size = -1;
    QDateTime modified;
    std::shared_ptr<const StringTables::Table> table;
};

QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, CachedTable> &cache()
{
    static QHash<QString, CachedTable> tables;
    return tables;
}

std::shared_ptr<const StringTables::Table> parseTable(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxTableBytes || !file.open(QIODevice::ReadOnly))
        return nullptr;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxTableBytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("String table %s is not a JSON object; it is skipped", qPrintable(path));
        return nullptr;
    }
    const QJsonObject object = document.object();
    auto table = std::make_shared<StringTables::Table>();
    table->reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString text = it.value().toString();
        // An empty or non-string value is left out, so its key is looked up in the next folder
        // instead of blanking the text.
        if (it.value().isString() && !text.isEmpty())
            table->insert(it.key(), text);
    }
    return table;
}

} // namespace

StringTables::StringTables(QStringList folders)
    : m_folders(std::move(folders))
{
}

QStringList StringTables::appFolders()
{
    QStringList folders;
    if (const std::optional<QString> bundle = AppResourceBundle::resolved()) {
        const QString folder = *bundle + QStringLiteral("/strings");
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders + resourceFolders();
}

QStringList StringTables::resourceFolders()
{
    const QString root = QStringLiteral(":/Vorlix");
    const QString foundation = QStringLiteral("Foundation");
    QStringList areas = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Folder order is precedence, so Foundation goes ahead of the name-sorted areas: Alpha,
    // Foundation, Inbox becomes Foundation, Alpha, Inbox.
    if (areas.removeAll(foundation) > 0)
        areas.prepend(foundation);
    QStringList folders;
    for (const QString &area : areas) {
        const QString folder = root + QLatin1Char('/') + area + QStringLiteral("/strings");
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders;
}

std::shared_ptr<const StringTables::Table> StringTables::load(const QString &path)
{
    // Built-in resources never change: one look per path, absent ones included.
    const bool builtIn = path.startsWith(QLatin1Char(':'));
    if (builtIn) {
        QMutexLocker lock(&cacheMutex());
        const auto it = cache().constFind(path);
        if (it != cache().constEnd())
            return it->table;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (builtIn) {
            QMutexLocker lock(&cacheMutex());
            cache().insert(path, CachedTable{});
        }
        return nullptr;
    }
    // Taken before parsing, so a file rewritten meanwhile is cached under its old size and time,
    // and the next load sees the difference and reads it again.
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (!builtIn) {
        QMutexLocker lock(&cacheMutex());
        const auto it = cache().constFind(path);
        if (it != cache().constEnd() && it->size == size && it->modified == modified)
            return it->table;
    }
    std::shared_ptr<const Table> table = parseTable(path);
    QMutexLocker lock(&cacheMutex());
    cache().insert(path, CachedTable{size, modified, table});
    return table;
}

std::optional<QString> StringTables::text(const QString &code, const QString &key) const
{
    const QString lowerCode = code.toLower();
    for (const QString &folder : m_folders) {
        std::shared_ptr<const Table> table = load(folder + QLatin1Char('/') + code + QStringLiteral(".json"));
        // For zh-Hans this tries zh-hans.json, but only when zh-Hans.json gave no table; the two
        // are not merged.
        if (!table && lowerCode != code)
            table = load(folder + QLatin1Char('/') + lowerCode + QStringLiteral(".json"));
        if (!table)
            continue;
        const auto it = table->constFind(key);
        if (it != table->constEnd())
            return *it;
    }
    return std::nullopt;
}
