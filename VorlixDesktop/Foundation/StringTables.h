#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The per-language string tables that extend and override the compiled copy:
// "<code>.json" files (one flat JSON object of key → text) in a list of
// folders. The app's folders are the "strings" folder of the installed
// resource bundle, when there is one, then the "strings" folders of the
// built-in resources (":/Vorlix/<Area>/strings"), Foundation's first; every
// area may ship its own. When several folders hold a table for one language,
// they are merged and the earlier folder wins a key they share.
class StringTables {
public:
    using Table = QHash<QString, QString>;

    explicit StringTables(QStringList folders);

    // The app's table folders: the resource bundle's, then the built-in ones.
    static QStringList appFolders();
    // The built-in table folders.
    static QStringList resourceFolders();
    // The tables every lookup falls back on: the foundation's built-in ones.
    static QString shippedFolder() { return QStringLiteral(":/Vorlix/Foundation/strings"); }

    const QStringList &folders() const { return m_folders; }

    // The text of `key` in the tables of one language code, or none. A
    // folder's table is "<code>.json", or "<code lower-cased>.json". A file
    // that is not a JSON object is skipped; entries whose value is not a
    // non-empty string are ignored.
    std::optional<QString> text(const QString &code, const QString &key) const;

    // Reads one table file, or none. Built-in files are read once; files on
    // disk again when their size or time changes.
    static std::shared_ptr<const Table> load(const QString &path);

private:
    QStringList m_folders;
};
