#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Writes a whole file so that readers see either the old or the new contents,
// never a mix, and never with wider permissions than asked for.
class AtomicFileWriter {
public:
    struct Result {
        bool ok = false;
        QString errorText;
        explicit operator bool() const { return ok; }
    };

    // Writes `contents` to `path` with the given permission bits (e.g. 0600).
    // Missing parent folders are created with `folderMode` (e.g. 0700).
    static Result write(const QString &path, const QByteArray &contents,
                        mode_t fileMode = 0644, mode_t folderMode = 0755);

    // Creates `path` and any missing parents with `mode`; an existing folder
    // keeps its mode unless `enforceMode` is set.
    static Result ensureFolder(const QString &path, mode_t mode, bool enforceMode = false);
};
