/*
 * Finds the first executable among several tool names and remembers the answer, including a failed
 * search. An answer is reused only while the file system still supports it: find compares folder
 * stamps and checks the remembered files again, and otherwise searches anew. The entries and the
 * search counter are shared between threads and guarded by one mutex, which find holds during the
 * disk checks too.
 */
#include "ToolLocations.h"

#include "SafePathProbe.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A changing PATH would otherwise add an entry at every change.
constexpr qsizetype kMaxEntries = 32;
} // namespace

ToolLocations &ToolLocations::shared()
{
    static ToolLocations locations;
    return locations;
}

QStringList ToolLocations::searchFolders(const QString &home, const std::optional<QString> &pathValue)
{
    return SafePathProbe::candidateDirectories(home) + pathValue.value_or(QString()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Adding, removing or renaming an entry changes a folder's modification time, and a replaced
// folder has another inode. A folder that cannot be examined gets the default stamp.
ToolLocations::FolderStamp ToolLocations::stamp(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return {true, uint64_t(info.st_dev), uint64_t(info.st_ino), int64_t(info.st_mtim.tv_sec),
            int64_t(info.st_mtim.tv_nsec)};
}

ToolLocations::FileKind ToolLocations::fileKind(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return FileKind::Absent;
    // Folders and files without execute permission are Other, which find keeps watching, unlike
    // names that are absent.
    return S_ISREG(info.st_mode) && ::access(name.constData(), X_OK) == 0 ? FileKind::Executable : FileKind::Other;
}

std::optional<QString> ToolLocations::find(const QStringList &tools, const QStringList &folders)
{
    QStringList searched;
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && !searched.contains(folder))
            searched.append(folder);
    }
    // Order is part of the key because it decides which file wins. The separators cannot occur in
    // a file name or a path, so different lists do not run together.
    const QString key = tools.join(QLatin1Char('/')) + QChar(0) + searched.join(QChar(0));

    QMutexLocker lock(&m_mutex);
    if (const auto known = m_entries.constFind(key); known != m_entries.cend()) {
        // Changing a file's permissions leaves its folder's stamp alone, so the found file is
        // checked directly here, and the ones that were not executable are checked below.
        bool unchanged = !known->found || fileKind(*known->found) == FileKind::Executable;
        for (qsizetype i = 0; unchanged && i < qsizetype(known->watched); ++i)
            unchanged = stamp(searched.at(i)) == known->stamps.at(size_t(i));
        for (qsizetype i = 0; unchanged && i < known->notExecutable.size(); ++i)
            unchanged = fileKind(known->notExecutable.at(i)) != FileKind::Executable;
        if (unchanged)
            return known->found;
    }

    ++m_searches;
    Entry entry;
    // Stamped before the search: a file added during it changes a stamp.
    entry.stamps.reserve(size_t(searched.size()));
    for (const QString &folder : searched)
        entry.stamps.push_back(stamp(folder));
    entry.watched = size_t(searched.size());
    // Names take precedence over folders: the first name in the last folder beats the second name
    // in the first folder.
    for (qsizetype t = 0; !entry.found && t < tools.size(); ++t) {
        for (qsizetype i = 0; !entry.found && i < searched.size(); ++i) {
            if (!entry.stamps.at(size_t(i)).exists)
                continue;
            const QString candidate = searched.at(i) + QLatin1Char('/') + tools.at(t);
            const FileKind kind = fileKind(candidate);
            if (kind == FileKind::Executable) {
                // If the first name is found in the folder at index 2, only the folders at 0 and 1
                // are watched afterwards.
                entry.found = candidate;
                // The first name can only be found earlier in the folders that
                // come before; a later name, also by an earlier name anywhere.
                if (t == 0)
                    entry.watched = size_t(i);
            } else if (kind == FileKind::Other) {
                entry.notExecutable.append(candidate);
            }
        }
    }
    // A new key at the limit of 32 empties the whole cache; refreshing a known key does not, as it
    // adds no entry.
    if (m_entries.size() >= kMaxEntries && !m_entries.contains(key))
        m_entries.clear();
    m_entries.insert(key, entry);
    return entry.found;
}

// Counts real searches only; answers taken from the cache leave the number unchanged.
uint64_t ToolLocations::searches() const
{
    QMutexLocker lock(&m_mutex);
    return m_searches;
}
