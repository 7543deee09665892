#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The private folder of the files agents sent: one sub-folder per file token
// holding the file under its name, in a 0700 folder of the user's cache
// (never the shared temp folder). Names from the relay are reduced to one
// plain name; nothing is written outside its token folder, files get no
// execute bit, and entries older than 7 days go before each new file is
// written. Safe on any thread (the store writes off the main thread).
class InboxDownloads {
public:
    struct Written {
        QString path;     // empty on failure
        QString error;    // why it failed
        bool ok() const { return !path.isEmpty(); }
    };

    // The folder: "$XDG_CACHE_HOME/vorlix/inbox-files".
    static QString defaultFolder();

    explicit InboxDownloads(QString folder = defaultFolder());
    const QString &folder() const { return m_folder; }

    // The last piece of a path, without control characters and surrounding
    // spaces, and without leading dots; none when nothing usable is left
    // ("", ".", "..").
    static std::optional<QString> safeName(const QString &name);

    // Prunes, then writes `data` as `name` in the token's folder, replacing an
    // earlier copy whole.
    Written write(const QString &token, const QString &name, const QByteArray &data,
                  const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // Removes the top-level entries whose modification time is more than
    // 604800 s before `now`; hidden entries and unreadable times are left.
    void prune(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // Whether opening the file could run code: programs, scripts, launchers
    // (.desktop) and installers, by name, by content or by the relay's type.
    static bool runsCode(const QString &path, const QString &mimeType = {});

private:
    // Creates the folder 0700 and checks it is the user's own real folder.
    std::optional<QString> ensurePrivate(const QString &path) const;

    QString m_folder;
};
