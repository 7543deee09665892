#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>

// Copies files and folders dropped, picked or pasted onto a pane of this
// machine into a private staging folder, so the agent in the pane can read
// them by path, and gives the shell-quoted text of those paths.
//
// Layout: <root>/<pane folder>/<seconds>-<UUID>/<n>-<name>, folders 0700,
// files 0600; batches older than seven days are removed by cleanExpired().
// All work is blocking file I/O: callers run it off the main thread.
//
// What is never staged: a folder that holds the staging root or the pane's
// own folder (no copy into its own output), named pipes, sockets and devices
// (a dropped one is refused, one met inside a folder is skipped), and links
// inside a dropped folder that lead out of it (skipped). Names are staged
// without control characters, and stay unique within their folder. Links
// inside a dropped folder are copied as what they lead to, so they can
// multiply a copy: the entries are counted (the caller asks before a large
// copy), and a folder of more than maxEntries is refused.
class LocalPaneUploadStager {
public:
    // The upload's failures. Platform failures carry the system's message.
    enum class ErrorKind { InvalidSource, DirectoryCycle, TooManyEntries, FileSystem };
    struct Error {
        ErrorKind kind;
        QString message;  // FileSystem only
        bool operator==(const Error &) const = default;
    };

    struct Inspection {
        int64_t totalBytes = 0;
        int64_t folderBytes = 0;  // the part of totalBytes that lies in folders
        // The files and folders inside the folder sources, as the copy meets
        // them (an entry reached through several links counts each time).
        int64_t folderEntries = 0;
    };

    using Progress = std::function<void(double)>;

    static constexpr int64_t expiryAgeSeconds = 604800;
    static constexpr int64_t copyChunkBytes = 1048576;
    // More entries than this in the folder sources are not copied at all.
    static constexpr int64_t maxEntries = 1000000;

    explicit LocalPaneUploadStager(QString root);

    // The app's one stager: "uploads" in an isolated instance's home, else
    // ~/.vorlix/uploads (the daemon's home overrides do not move it).
    static const LocalPaneUploadStager &live();

    const QString &root() const { return m_root; }

    // Measures the sources without copying. Throws Error.
    Inspection inspect(const QList<QUrl> &urls) const;
    // Copies the sources into a new batch of the pane; returns one staged URL
    // per source, in order. Throws Error; a failed batch is removed whole.
    QList<QUrl> stage(const QList<QUrl> &urls, const QString &paneId, const Progress &progress) const;
    // Removes batches created more than seven days before `now`. Never throws.
    void cleanExpired(const QDateTime &now) const;

    // The paths, each in single quotes (' as '\''), joined by one space.
    static QString quotedInput(const QList<QUrl> &urls);
    // The pane's folder name: every character outside [A-Za-z0-9_-] as "_".
    static QString paneFolderName(const QString &paneId);
    // A file name as it is staged: control characters (C0, DEL, C1) as "_".
    static QString stagedName(const QString &name);
    // The staged names of one folder's entries, in order: names without
    // control characters stay as they are; a cleaned name that is already
    // taken gets "-2", "-3"… before its extension ("a_.txt" → "a_-2.txt").
    static QStringList uniqueStagedNames(const QStringList &names);

private:
    int64_t measure(const QString &path, const QString &treeRoot, const QSet<QString> &ancestors,
                    int64_t &entries) const;
    void copy(const QString &source, const QString &destination, const QString &treeRoot,
              const QSet<QString> &ancestors, int64_t &copied, int64_t total, const Progress &progress) const;
    // Throws InvalidSource when `folder` is `target` or one of its ancestors.
    static void refuseContaining(const QString &folder, const QString &target);

    QString m_root;
};
