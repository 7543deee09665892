#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>
#include <sys/types.h>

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

    // Who the written file belongs to, when not the process's own user.
    struct Owner {
        uid_t uid = 0;
        gid_t gid = 0;
    };
    // The same, with the new file handed to `owner` before it replaces the
    // old one; a file that cannot be handed over is not written.
    static Result write(const QString &path, const QByteArray &contents, mode_t fileMode, mode_t folderMode,
                        const std::optional<Owner> &owner);

    // Creates `path` and any missing parents with `mode`; an existing folder
    // keeps its mode unless `enforceMode` is set.
    static Result ensureFolder(const QString &path, mode_t mode, bool enforceMode = false);
};
