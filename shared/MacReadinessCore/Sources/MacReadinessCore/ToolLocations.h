#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Where tools were found along a list of folders, for callers that look every
// few seconds. A later lookup looks at the file found and at the folders where
// an earlier answer could appear (those before it; all of them when none was
// found): adding, removing or renaming a file in a folder changes the folder's
// modification time, and a file of a tool's name that was not executable is
// looked at too. The folders are searched again when the file found is gone or
// no longer executable, when one of those folders changed, or when the list of
// folders (PATH) is another. Thread-safe.
class ToolLocations {
public:
    // The first executable regular file named one of `tools` (each tool in turn,
    // through the folders in order); empty folder entries are skipped.
    std::optional<QString> find(const QStringList &tools, const QStringList &folders);
    // How many times the folders were searched, for tests.
    uint64_t searches() const;

    // The one the app's polls share.
    static ToolLocations &shared();
    // The folders a tool is looked for in without a child process: the
    // candidate folders of `home`, then PATH's.
    static QStringList searchFolders(const QString &home, const std::optional<QString> &pathValue);

private:
    struct FolderStamp {
        bool exists = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        bool operator==(const FolderStamp &) const = default;
    };
    struct Entry {
        std::optional<QString> found;
        // Every folder's stamp, taken before the search; the first `watched`
        // are compared; the files of a tool's name that were there but not
        // executable.
        std::vector<FolderStamp> stamps;
        size_t watched = 0;
        QStringList notExecutable;
    };
    static FolderStamp stamp(const QString &folder);
    enum class FileKind { Absent, Other, Executable };
    static FileKind fileKind(const QString &path);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    uint64_t m_searches = 0;
};
